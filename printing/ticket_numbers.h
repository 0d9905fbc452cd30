#pragma once
// Ticket numbers of a raffle or auction run: the text a number field prints (zero padding taken
// from the starting number as typed, Roman numerals, the "No. " prefix), consecutive and booklet
// order with the early end of a booklet sheet, and the highest number the typed start leaves room
// for.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Width to which numbers are zero-padded, from the starting number as typed: its length
// (without surrounding blanks) when it begins with "0" and is 2 to 6 characters long, 6 for a
// lone "0" or seven characters and more; 0 when it does not begin with "0" (plain numbers).
int zeroPadWidth(std::string_view start);

// The digits of a number: zero-padded to the width, or plain (no padding, no blanks).
std::string arabicNumber(long number, int padWidth);

// "No. " before the text unless noPrefix.
std::string withNumberPrefix(std::string text, bool noPrefix);

// The Arabic text of a number for a run that started at `start` as typed: zero-padded to the
// width the start implies, or plain.
std::string arabicNumberText(std::string_view start, long number);

// The Roman numeral of a whole number from 1 to 3998, otherwise "".
std::string romanNumeral(long number);

// The text a number field prints for number n of a run that started at `start` as typed: the
// Roman numeral, or the Arabic text, with the "No. " prefix unless noPrefix.
std::string numberText(std::string_view start, long number, bool roman, bool noPrefix);

// The number beyond which the print dialogs warn that the run's numbers outgrow the starting
// number as typed: 10 to the power of its length (without surrounding blanks) when it begins
// with "0" and is 1 to 6 characters long, else 1,000,000. A lone "0" thus allows 10, although
// its numbers print six digits wide. The dialogs warn when start + quantity exceeds it.
long numberRangeLimit(std::string_view start);

// Numbers as runs of consecutive ones, in ascending order, each written as the run prints it from
// `start` (zero-padded or plain): "0001 to 0018, 0068", "" for none. Numbers met twice count once.
std::string numberRanges(std::vector<long> numbers, std::string_view start);

// The order in which a raffle run gives numbers to the positions of its sheets.
class TicketNumbering {
 public:
  // consecutive: LROW; quantity: the run's NCARDS; start: the numeric value of NSTART;
  // perSheet: tickets per sheet (1..10).
  TicketNumbering(bool consecutive, long quantity, long start, int perSheet);

  // Booklet stride: the smallest whole number not below quantity / perSheet (1 at least).
  long stride() const { return stride_; }

  // The number of position j (1-based) of the sheet whose first position is base.
  long numberAt(long base, int position) const;
  // After position j has been printed with tickets left: moves base on and tells whether the
  // sheet ends here (always at the last position; earlier on a booklet sheet whose next number
  // would pass the run's last number).
  bool advance(long& base, int position) const;

 private:
  bool consecutive_;
  int perSheet_;
  long stride_;
  long last_;
};
