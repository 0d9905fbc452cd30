/*
 * Formats ticket numbers as text and orders them across sheet positions. The padding width comes
 * from the starting number as typed, so every printing helper takes the raw start string and not
 * its value. TicketNumbering holds the run's stride and last number. Callers keep the base
 * themselves, call numberAt for each position and call advance after printing it.
 */
#include "printing/ticket_numbers.h"

#include <algorithm>

#include "platform/runtime/strings.h"

int zeroPadWidth(std::string_view start) {
  const std::string trimmed = platform::Trim(start);
  if (trimmed.empty() || trimmed.front() != '0') return 0;
  const int length = platform::Len(trimmed);
  // "0042" gives 4; "0" has length 1 and gives 6; "01234567" also gives 6.
  return length >= 2 && length <= 6 ? length : 6;
}

std::string arabicNumber(long number, int padWidth) {
  // The magnitude is padded and the sign put back: -7 at width 3 gives "-007".
  std::string digits = std::to_string(number < 0 ? -number : number);
  if (padWidth > 0 && static_cast<int>(digits.size()) < padWidth)
    digits.insert(0, static_cast<size_t>(padWidth) - digits.size(), '0');
  return number < 0 ? "-" + digits : digits;
}

std::string withNumberPrefix(std::string text, bool noPrefix) {
  return noPrefix ? text : "No. " + text;
}

std::string numberRanges(std::vector<long> numbers, std::string_view start) {
  // Sorting and removing repeats first lets the scan compare neighbours only: {3, 1, 2, 5, 3}
  // gives "1 to 3, 5".
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  std::string text;
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    if (!text.empty()) text += ", ";
    text += arabicNumberText(start, numbers[i]);
    if (j > i) text += " to " + arabicNumberText(start, numbers[j]);
    i = j + 1;
  }
  return text;
}

std::string arabicNumberText(std::string_view start, long number) {
  return arabicNumber(number, zeroPadWidth(start));
}

std::string romanNumeral(long number) {
  // Up to 3998 the thousands index stays within 0..3. Example: 1994 gives M, CM, XC and IV.
  if (number < 1 || number > 3998) return {};
  static const char* const kThousands[] = {"", "M", "MM", "MMM"};
  static const char* const kHundreds[] = {"", "C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM"};
  static const char* const kTens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
  static const char* const kUnits[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
  std::string s = kThousands[number / 1000];
  s += kHundreds[number / 100 % 10];
  s += kTens[number / 10 % 10];
  s += kUnits[number % 10];
  return s;
}

std::string numberText(std::string_view start, long number, bool roman, bool noPrefix) {
  return withNumberPrefix(roman ? romanNumeral(number) : arabicNumberText(start, number), noPrefix);
}

long numberRangeLimit(std::string_view start) {
  const std::string trimmed = platform::Trim(start);
  const int length = platform::Len(trimmed);
  // "00" allows 100; "1" does not begin with 0 and allows 1,000,000.
  const int digits = !trimmed.empty() && trimmed.front() == '0' && length <= 6 ? length : 6;
  long limit = 1;
  for (int i = 0; i < digits; ++i) limit *= 10;
  return limit;
}

TicketNumbering::TicketNumbering(bool consecutive, long quantity, long start, int perSheet)
    : consecutive_(consecutive), perSheet_(perSheet >= 1 ? perSheet : 1), last_(start + quantity - 1) {
  // Quantity 25 at 4 per sheet gives stride 7, so the first sheet prints 1, 8, 15, 22. Quantity 0
  // would give 0, hence the floor of 1.
  stride_ = (quantity + perSheet_ - 1) / perSheet_;
  if (stride_ < 1) stride_ = 1;
}

long TicketNumbering::numberAt(long base, int position) const {
  // Consecutive order prints base itself, because advance moves base on after every ticket.
  return consecutive_ ? base : base + stride_ * (position - 1);
}

bool TicketNumbering::advance(long& base, int position) const {
  if (consecutive_) {
    ++base;
    return position >= perSheet_;
  }
  if (position >= perSheet_) {
    ++base;
    return true;
  }
  // With stride 7 and last 25, base 7 prints 7, 14 and 21. After position 3 the next number would
  // be 28, so the sheet ends early.
  if (base + stride_ * position > last_) {
    ++base;
    return true;
  }
  return false;
}
