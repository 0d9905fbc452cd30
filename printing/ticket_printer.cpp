#include "printing/ticket_printer.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "designer/window/drawing_helpers.h"
#include "designer/window/element_spec.h"
#include "designer/window/tickets.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/painter_surface.h"
#include "platform/gui/drawing.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"
#include "printing/print_run_cache.h"

using namespace platform::gui;
namespace gdi = platform::gdi;

namespace {

constexpr int kPictureSlots[] = {21, 22, 23};

}  // namespace

TICKETPRINTER::TICKETPRINTER(const std::string& jobName, platform::printing::PRINTINGDEVICE* device,
                             TICKETS* owner, double scale, long ticketsPerSheetArgument, double horizontalOffset,
                             double verticalOffset, const PrinterOptions& options)
    : PRINTER(jobName, device),
      owner_(owner),
      units_(device ? device->resolution() : 300, owner ? designScale(owner->APRINTS) : 0, scale),
      run_{scale, horizontalOffset, verticalOffset},
      options_(options),
      ticketsPerSheetArgument_(ticketsPerSheetArgument) {}

int TICKETPRINTER::positions() const { return owner_ ? ticketsPerSheet(owner_->APRINTS) : 1; }

SheetPoint TICKETPRINTER::position(int i) const {
  return owner_ ? sheetPosition(owner_->APRINTS, i, units_, run_) : SheetPoint{};
}

BoundingBox TICKETPRINTER::elementBox(const Control* control) const {
  return printedElementBox(control, owner_ && owner_->LBSBAR);
}

void TICKETPRINTER::setUpPageFrame() { ::setUpPageFrame(HANDLE()); }

std::vector<LayerPicture> TICKETPRINTER::layerPictures() const {
  std::vector<LayerPicture> pictures;
  for (int k = 1; k <= 3; ++k) {
    const ICONTROL* control = owner_->OOLEO[k].data();
    if (control == nullptr) continue;
    const ElementSpec spec(owner_->ALAYOUT[kPictureSlots[k - 1]]);
    pictures.push_back(layerPicture(spec.fileName(), spec.alignment() == '\0' ? ' ' : spec.alignment(),
                                    elementBox(control), units_));
  }
  return pictures;
}

void TICKETPRINTER::drawPictures(const SheetPoint& at) {
  if (!owner_) return;
  if (!layers_) {
    // The pictures are printed as far as the designer's canvas reaches, not beyond.
    layers_.emplace(layerPictures(), units_.resolution(),
                    canvasLayerArea(owner_->CANVASAREA(), owner_->LBSBAR, owner_->NENDX, owner_->NTOPY, units_));
  }
  layers_->draw(HANDLE(), at);
}

TICKETPRINTER::FieldPlan& TICKETPRINTER::fieldPlan(const Control* control, int slot, double factor) {
  FieldPlan& plan = fields_[slot];
  if (plan.control == control && plan.factor == factor && plan.measure) return plan;
  plan = FieldPlan{};
  plan.control = control;
  plan.factor = factor;
  const ElementSpec spec(owner_->ALAYOUT[slot]);
  const std::string fontSpec = spec.fontPart();
  const double scale = units_.scale();
  plan.box = elementBox(control);
  plan.alignment = spec.alignment();
  plan.rotation = spec.rotation();
  plan.colour = FontSpec::parse(fontSpec).colour();
  plan.drawing = ROTFONT(fontSpec, gdi::rotationEscapement(plan.rotation, options_.reverseRotation), factor * scale);
  // The measuring font is its point size at the printer's resolution, as the job's SIZETEXT
  // measures in its current font.
  // The run's jobs make it once.
  const double measuringScale = fontScale(owner_->APRINTS) * scale;
  const int resolution = pageResolution();
  plan.measure = PrintRunCache::shared<MeasuringFont>(
      "measure\n" + fontSpec + '\n' + std::to_string(measuringScale) + '\n' + std::to_string(resolution),
      [&] { return MeasuringFont(gdi::toQFont(FONTOBJECT(fontSpec, measuringScale).logFont(resolution))); });
  return plan;
}

int TICKETPRINTER::pageResolution() const {
  gdi::Surface* dc = HANDLE();
  return dc != nullptr ? gdi::GetDeviceCaps(dc, platform::LOGPIXELSY) : units_.resolution();
}

QPoint TICKETPRINTER::fieldPoint(const FieldPlan& plan, double factor, long w, long h) {
  const PageBox box = fieldText(SheetPoint{}, designBox(plan.box), plan.rotation, plan.alignment, w, h, factor);
  const TextPoint at = textBottomReference(box, plan.rotation);
  return QPoint(static_cast<int>(at.x), static_cast<int>(at.y));
}

void TICKETPRINTER::drawPlanned(const FieldPlan& plan, long x, long y, const QString& text) {
  gdi::Surface* dc = HANDLE();
  if (dc == nullptr) return;
  gdi::SetTextColor(dc, plan.colour);
  const gdi::LogFont kept = gdi::SelectObject(dc, plan.drawing);
  const int keptAlign = gdi::SetTextAlign(dc, platform::TA_LEFT | platform::TA_BOTTOM);
  dc->textOut(static_cast<int>(x), static_cast<int>(y), text);
  gdi::SelectObject(dc, kept);
  gdi::SetTextAlign(dc, keptAlign);
  gdi::SetTextColor(dc, Qt::black);
}

void TICKETPRINTER::drawField(const Control* control, int slot, double factor, long x0, long y0,
                              const std::string& text) {
  if (!owner_ || HANDLE() == nullptr || !owner_->ALAYOUT.has(slot)) return;
  const FieldPlan& plan = fieldPlan(control, slot, factor);
  const QString measured = QString::fromStdString(text);
  const QPoint at = fieldPoint(plan, factor, plan.measure->metrics.horizontalAdvance(measured), plan.measure->metrics.height());
  drawPlanned(plan, x0 + at.x(), y0 + at.y(), measured);
}

void TICKETPRINTER::DESCSHOW(Control* control, int slot, double factor, long x, long y) {
  auto* description = dynamic_cast<DECONTROL*>(control);
  if (description == nullptr || !owner_ || HANDLE() == nullptr || !owner_->ALAYOUT.has(slot)) return;
  FieldPlan& plan = fieldPlan(description, slot, factor);
  if (!plan.placed || plan.fixedText != description->CTEXT) {
    // The text is the same on every ticket: its place is worked out once, and one string of it
    // goes to every ticket (a long one is measured once, and drawn only where the sheet shows it).
    // Its length is that of the text as drawn, as on the canvas: the measuring font's differs as
    // far as the two fonts' sizes do, which on a line far wider than its box would put its end,
    // or its middle, anywhere up to off the sheet.
    plan.drawnText = QString::fromStdString(description->CTEXT);
    gdi::Surface* dc = HANDLE();
    const gdi::LogFont kept = gdi::SelectObject(dc, plan.drawing);
    const int width = dc->textExtent(plan.drawnText).width();
    gdi::SelectObject(dc, kept);
    plan.fixedAt = fieldPoint(plan, factor, width, plan.measure->metrics.height());
    plan.fixedText = description->CTEXT;
    plan.placed = true;
  }
  drawPlanned(plan, x + plan.fixedAt.x(), y + plan.fixedAt.y(), plan.drawnText);
}

TICKETPRINTER::BlockPlan TICKETPRINTER::planBlock(const MULTILINE* block, int slot, double factor) {
  BlockPlan plan;
  const ElementSpec spec(owner_->ALAYOUT[slot]);
  const std::string fontSpec = spec.fontPart();
  plan.colour = FontSpec::parse(fontSpec).colour();
  // The line height is the block's screen font's, in design pixels, as the designer spaces it.
  const long lineHeight = QFontMetrics(block->FONT()).height();
  // One font measures and draws: the block's points times the font scale and the run's scale.
  const QFont keptFont = FONT();
  FONT(FONTOBJECT(fontSpec, fontScale(owner_->APRINTS) * units_.scale()).printerFont());
  plan.font = gdi::logFontFor(FONT(), pageResolution());
  const PageBox box = designBox(elementBox(block));
  const char alignment = spec.alignment();
  const std::vector<std::string> lines = block->LINES(blockLinesShown(box.height, lineHeight));
  for (int i = 1; i <= static_cast<int>(lines.size()); ++i) {
    std::string text = lines[i - 1];
    if (platform::Len(text) > 1000) text = platform::PadR(text, 1000);
    const LinePlace place = blockLine(SheetPoint{}, box, alignment, lineHeight, i, SIZETEXT(text).width, factor);
    if (!place.drawn) break;
    plan.lines.emplace_back(QPoint(static_cast<int>(place.x), static_cast<int>(place.y)), text);
  }
  FONT(keptFont);
  return plan;
}

void TICKETPRINTER::BLOCKSHOW(Control* control, int slot, double factor, long x0, long y0) {
  auto* block = dynamic_cast<MULTILINE*>(control);
  if (block == nullptr || !owner_ || !owner_->ALAYOUT.has(slot)) return;
  KeptBlock& kept = blocks_[slot];
  if (kept.control != block || kept.factor != factor || !kept.plan) {
    kept.control = block;
    kept.factor = factor;
    // The lines are the same on every sheet of the run while the block, its text, font and
    // place are: the run's jobs break them once.
    const BoundingBox box = elementBox(block);
    const std::string key = "block\n" + std::to_string(slot) + '\n' + owner_->ALAYOUT[slot] + '\n' + block->CAPTION() +
                            '\n' + block->FONT().toString().toStdString() + '\n' + std::to_string(box.origin.x) + ',' +
                            std::to_string(box.origin.y) + ',' + std::to_string(box.size.width) + ',' +
                            std::to_string(box.size.height) + '\n' + std::to_string(factor) + ',' +
                            std::to_string(units_.scale()) + ',' + std::to_string(fontScale(owner_->APRINTS)) + ',' +
                            std::to_string(pageResolution());
    kept.plan = PrintRunCache::shared<BlockPlan>(key, [&] { return planBlock(block, slot, factor); });
  }
  const BlockPlan& plan = *kept.plan;
  gdi::Surface* dc = HANDLE();
  if (dc == nullptr) return;
  const gdi::LogFont keptFont = gdi::SelectObject(dc, plan.font);
  const int keptAlign = gdi::SetTextAlign(dc, platform::TA_LEFT | platform::TA_BOTTOM);
  gdi::SetTextColor(dc, plan.colour);
  for (const auto& [at, text] : plan.lines)
    if (!text.empty()) gdi::TextOutA(dc, static_cast<int>(x0 + at.x()), static_cast<int>(y0 + at.y()), text);
  gdi::SelectObject(dc, keptFont);
  gdi::SetTextAlign(dc, keptAlign);
  gdi::SetTextColor(dc, Qt::black);
}

void TICKETPRINTER::drawTexts(const SheetPoint& at) {
  const double f = printFactor();
  for (int k = 1; k <= 10; ++k)
    if (owner_ && owner_->ODE[k]) DESCSHOW(owner_->ODE[k].data(), 31 + k, f, at.x, at.y);
  for (int k = 1; k <= 20; ++k)
    if (owner_ && owner_->OEDIT[k]) BLOCKSHOW(owner_->OEDIT[k].data(), k, f, at.x, at.y);
}

void TICKETPRINTER::keepResponsive() { cancelPoll_.poll(); }
