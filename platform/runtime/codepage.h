#pragma once
// Windows-1252, the code page of the tables, against the program's UTF-8.

#include <string>
#include <string_view>

namespace platform {

// Every byte has a character (the five unassigned bytes map to the C1 controls
// U+0081, U+008D, U+008F, U+0090, U+009D, so that any table text round-trips).
std::string cp1252ToUtf8(std::string_view bytes);

// False when the text is not valid UTF-8 or holds a character that Windows-1252
// cannot hold; `bad` then receives that character (or the offending bytes).
bool utf8ToCp1252(std::string_view utf8, std::string& out, std::string* bad = nullptr);

// Appends the code point `cp` (below U+10000) to `out` in UTF-8.
void appendUtf8(std::string& out, unsigned cp);

} // namespace platform
