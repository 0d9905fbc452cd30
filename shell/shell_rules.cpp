/*
 * Fixed lookup tables and string checks for the shell window: a Selection item's preview, the open
 * command for a format id, a ticket command's default format argument, the table-file test and the
 * mail file name. Each lookup is a linear scan of a small constant array, and none of them keeps
 * state.
 */
#include "shell/shell_rules.h"

#include <array>
#include <cctype>
#include <utility>

std::optional<FormatPreview> PREVIEWFORITEM(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, FormatPreview>, 7> kPreviews{{
      {"OPENTICKETS3", {"ID_3UP", 0}},
      {"OPENTICKETS5", {"ID_5UP", 17}},
      {"OPENTICKETS6", {"ID_6UP", 34}},
      {"OPENTICKETS6D", {"ID_6UPD", 51}},
      {"OPENTICKETS8", {"ID_8UP", 68}},
      {"OPENTICKETS10", {"ID_10UP", 85}},
      {"OPENAUCTION", {"ID_A01", 102}},
  }};
  for (const auto& [item, preview] : kPreviews)
    if (item == name) return preview;
  return std::nullopt;
}

std::string_view REOPENCOMMAND(std::string_view formatId) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kFamilies{{
      {"T10", "OPENTICKETS10"},
      {"T30", "OPENTICKETS3"},
      {"T50", "OPENTICKETS5"},
      {"T60", "OPENTICKETS6"},
      {"T66", "OPENTICKETS6D"},
      {"T80", "OPENTICKETS8"},
      {"C", "OPENCUSTOM"},
  }};
  // The first matching prefix wins, so "T6612" fails "T60", matches "T66" and gives OPENTICKETS6D,
  // while "T1012" gives OPENTICKETS10.
  for (const auto& [prefix, command] : kFamilies)
    if (formatId.substr(0, prefix.size()) == prefix) return command;
  return {};
}

std::string_view DEFAULTFORMATARG(std::string_view command) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kDefaults{{
      {"OPENTICKETS3", "T3012"},
      {"OPENTICKETS5", "T5012"},
      {"OPENTICKETS6", "T6012"},
      {"OPENTICKETS6D", "T6612"},
      {"OPENTICKETS8", "T8012"},
      {"OPENTICKETS10", "T1012"},
      {"OPENCUSTOM", "C9012"},
  }};
  for (const auto& [name, format] : kDefaults)
    if (name == command) return format;
  return {};
}

bool ISDBFNAME(std::string_view fileName) {
  // The tail needs four characters, so ".dbf" alone passes and "dbf" does not.
  if (fileName.size() <= 3) return false;
  std::string tail(fileName.substr(fileName.size() - 4));
  for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return tail == ".DBF";
}

std::string MAILFILENAME(const std::string& tempFilePath) {
  // Only the text after the last '/' is searched, so "/TMP/A.TMP" becomes "/TMP/A.RTF".
  const auto slash = tempFilePath.find_last_of('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::string result = tempFilePath;
  // The search resumes three characters past each replacement, so "TMPTMP" yields "RTFRTF"; the
  // match is case-sensitive.
  for (std::size_t at = result.find("TMP", start); at != std::string::npos; at = result.find("TMP", at + 3))
    result.replace(at, 3, "RTF");
  return result;
}
