/*
 * Draws raffle tickets onto the printer page. Each page callback lays out a sheet in two passes:
 * pictures first, then the number fields and texts of each position. A TicketNumbering built from
 * LROW, the run's quantity, the starting number and the positions per sheet moves the ticket
 * number on. NUMBERSHOW turns each number into text from the designer's NSTART through numberText,
 * as Roman numerals when the field's layout kind is 'R', and draws it with drawField. The counters
 * NLEFT and NTIC live on the designer, so a later callback goes on where the previous one stopped.
 */
#include "printing/tk_printer.h"

#include <cmath>

#include "designer/window/element_spec.h"
#include "designer/window/tickets.h"
#include "platform/runtime/strings.h"
#include "printing/ticket_numbers.h"

namespace {

// The number fields: their slots and controls.
constexpr int kNumberSlots[] = {24, 25, 42};

}  // namespace

TKPRINTER::TKPRINTER(const std::string& jobName, platform::printing::PRINTINGDEVICE* device, TICKETS* owner,
                     double scale, long ticketsPerSheetArgument, double horizontalOffset, double verticalOffset,
                     bool consecutive, bool noPrefix, const PrinterOptions& options)
    : TICKETPRINTER(jobName, device, owner, scale, ticketsPerSheetArgument, horizontalOffset, verticalOffset, options),
      LROW(consecutive),
      LNONO(noPrefix) {}

void TKPRINTER::NUMBERSHOW(platform::gui::Control* control, int slot, double factor, long x, long y, long number) {
  auto* field = dynamic_cast<TNCONTROL*>(control);
  TICKETS* o = owner();
  // A control that is not a number field, a missing owner or a slot absent from the layout draws
  // nothing.
  if (field == nullptr || o == nullptr || !o->ALAYOUT.has(slot)) return;
  const bool roman = ElementSpec(o->ALAYOUT[slot]).kind() == 'R';
  drawField(field, slot, factor, x, y, numberText(o->NSTART, number, roman, LNONO));
}

bool TKPRINTER::PRINTEREXPOSE(platform::printing::PrinterExposeEvent&) {
  TICKETS* o = owner();
  if (o == nullptr) return false;
  const int perSheet = positions();
  const double f = printFactor();
  const TicketNumbering numbering(LROW, o->NCARDS, static_cast<long>(std::trunc(platform::Val(o->NSTART))), perSheet);
  // The picture pass counts with copies of its own, taken once, so that pictures go exactly to
  // the positions that get a ticket.
  long picturesLeft = o->NLEFT;
  long pictureNumber = o->NTIC;

  while (o->NLEFT > 0) {
    setUpPageFrame();
    for (int i = 1; i <= perSheet; ++i) {
      if (NMODE != 3) drawPictures(position(i));
      if (--picturesLeft <= 0) break;
      if (numbering.advance(pictureNumber, i)) break;
    }
    for (int j = 1; j <= perSheet; ++j) {
      const SheetPoint at = position(j);
      if (NMODE != 2) {
        bool numbered = false;
        for (int k = 1; k <= 3; ++k) {
          if (!o->OTN[k]) continue;
          // The number comes from NTIC and the position, so every number field of one ticket shows
          // the same value.
          NUMBERSHOW(o->OTN[k].data(), kNumberSlots[k - 1], f, at.x, at.y, numbering.numberAt(o->NTIC, j));
          numbered = true;
        }
        // numberPrinted receives each ticket's number once, however many number fields it has, and
        // only if at least one exists.
        if (numbered) numberPrinted(numbering.numberAt(o->NTIC, j));
      }
      if (NMODE != 3) drawTexts(at);
      if (--o->NLEFT <= 0) break;
      if (numbering.advance(o->NTIC, j)) break;
      keepResponsive();
      if (o->NLEFT <= 0) break;
    }
    // Without spooling, one callback prints one sheet; if NEWPAGE fails the loop ends as well,
    // with NLEFT still above zero.
    if (!options().spool) break;
    if (o->NLEFT > 0 && !NEWPAGE()) break;
  }
  return false;
}
