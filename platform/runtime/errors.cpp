/*
 * Sends runtime errors the program does not handle itself to a replaceable hook, or to stderr by
 * default, and can append each to a log file first. The hook and the logging flag live in
 * function-local statics guarded by one mutex; reportError copies both under the lock and then
 * works without it.
 */
#include "platform/runtime/errors.h"

#include <cstdio>
#include <mutex>

#include "platform/runtime/dates.h"
#include "platform/runtime/files.h"

namespace platform {

namespace {

std::mutex& hookMutex()
{
    static std::mutex m;
    return m;
}

ErrorHook& currentHook()
{
    static ErrorHook hook;
    return hook;
}

bool& loggingFlag()
{
    static bool on = false;
    return on;
}

void printToStderr(const ErrorInfo& e)
{
    std::fprintf(stderr, "%s: %s\n", e.title.empty() ? "Error" : e.title.c_str(), e.text.c_str());
}

void appendToLog(const ErrorInfo& e)
{
    std::string path = resolvePath("APPERROR.LOG");
    std::FILE* f = std::fopen(path.c_str(), "a");
    // A log that cannot be opened is skipped silently; the error still reaches the hook or stderr.
    if (!f) return;
    std::fprintf(f, "%s %s  %s: %s", DToC(Today()).c_str(), Time().c_str(),
                 e.title.empty() ? "Error" : e.title.c_str(), e.text.c_str());
    if (!e.operation.empty()) std::fprintf(f, " [%s]", e.operation.c_str());
    if (!e.fileName.empty()) std::fprintf(f, " (%s)", e.fileName.c_str());
    if (e.osCode) std::fprintf(f, " os error %d", e.osCode);
    std::fputs("\r\n", f);
    std::fclose(f);
}

} // namespace

void reportError(const ErrorInfo& error)
{
    ErrorHook hook;
    bool log;
    {
        std::lock_guard<std::mutex> lock(hookMutex());
        // The hook is copied so that it runs outside the lock, and a hook that calls setErrorHook
        // or reportError itself does not deadlock.
        hook = currentHook();
        log = loggingFlag();
    }
    if (log) appendToLog(error);
    if (hook) {
        hook(error);
    } else {
        printToStderr(error);
    }
}

ErrorHook setErrorHook(ErrorHook hook)
{
    std::lock_guard<std::mutex> lock(hookMutex());
    ErrorHook old = std::move(currentHook());
    currentHook() = std::move(hook);
    return old;
}

bool setErrorLogging(bool on)
{
    std::lock_guard<std::mutex> lock(hookMutex());
    bool old = loggingFlag();
    loggingFlag() = on;
    return old;
}

} // namespace platform
