#include <string>

#include "designer/window/tickets.h"

std::string TICKETS::NUMROMAN(long number) {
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
