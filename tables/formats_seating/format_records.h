#pragma once
// What the designers, the layout dialog and start-up do with the sheet format table: find a format
// by id, copy it into a designer's APRINTS, take the canvas size, list a family, test for custom
// formats and keep a print run's adjustments. Each operation opens its own FORMATS server and
// closes it before it returns.
//
// Lookups compare FOID with the searched id, both with leading and trailing blanks removed,
// exactly (case counts, no prefix match); the first match in file order wins.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"
#include "tables/formats_seating/formats.h"
#include "tables/one_based_array.h"

// APRINTS: a designer's 32-slot copy of a format record, 1-based.
using FormatSlots = OneBasedArray<platform::Value>;
inline constexpr int kFormatSlots = 32;

// On an open server: GOTOP, then make current the first record with that id. FALSE (server at end
// of file) when there is none.
bool LOCATEFORMAT(FORMATS& server, std::string_view formatId);

// Copies the record of that id into APRINTS: slots 1-20 X1UP, Y1UP ... X10UP, Y10UP, then 21 FORI,
// 22 FHIG, 23 FWID, 24 SUBH, 25 SUBW, 26 NSUB, 27 SCAL, 28 XDEV, 29 YDEV, 30 SDEV, 31 FODE, 32 FSCL,
// each as read. FALSE, with no slot set, when the id has no record.
bool loadFormat(std::string_view formatId, FormatSlots& aprints);

// Designer canvas of a format, in design pixels.
struct CanvasSize {
  long height = 0;  // SHIG, the designer's NTOPY
  long width = 0;   // SWID, the designer's NENDX
};
// The canvas of the format with that id; nullopt when there is none (the designer keeps its size).
std::optional<CanvasSize> formatCanvasSize(std::string_view formatId);

// One entry of the layout dialog's format list.
struct FormatChoice {
  std::string description;  // FODE as stored, shown
  std::string formatId;     // FOID as stored, the item's value
};
// The formats of a family in file order: a family beginning with "C" lists every id beginning
// with "C"; any other family the ids whose first three characters are the family.
std::vector<FormatChoice> formatFamily(std::string_view family);

// TRUE when "tformats.dbf" exists in the default folder and holds an id beginning with "C".
bool customFormatsExist();

// Keeps the adjustments of a print run for the format: SDEV := APRINTS[30], XDEV := APRINTS[28],
// YDEV := APRINTS[29] in the first record with that id. FALSE, writing nothing, when there is none.
bool _UPDATEADJ(const FormatSlots& aprints, std::string_view formatId);
