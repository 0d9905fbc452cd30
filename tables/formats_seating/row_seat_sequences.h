#pragma once
// Row labels and seat numbers of a seating block.
//
// Alphabetic rows run "A".."Z", then the doubled letters "AA".."ZZ", then the tripled letters
// "AAA".."ZZZ"; the letter I (and "II", "III") counts only when the block uses it. Numeric rows
// run "1".."999", seats "1".."9999", always without leading zeros. A label is looked up after
// its leading and trailing blanks are removed, with no other normalisation ("a" is not "A",
// "05" is not "5").

#include <string>
#include <string_view>
#include <vector>

// The row labels between two ends, in list order whichever end comes first; empty when the two
// ends are not both alphabetic or both numeric labels.
std::vector<std::string> GETROWS(std::string_view first, std::string_view last, bool useRowI = false);

// The seat numbers between two ends, ascending; mode "O" keeps odd numbers, "E" even ones, any
// other mode (including "B", lower case and blank) keeps all. Empty when an end is no seat number.
std::vector<std::string> GETSEATS(std::string_view first, std::string_view last, std::string_view mode = "A");

// TRUE when the label is an alphabetic row label for that use of the letter I.
bool ISVALIDALPHAROW(std::string_view row, bool useRowI = false);

// TRUE when the label is one of "1".."999".
bool ISVALIDNUMROW(std::string_view row);
