/*
 * Maps alphabetic row labels to positions in a letter list repeated by label length, and numeric
 * labels to their values. Ranges are built by swapping the two ends into order and walking between
 * them.
 */
#include "tables/formats_seating/row_seat_sequences.h"

#include <algorithm>

namespace {

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Letters usable in one block, in order.
std::string rowLetters(bool useRowI) {
  std::string letters;
  for (char c = 'A'; c <= 'Z'; ++c)
    if (useRowI || c != 'I') letters.push_back(c);
  return letters;
}

// 0-based position of an alphabetic row label in the block's list, -1 when it is none.
int alphaPosition(std::string_view label, const std::string& letters) {
  label = trimBlanks(label);
  if (label.empty() || label.size() > 3) return -1;
  const char c = label.front();
  // Every character must repeat the first: "AB" is rejected and "BB" is accepted.
  if (std::any_of(label.begin(), label.end(), [c](char x) { return x != c; })) return -1;
  const auto at = letters.find(c);
  if (at == std::string::npos) return -1;
  return static_cast<int>((label.size() - 1) * letters.size() + at);
}

// The number a label spells when it is "1".."maximum" written without leading zeros, else 0.
int plainNumber(std::string_view label, int maximum) {
  label = trimBlanks(label);
  // An empty label, more than four characters or a leading zero gives 0, which marks no number.
  if (label.empty() || label.size() > 4 || label.front() == '0') return 0;
  int n = 0;
  for (char c : label) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n <= maximum ? n : 0;
}

constexpr int kLastNumericRow = 999;
constexpr int kLastSeat = 9999;

}  // namespace

std::vector<std::string> GETROWS(std::string_view first, std::string_view last, bool useRowI) {
  std::vector<std::string> rows;
  const std::string letters = rowLetters(useRowI);
  int a = alphaPosition(first, letters);
  int b = alphaPosition(last, letters);
  if (a >= 0 && b >= 0) {
    if (a > b) std::swap(a, b);
    const int per = static_cast<int>(letters.size());
    // Inverts the position: p=27 with 26 letters gives length 2 and letter index 1, which is "BB".
    for (int p = a; p <= b; ++p) rows.emplace_back(static_cast<size_t>(p / per + 1), letters[static_cast<size_t>(p % per)]);
    return rows;
  }
  // Numeric rows are tried only when either end is not alphabetic; mixed ends give an empty list.
  a = plainNumber(first, kLastNumericRow);
  b = plainNumber(last, kLastNumericRow);
  if (a > 0 && b > 0) {
    if (a > b) std::swap(a, b);
    for (int n = a; n <= b; ++n) rows.push_back(std::to_string(n));
  }
  return rows;
}

std::vector<std::string> GETSEATS(std::string_view first, std::string_view last, std::string_view mode) {
  std::vector<std::string> seats;
  int a = plainNumber(first, kLastSeat);
  int b = plainNumber(last, kLastSeat);
  if (a == 0 || b == 0) return seats;
  if (a > b) std::swap(a, b);
  const bool odd = mode == "O";
  const bool even = mode == "E";
  for (int n = a; n <= b; ++n) {
    // Odd or even is judged by the seat's value, so "O" from 2 to 6 yields 3 and 5.
    if ((odd && n % 2 == 0) || (even && n % 2 != 0)) continue;
    seats.push_back(std::to_string(n));
  }
  return seats;
}

bool ISVALIDALPHAROW(std::string_view row, bool useRowI) {
  return alphaPosition(row, rowLetters(useRowI)) >= 0;
}

bool ISVALIDNUMROW(std::string_view row) {
  return plainNumber(row, kLastNumericRow) > 0;
}
