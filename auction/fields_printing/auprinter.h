#pragma once
// AUPRINTER: the printer job of the auction designer. Its page callback lays out sheets of
// auction cards at the card positions of the auction format: the pictures of every position
// layer by layer, then on each card its text blocks, number fields, description fields and, when
// the card has number field 1, the 5 x 5 grid of number boxes that repeat the card's number. It
// numbers the cards consecutively or for booklets and counts the run down in the designer's
// NLEFT; when the run's printer options allow spooling one job prints every sheet left, else one
// sheet.
//
// Everything prints from the designer's element controls as they stand (saved or not) and from
// their ElementSpec slots (fonts, colours, flags); a control's position is taken back by the 17
// pixels a bottom scroll bar of the designer window adds, and the card's height is the canvas's
// without them, so what prints does not depend on the window.

#include <QPointer>
#include <optional>
#include <string>

#include "platform/gui/control.h"
#include "platform/printing/printer.h"
#include "printing/picture_layers.h"
#include "printing/print_run.h"
#include "printing/printer_parts.h"
#include "printing/print_units.h"
#include "printing/sheet_layout.h"

class AUCTION;

class AUPRINTER : public platform::printing::PRINTER, public PrintedNumbers {
 public:
  // INIT: the job "Print Auction sheets" on the device for the designer; scale is the run's size
  // factor, cardsPerSheet the format's NSUB as stored, the offsets in inches, options the run's
  // printer options. The cards of a sheet are the owner's tickets per sheet
  // (printing/sheet_layout.h), as on a ticket sheet.
  AUPRINTER(const std::string& jobName, platform::printing::PRINTINGDEVICE* device, AUCTION* owner, double scale,
            long cardsPerSheet, double horizontalOffset, double verticalOffset, bool LROW, bool LNONO,
            const PrinterOptions& options);

  bool LROW = true;    // consecutive numbering, else booklets
  bool LNONO = false;  // numbers without the "No. " prefix

  // Draws one sheet, or when the run spools every sheet left separated by NEWPAGE; ends the job.
  bool PRINTEREXPOSE(platform::printing::PrinterExposeEvent& event) override;

  // One element of the card whose origin is (x, y) in the page frame; nothing for a missing
  // control or one of another class.
  void BLOCKSHOW(platform::gui::Control* control, int slot, double factor, long x, long y);
  void NUMBERSHOW(platform::gui::Control* control, int slot, double factor, long x, long y, long number);
  void DESCSHOW(platform::gui::Control* control, int slot, double factor, long x, long y);
  // The number in one grid box (lower-left corner and size in printer pixels).
  void NUMBERBOX(platform::gui::Control* control, int slot, const SheetPoint& origin, long width, long height,
                 long number);

  double printFactor() const { return units_.factor(); }
  const PrintUnits& units() const { return units_; }

 private:
  // The card's element box in design pixels, without the bottom scroll bar's offset.
  platform::gui::BoundingBox elementBox(const platform::gui::Control* control) const;
  // The card's pictures, placed from its origin, and their layers composed once for the job.
  std::vector<LayerPicture> layerPictures() const;
  void drawPictures(const SheetPoint& card);
  void drawCard(const SheetPoint& card, long number);
  // A one-line field placed by the extent of the measuring font, or by its width as drawn
  // (`widthAsDrawn`, descriptions), and drawn in the rotated font.
  void drawField(const platform::gui::Control* control, int slot, double factor, const SheetPoint& card,
                 const std::string& text, bool widthAsDrawn = false);
  // Lets the abort box's Cancel through now and then while the sheets are drawn.
  void keepResponsive();

  QPointer<AUCTION> owner_;
  PrintUnits units_;
  RunGeometry run_;
  PrinterOptions options_;
  long cardsPerSheet_ = 1;
  CancelPoll cancelPoll_;
  std::optional<PictureLayers> layers_;
};
