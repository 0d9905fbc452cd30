#pragma once
// Dates as the program shows them: "MM/DD/YY" without century, whatever the locale.

#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace platform {

Date Today();
bool isValidDate(const Date& d);                 // a real calendar day (empty is not)
std::string DToC(const Date& d);                 // "MM/DD/YY"; "  /  /  " for an empty date
// "MM/DD/YY" (or with a four-digit year) to a date; two-digit years 00-49 are
// 2000-2049, 50-99 are 1950-1999; anything that is not a real day gives the empty date.
Date CToD(std::string_view text);
std::string DToS(const Date& d);                 // "YYYYMMDD"; eight blanks for an empty date
Date SToD(std::string_view text);                // "YYYYMMDD"; the empty date when invalid
std::string Time();                              // "HH:MM:SS", 24-hour

} // namespace platform
