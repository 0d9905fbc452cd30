/*
 * Prints the auction designer's cards onto printer pages. PRINTEREXPOSE fills each sheet in two
 * passes over the format's positions: first the composed picture layers, then each card's text
 * blocks, number fields, descriptions and number grid. The second pass counts the run down in the
 * designer's NLEFT and NTIC. Drawing helpers each select their font, colour and alignment on the
 * device, then restore them, so one element's settings never carry over to the next. The owner is
 * held weakly and rechecked after anything that lets events run.
 */
#include "auction/fields_printing/auprinter.h"

#include <QCoreApplication>
#include <QFontMetrics>

#include "auction/designer/auction.h"
#include "auction/fields_printing/auction_page.h"
#include "designer/window/drawing_helpers.h"
#include "designer/window/element_spec.h"
#include "platform/gdi/surface.h"
#include "platform/gui/drawing.h"
#include "platform/runtime/strings.h"
#include "printing/printer_parts.h"
#include "printing/ticket_numbers.h"

using namespace platform::gui;
namespace gdi = platform::gdi;

namespace {

// Narrows a page-frame coordinate to the int that the drawing calls take.
int pixel(long value) { return static_cast<int>(value); }

}  // namespace

// Without a device the resolution falls back to 300, and without an owner the design scale is 0.
AUPRINTER::AUPRINTER(const std::string& jobName, platform::printing::PRINTINGDEVICE* device, AUCTION* owner,
                     double scale, long cardsPerSheet, double horizontalOffset, double verticalOffset, bool lrow,
                     bool lnono, const PrinterOptions& options)
    : PRINTER(jobName, device),
      LROW(lrow),
      LNONO(lnono),
      owner_(owner),
      units_(device ? device->resolution() : 300, owner ? designScale(owner->APRINTS) : 0, scale),
      run_{scale, horizontalOffset, verticalOffset},
      options_(options),
      cardsPerSheet_(cardsPerSheet) {}

void AUPRINTER::keepResponsive() { cancelPoll_.poll(); }

BoundingBox AUPRINTER::elementBox(const Control* control) const {
  return printedElementBox(control, owner_ && owner_->LBSBAR);
}

// Always returns false, whether the run finishes, is aborted or loses its owner.
bool AUPRINTER::PRINTEREXPOSE(platform::printing::PrinterExposeEvent&) {
  if (!owner_) return false;
  AUCTION& w = *owner_;
  const int positions = ticketsPerSheet(w.APRINTS);
  // NSTART holds the starting number as typed; its value is truncated to a whole number.
  const long start = static_cast<long>(std::trunc(platform::Val(w.NSTART)));
  const TicketNumbering numbering(LROW, w.NCARDS, start, positions);
  // The pictures are laid down first for the positions the cards will fill; that pass counts on
  // copies of the run's state, carried from sheet to sheet.
  long leftCopy = w.NLEFT;
  long numberCopy = w.NTIC;

  while (owner_ && w.NLEFT > 0 && !ISABORTED()) {
    setUpPageFrame(HANDLE());
    for (int i = 1; i <= positions; ++i) {
      drawPictures(auction::cardOrigin(w.APRINTS, i, units_, run_));
      if (--leftCopy <= 0) break;
      // advance is called the same way in both passes, so pictures and cards stop at the same
      // position when it ends a sheet early.
      if (numbering.advance(numberCopy, i)) break;
    }
    for (int j = 1; j <= positions; ++j) {
      drawCard(auction::cardOrigin(w.APRINTS, j, units_, run_), numbering.numberAt(w.NTIC, j));
      // A card's number is recorded as printed only when the card has a number field.
      if (w.OTN[1] || w.OTN[2]) numberPrinted(numbering.numberAt(w.NTIC, j));
      keepResponsive();  // the abort box may set NLEFT to 0: the card drawn still counts
      // The owner may be destroyed while events run inside keepResponsive; the QPointer then reads
      // null.
      if (!owner_) return false;
      if (--w.NLEFT <= 0) break;
      if (numbering.advance(w.NTIC, j)) break;
    }
    // Without spooling, each call prints a single sheet.
    if (!options_.spool || w.NLEFT <= 0 || ISABORTED()) break;
    if (!NEWPAGE()) break;
  }
  return false;
}

// Only picture controls 1 to 3, in slots 21 to 23, are printed; a missing control is skipped, so
// fewer than three pictures may result.
std::vector<LayerPicture> AUPRINTER::layerPictures() const {
  std::vector<LayerPicture> pictures;
  for (int k = 1; k <= 3; ++k) {
    const ICONTROL* control = owner_->OOLEO[k].data();
    if (!control) continue;
    // A picture prints in the layer of character 72 of its spec; a shorter spec gives none.
    const std::string& spec = owner_->ALAYOUT[20 + k];
    pictures.push_back(layerPicture(ElementSpec(spec).fileName(), specChar(spec, 72), elementBox(control), units_));
  }
  return pictures;
}

void AUPRINTER::drawPictures(const SheetPoint& card) {
  if (!owner_) return;
  // The layers are composed on the first call and reused for every card and sheet of the job.
  if (!layers_) {
    // The pictures are printed as far as the designer's canvas reaches, not beyond.
    layers_.emplace(layerPictures(), units_.resolution(),
                    canvasLayerArea(owner_->CANVASAREA(), owner_->LBSBAR, owner_->NENDX, owner_->NTOPY, units_));
  }
  layers_->draw(HANDLE(), card);
}

void AUPRINTER::drawCard(const SheetPoint& card, long number) {
  if (!owner_) return;
  AUCTION& w = *owner_;
  const double f = units_.factor();
  // Text blocks use slots 1 to 10, and descriptions use slots 32 to 41.
  for (int k = 1; k <= 10; ++k)
    if (w.OEDIT[k]) BLOCKSHOW(w.OEDIT[k], k, f, card.x, card.y);
  if (w.OTN[1]) NUMBERSHOW(w.OTN[1], 24, f, card.x, card.y, number);
  if (w.OTN[2]) NUMBERSHOW(w.OTN[2], 25, f, card.x, card.y, number);
  for (int k = 1; k <= 10; ++k)
    if (w.ODE[k]) DESCSHOW(w.ODE[k], 31 + k, f, card.x, card.y);
  if (w.OTN[1]) {
    // The card's height excludes the bottom scroll bar's offset, so the grid does not move with
    // the window.
    const int cardHeight = w.NTOPY - w.bottomBarOffset();
    for (const auction::PageBox& box : auction::numberGrid(card, cardHeight, units_))
      NUMBERBOX(w.OTN[1], 24, SheetPoint{box.x, box.y}, box.width, box.height, number);
  }
}

void AUPRINTER::BLOCKSHOW(Control* control, int slot, double factor, long x, long y) {
  auto* block = dynamic_cast<MULTILINE*>(control);
  if (!block || !owner_ || !owner_->ALAYOUT.has(slot)) return;
  const ElementSpec spec(owner_->ALAYOUT[slot]);
  const std::string fontSpec = spec.fontPart();
  const QColor colour = FontSpec::parse(fontSpec).colour();
  // The designer spaces the lines by the height of its screen font, in design pixels.
  const int lineHeight = QFontMetrics(block->FONT()).height();
  const QFont kept = FONT();
  // Measured and drawn at its point size on the printer.
  const QFont font = FONTOBJECT(fontSpec, fontScale(owner_->APRINTS) * units_.scale()).printerFont();
  FONT(font);
  const BoundingBox elementArea = elementBox(block);
  const PageBox box = designBox(elementArea);
  // Only as many lines as fit in the element's height at the screen line height are fetched.
  const std::vector<std::string> lines = block->LINES(blockLinesShown(elementArea.size.height, lineHeight));
  for (int i = 1; i <= static_cast<int>(lines.size()); ++i) {
    std::string text = lines[i - 1];
    if (platform::Len(text) > 1000) text = platform::PadR(text, 1000);
    const LinePlace place = blockLine(SheetPoint{x, y}, box, spec.alignment(), lineHeight, i, SIZETEXT(text).width, factor);
    // The first line that blockLine does not draw ends the block, along with every line after it.
    if (!place.drawn) break;
    DRAW(TEXTOBJECT(Point{pixel(place.x), pixel(place.y)}, text, font, colour));
  }
  FONT(kept);
  if (gdi::Surface* dc = HANDLE()) gdi::SetTextColor(dc, Qt::black);
}

void AUPRINTER::drawField(const Control* control, int slot, double factor, const SheetPoint& card,
                          const std::string& text, bool widthAsDrawn) {
  gdi::Surface* dc = HANDLE();
  if (!dc || !owner_ || !owner_->ALAYOUT.has(slot)) return;
  const ElementSpec spec(owner_->ALAYOUT[slot]);
  const std::string fontSpec = spec.fontPart();
  const double scale = units_.scale();
  // The reverseRotation printer option can flip the direction of the escapement.
  const int escapement = gdi::rotationEscapement(spec.rotation(), options_.reverseRotation);

  // Placed by the extent of the measuring font, drawn in the rotated font.
  const QFont kept = FONT();
  // The unrotated printer font sets the extent used for placement; the rotated font set below does
  // the drawing.
  FONT(FONTOBJECT(fontSpec, fontScale(owner_->APRINTS) * scale).printerFont());
  gdi::SetTextColor(dc, FontSpec::parse(fontSpec).colour());
  const gdi::LogFont keptFont = gdi::SelectObject(dc, ROTFONT(fontSpec, escapement, factor * scale));
  // The left-top alignment is the reference that textReference's point assumes.
  const int keptAlign = gdi::SetTextAlign(dc, platform::TA_LEFT | platform::TA_TOP);
  // A description is as long as it is drawn, as on the canvas (see TICKETPRINTER::DESCSHOW); its
  // height is the measuring font's all the same (the font's, whatever the text).
  const Dimension extent =
      widthAsDrawn ? Dimension{GETTXLEN(dc, text), SIZETEXT(std::string()).height} : SIZETEXT(text);
  const PageBox box =
      fieldText(card, designBox(elementBox(control)), spec.rotation(), spec.alignment(), extent.width, extent.height, factor);
  const TextPoint at = textReference(box, escapement);
  gdi::TextOutA(dc, pixel(at.x), pixel(at.y), text);

  FONT(kept);
  gdi::SelectObject(dc, keptFont);
  gdi::SetTextAlign(dc, keptAlign);
  gdi::SetTextColor(dc, Qt::black);
}

void AUPRINTER::NUMBERSHOW(Control* control, int slot, double factor, long x, long y, long number) {
  if (!dynamic_cast<TNCONTROL*>(control) || !owner_ || !owner_->ALAYOUT.has(slot)) return;
  // Character 74 of the spec set to 'R' asks for Roman numerals.
  const bool roman = specChar(owner_->ALAYOUT[slot], 74) == 'R';
  drawField(control, slot, factor, SheetPoint{x, y}, numberText(owner_->NSTART, number, roman, LNONO));
}

void AUPRINTER::DESCSHOW(Control* control, int slot, double factor, long x, long y) {
  auto* description = dynamic_cast<DECONTROL*>(control);
  if (!description) return;
  drawField(description, slot, factor, SheetPoint{x, y}, description->CTEXT, true);
}

void AUPRINTER::NUMBERBOX(Control* control, int slot, const SheetPoint& origin, long width, long height,
                          long number) {
  gdi::Surface* dc = HANDLE();
  if (!dc || !dynamic_cast<TNCONTROL*>(control) || !owner_ || !owner_->ALAYOUT.has(slot)) return;
  const std::string& spec = owner_->ALAYOUT[slot];
  const std::string fontSpec = specPart(spec, 1, kFontSpecLength);
  const char rotation = specChar(spec, 73);
  const std::string text = numberText(owner_->NSTART, number, specChar(spec, 74) == 'R', LNONO);
  gdi::SetTextColor(dc, FontSpec::parse(fontSpec).colour());
  // The number boxes always stand the number on its side.
  const int escapement = gdi::sideEscapement(rotation, options_.reverseRotation);
  // The grid font is scaled by both the print factor and the run's scale.
  const gdi::LogFont keptFont = gdi::SelectObject(dc, ROTFONT(fontSpec, escapement, units_.factor() * units_.scale()));
  const int keptAlign = gdi::SetTextAlign(dc, platform::TA_LEFT | platform::TA_TOP);
  const long tl = GETTXLEN(dc, text);
  const long th = GETTXHGT(dc, text);
  const auction::PageBox box =
      auction::numberBoxText(auction::PageBox{origin.x, origin.y, width, height}, tl, th, rotation == 'L', units_);
  const TextPoint at = textReference(box, escapement);
  gdi::TextOutA(dc, pixel(at.x), pixel(at.y), text);
  gdi::SelectObject(dc, keptFont);
  gdi::SetTextAlign(dc, keptAlign);
  gdi::SetTextColor(dc, Qt::black);
}
