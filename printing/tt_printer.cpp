/*
 * Prints theater tickets sheet by sheet from the run's seat list, one seat record per ticket,
 * starting at the designer's NTIC. For each sheet it first gathers the seats: one per position,
 * and no more than NLEFT. It then draws the pictures and, for each position, the six seat fields
 * and the texts; NLEFT falls and NTIC rises by one per ticket. seatValue picks the section, row or
 * seat according to each field's layout kind, and SEATSHOW draws into seat-field controls only.
 */
#include "printing/tt_printer.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "designer/window/element_spec.h"
#include "designer/window/tickets.h"
#include "platform/runtime/strings.h"

namespace {

// The value a seat field prints from a seat-list record, by the field's kind; nothing for a kind
// the designer does not make.
std::string seatValue(const RunSeatList::Seat& seat, char kind) {
  switch (kind) {
    case 'T': return platform::Trim(seat.section);
    case 'A':
    // Kinds 'A' and 'N' both print the row.
    case 'N': return platform::Trim(seat.row);
    case 'S': return platform::Trim(seat.seat);
    default: return {};
  }
}

}  // namespace

TTPRINTER::TTPRINTER(const std::string& jobName, platform::printing::PRINTINGDEVICE* device, TICKETS* owner,
                     double scale, long ticketsPerSheetArgument, double horizontalOffset, double verticalOffset,
                     const PrinterOptions& options)
    : TICKETPRINTER(jobName, device, owner, scale, ticketsPerSheetArgument, horizontalOffset, verticalOffset,
                    options) {}

void TTPRINTER::SEATSHOW(platform::gui::Control* control, int slot, double factor, long x, long y,
                         const std::string& text) {
  auto* field = dynamic_cast<TSCONTROL*>(control);
  if (field == nullptr) return;
  drawField(field, slot, factor, x, y, text);
}

bool TTPRINTER::PRINTEREXPOSE(platform::printing::PrinterExposeEvent&) {
  TICKETS* o = owner();
  if (o == nullptr) return false;
  const int perSheet = positions();
  const double f = printFactor();
  long picturesLeft = o->NLEFT;

  while (o->NLEFT > 0) {
    // The seats of this sheet, read before anything of it is drawn.
    std::vector<RunSeatList::Seat> seats;
    if (NMODE != 2) {
      // With 8 positions and NLEFT 3, only the seats at NTIC, NTIC+1 and NTIC+2 are read.
      const long onSheet = std::min<long>(perSheet, o->NLEFT);
      for (long k = 0; k < onSheet; ++k) {
        std::optional<RunSeatList::Seat> seat = o->runSeats.seat(o->NTIC + k);
        if (!seat) {
          // NLEFT and NTIC are left as they were before this sheet, and the reason from the seat
          // list goes to stopBecause before ABORT.
          stopBecause(o->runSeats.why());
          ABORT();
          return false;
        }
        seats.push_back(std::move(*seat));
      }
    }
    setUpPageFrame();
    for (int i = 1; i <= perSheet; ++i) {
      if (NMODE != 3) drawPictures(position(i));
      // The picture count runs apart from NLEFT, so a last, partly filled sheet gets pictures only
      // on positions that have tickets.
      if (--picturesLeft <= 0) break;
    }
    for (int j = 1; j <= perSheet; ++j) {
      const SheetPoint at = position(j);
      // Positions beyond the seats read get no seat fields; in mode 2 the seat vector stays empty,
      // so no position does.
      if (NMODE != 2 && static_cast<size_t>(j) <= seats.size()) {
        const RunSeatList::Seat& seat = seats[static_cast<size_t>(j - 1)];
        for (int k = 1; k <= 6; ++k) {
          // Seat fields k = 1 to 6 sit in layout slots 26 to 31.
          const int slot = 25 + k;
          if (!o->OTS[k]) continue;
          SEATSHOW(o->OTS[k].data(), slot, f, at.x, at.y, seatValue(seat, ElementSpec(o->ALAYOUT[slot]).kind()));
        }
      }
      if (NMODE != 3) drawTexts(at);
      if (--o->NLEFT <= 0) break;
      ++o->NTIC;
      keepResponsive();
      if (o->NLEFT <= 0) break;
    }
    if (!options().spool) break;
    if (o->NLEFT > 0 && !NEWPAGE()) break;
  }
  return false;
}
