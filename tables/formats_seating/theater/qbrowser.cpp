/*
 * Checks the text typed into a cell of the theater grid when its edit ends, before
 * DATABROWSER::__ENDEDITFIELD stores it. Only a modified edit that is not an OLE object, is on the
 * server's current record and is not ended with Escape is checked. A rejected entry gets the
 * cell's previous text back, with a warning. Row labels go through ISVALIDALPHAROW, which also
 * gets the record's USEROWI value, and ISVALIDNUMROW.
 */
#include "tables/formats_seating/theater/qbrowser.h"

#include "platform/gui/message_box.h"
#include "platform/runtime/strings.h"
#include "tables/formats_seating/row_seat_sequences.h"

using platform::gui::DATABROWSER;

namespace {

void warn(platform::gui::Window* owner, const char* title, const char* text) {
  platform::gui::WARNINGBOX box(owner, title, text);
  box.SHOW();
  box.DESTROY();
}

constexpr const char* kRestored = "Previous value will be restored.";

// A seat number as typed into a numeric cell: digits only, 1 to 9999 (leading zeros go when the
// number is stored).
bool isSeatNumber(const std::string& text) {
  const std::string digits = platform::Trim(text);
  if (digits.empty() || digits.size() > 4) return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  // At most four digits keep stoi in range; "0000" gives 0 and fails. Example: " 12 " trims to
  // "12" and passes.
  return std::stoi(digits) >= 1;
}

}  // namespace

DATABROWSER& QBROWSER::__ENDEDITFIELD(int key) {
  platform::gui::CELLEDIT* editor = EDITOR();
  if (!editor) return *this;
  platform::gui::DATACOLUMN* column = __GETCOLUMN();
  platform::DBSERVER* server = SERVER();

  // Escape, OLE cells and edits of a record other than the server's current one pass through
  // unchecked.
  if (key != platform::gui::KEYESCAPE && !editor->ISOLEOBJECT() && server && column &&
      __GETRECORDNO() == server->RECNO() && editor->MODIFIED()) {
    const std::string name = column->NAME();
    if (name == "FIRSTROW" || name == "LASTROW") {
      const std::string typed = platform::RTrim(editor->TEXTVALUE());
      platform::gui::DATACOLUMN* useI = GETCOLUMN("USEROWI");
      platform::gui::DATACOLUMN* otherEnd = GETCOLUMN(name == "FIRSTROW" ? "LASTROW" : "FIRSTROW");
      const bool useRowI = useI && platform::asLogical(useI->VALUE());
      // The other row end is read as the grid holds it, and a blank other end raises no kind
      // warning.
      const std::string other = otherEnd ? platform::RTrim(platform::asString(otherEnd->VALUE())) : std::string();
      const bool otherEmpty = platform::Trim(other).empty();

      // A label of neither kind is put back. A valid label only raises a warning when the other
      // end is filled in and is not of the same kind.
      if (!ISVALIDALPHAROW(typed, useRowI) && !ISVALIDNUMROW(typed)) {
        warn(OWNER(), "Invalid Row value", kRestored);
        // Writing the previous text into the editor makes the base store the old value.
        editor->TEXTVALUE(editor->valueText());
      } else if (ISVALIDALPHAROW(typed, useRowI)) {
        if (!otherEmpty && !ISVALIDALPHAROW(other, useRowI))
          warn(OWNER(), "Warning", "Row values must be both alpha or both numeric or the section will be ignored.");
      } else if (!otherEmpty && !ISVALIDNUMROW(other)) {
        warn(OWNER(), "Warning", "Row values must be both alpha or both numeric or the section will be ignored.");
      }
    } else if (name == "FIRSTSEAT" || name == "LASTSEAT") {
      // A seat end must be a seat number, 1 to 9999: any other entry (letters, a sign, 0)
      // would be stored as a number that gives the block no seat.
      if (!isSeatNumber(editor->TEXTVALUE())) {
        warn(OWNER(), "Invalid value", kRestored);
        editor->TEXTVALUE(editor->valueText());
      }
    } else if (name == "ODDEVENALL") {
      const std::string typed = platform::Trim(editor->TEXTVALUE());
      // Compared after trimming and case-sensitively.
      if (typed != "B" && typed != "O" && typed != "E") {
        warn(OWNER(), "Invalid value", kRestored);
        editor->TEXTVALUE(editor->valueText());
      }
    }
  }
  // The base always runs, so every edit ends, checked or not.
  DATABROWSER::__ENDEDITFIELD(key);
  return *this;
}
