#pragma once
// What the print dialogs and the abort box use of the run they belong to: the designer window
// that prints (its format copy APRINTS, its tickets per sheet, the saving of adjustments, its
// seat list) and the printing device of the run. The ticket print command answers it from the
// ticket designer; the auction print command can answer it from the auction designer.

#include <vector>

#include "platform/gui/window.h"
#include "tables/formats_seating/format_records.h"
#include "tables/formats_seating/seat_list.h"

class PrintRunContext {
 public:
  virtual ~PrintRunContext() = default;

  // The designer window that prints: owner of the dialogs and the abort box.
  virtual platform::gui::Window* designer() = 0;
  // The designer's copy of the format record (slots 28-30 adjustments, 31 description).
  virtual FormatSlots& APRINTS() = 0;
  // The designer's NCARDS when the dialog opens: the tickets per sheet.
  virtual long NCARDS() = 0;
  // Stores APRINTS slots 28-30 in the designer's format record (the designer's UPFORMAT).
  virtual void UPFORMAT() = 0;

  // The printer setup dialog of the run's printing device.
  virtual void SETUPPRINTER() = 0;
  // The copies the run's printing device makes.
  virtual void COPIES(int copies) = 0;

  // The raffle dialog: whether the composition has at least one number field.
  virtual bool hasNumberField() { return false; }
  // The theater dialog: rebuilds the seat list from the chosen blocks, asking `goOn` now and then
  // whether to go on; the seat count (0 when stopped).
  virtual long SEATLIST(const std::vector<SeatBlock>& blocks, const SeatListGoOn& goOn) { return 0; }

  // The abort box's Cancel: no tickets are left (NLEFT := 0). The job stays the designer's
  // OPRNTR until the print command has destroyed it, so the designer cannot close under it.
  virtual void cancelRun() = 0;
};
