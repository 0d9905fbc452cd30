#pragma once
// String helpers with the old runtime's semantics. Strings are UTF-8; lengths
// and padding count characters, not bytes.

#include <string>
#include <string_view>

namespace platform {

std::string Trim(std::string_view s);   // blanks removed on both sides
std::string RTrim(std::string_view s);  // trailing blanks removed
std::string LTrim(std::string_view s);  // leading blanks removed
std::string PadR(std::string_view s, int length, char fill = ' ');  // cut or filled on the right
std::string PadL(std::string_view s, int length, char fill = ' ');  // cut on the right, filled on the left
std::string Upper(std::string_view s);  // ASCII and Latin-1 letters to upper case
std::string Lower(std::string_view s);
int Len(std::string_view s);            // characters

// Number as right-aligned text of `length` characters with `decimals` decimals,
// rounded half away from zero; asterisks when it does not fit.
std::string Str(double number, int length = 10, int decimals = 0);
// The number at the start of the text (leading blanks, sign, digits, one decimal
// point); whatever follows is ignored; 0 when there is none.
double Val(std::string_view text);

} // namespace platform
