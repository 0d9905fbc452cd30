// Small rules of the shell that do not need a window: which preview belongs to a Selection item,
// which open command reopens a closed designer, the web pages, the browse window's file check
// and the mail file name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The format preview shown beside the Selection menu for a highlighted item.
struct FormatPreview {
  std::string_view bitmap;  // bitmap resource
  int offset;               // pixels between the top of the canvas area and the preview, less 2
};
// The preview of the item registered under `name`, or nothing for any other name.
std::optional<FormatPreview> PREVIEWFORITEM(std::string_view name);

// The shell's open command that reopens a closed ticket designer on `formatId`, tested by
// prefix in the order "T10", "T30", "T50", "T60", "T66", "T80", "C"; "" for any other id.
std::string_view REOPENCOMMAND(std::string_view formatId);

// The default format argument of a ticket open command, "" for another name.
std::string_view DEFAULTFORMATARG(std::string_view command);

// The maker's web pages opened by the Online commands.
inline constexpr const char* kWebHome = "https://admitron.example/";
inline constexpr const char* kWebUpdate = "https://admitron.example/update";
inline constexpr const char* kWebSpecials = "https://admitron.example/specials";

// The browse window opens only tables: a name longer than three characters whose last four
// characters, in upper case, are ".DBF".
bool ISDBFNAME(std::string_view fileName);

// The mail file: the temporary file's path with every "TMP" in its file name (not its folder)
// replaced by "RTF".
std::string MAILFILENAME(const std::string& tempFilePath);
