#pragma once
// The default error handler: runtime errors that the program does not handle
// itself (a table that cannot be opened, a damaged file) reach the user here.

#include <functional>
#include <string>

namespace platform {

struct ErrorInfo {
    std::string title;        // box title, e.g. "Table error"
    std::string text;         // what happened, in words for the user
    std::string operation;    // what was being done, e.g. "open", "FIELDPUT"
    std::string fileName;     // the file concerned, when there is one
    int osCode = 0;           // errno when the system refused, else 0
};

using ErrorHook = std::function<void(const ErrorInfo&)>;

// Shows the error through the current hook (by default it is printed to stderr;
// the GUI installs a message box) and appends it to "APPERROR.LOG" in the
// default folder when logging is on.
void reportError(const ErrorInfo& error);

// Replaces the hook and returns the previous one; an empty hook restores the default.
ErrorHook setErrorHook(ErrorHook hook);

// Error logging to "APPERROR.LOG"; off by default. Returns the previous setting.
bool setErrorLogging(bool on);

} // namespace platform
