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
#include "shell/settings.h"

using namespace platform::gui;
namespace gdi = platform::gdi;

namespace {

constexpr int kPictureSlots[] = {21, 22, 23};
// How often a running sheet lets the abort box's Cancel through.
constexpr qint64 kPollMilliseconds = 100;

long whole(double value) { return PrintUnits::truncate(value); }

}  // namespace

TICKETPRINTER::TICKETPRINTER(const std::string& jobName, platform::printing::PRINTINGDEVICE* device,
                             TICKETS* owner, double scale, long ticketsPerSheetArgument, double horizontalOffset,
                             double verticalOffset)
    : PRINTER(jobName, device),
      owner_(owner),
      units_(device ? device->resolution() : 300, owner ? designScale(owner->APRINTS) : 0, scale),
      run_{scale, horizontalOffset, verticalOffset},
      ticketsPerSheetArgument_(ticketsPerSheetArgument) {}

int TICKETPRINTER::positions() const { return owner_ ? ticketsPerSheet(owner_->APRINTS) : 1; }

SheetPoint TICKETPRINTER::position(int i) const {
  return owner_ ? sheetPosition(owner_->APRINTS, i, units_, run_) : SheetPoint{};
}

BoundingBox TICKETPRINTER::elementBox(const Control* control) const {
  if (control == nullptr) return {};
  const BoundingBox box = control->BOUNDINGBOX();
  return BoundingBox{fromControlPosition(box.origin, CoordForm::Working, owner_ && owner_->LBSBAR), box.size};
}

void TICKETPRINTER::setUpPageFrame() {
  gdi::Surface* dc = HANDLE();
  if (dc == nullptr) return;
  const int width = gdi::GetDeviceCaps(dc, platform::HORZRES);
  const int height = gdi::GetDeviceCaps(dc, platform::VERTRES);
  gdi::SetMapMode(dc, platform::MM_ANISOTROPIC);
  gdi::SetWindowOrgEx(dc, 0, 0);
  gdi::SetViewportOrgEx(dc, 0, 0);
  gdi::SetWindowExtEx(dc, width, height);
  gdi::SetViewportExtEx(dc, width, height);
}

std::vector<LayerPicture> TICKETPRINTER::layerPictures() const {
  std::vector<LayerPicture> pictures;
  for (int k = 1; k <= 3; ++k) {
    const ICONTROL* control = owner_->OOLEO[k].data();
    if (control == nullptr) continue;
    const ElementSpec spec(owner_->ALAYOUT[kPictureSlots[k - 1]]);
    const BoundingBox box = elementBox(control);
    pictures.push_back(LayerPicture{spec.fileName(), spec.alignment() == '\0' ? ' ' : spec.alignment(),
                                    whole(box.origin.x * units_.factor()), whole(box.origin.y * units_.factor()),
                                    whole(box.size.width * units_.factor()), whole(box.size.height * units_.factor())});
  }
  return pictures;
}

void TICKETPRINTER::drawPictures(const SheetPoint& at) {
  if (!owner_) return;
  if (!layers_) {
    // The pictures are printed as far as the designer's canvas reaches, not beyond.
    const BoundingBox client = owner_->CANVASAREA();
    const Point corner = fromControlPosition(Point{0, 0}, CoordForm::Working, owner_->LBSBAR);
    const double f = units_.factor();
    layers_.emplace(layerPictures(), units_.resolution(),
                    LayerArea{whole(corner.x * f), whole(corner.y * f), whole(std::max(owner_->NENDX, client.size.width) * f),
                              whole(std::max(owner_->NTOPY, client.size.height) * f)});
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
  plan.drawing = ROTFONT(fontSpec, gdi::rotationEscapement(plan.rotation, LPFROT), factor * scale);
  // The measuring font is its point size at the printer's resolution, as the job's SIZETEXT
  // measures in its current font.
  const FontObject measuring = FONTOBJECT(fontSpec, fontScale(owner_->APRINTS) * scale);
  plan.measure = std::make_shared<QFontMetrics>(gdi::toQFont(measuring.logFont(pageResolution())));
  return plan;
}

int TICKETPRINTER::pageResolution() const {
  gdi::Surface* dc = HANDLE();
  return dc != nullptr ? gdi::GetDeviceCaps(dc, platform::LOGPIXELSY) : units_.resolution();
}

QPoint TICKETPRINTER::fieldPoint(const FieldPlan& plan, double factor, long w, long h) {
  const double X = plan.box.origin.x, Y = plan.box.origin.y, W = plan.box.size.width, H = plan.box.size.height;
  auto at = [factor](double design) { return whole(design * factor); };
  const long halfW = static_cast<long>(W) / 2, halfH = static_cast<long>(H) / 2;
  const char alignment = plan.alignment;
  long x = 0, y = 0;
  if (plan.rotation == 'L') {  // reads upward along the left edge
    x = at(X + 3) + h;
    y = alignment == 'L' ? at(Y + 3) : alignment == 'R' ? at(Y + H - 3) - w : at(Y + halfH) - w / 2;
  } else if (plan.rotation == 'R') {  // reads downward along the right edge
    x = at(X + W - 3) - h;
    y = alignment == 'L' ? at(Y + H - 3) : alignment == 'R' ? at(Y + 3) + w : at(Y + halfH) + w / 2;
  } else {
    x = alignment == 'L' ? at(X + 3) : alignment == 'R' ? at(X + W - 3) - w : at(X + halfW) - w / 2;
    y = at(Y + H - 4) - h;
  }
  return QPoint(static_cast<int>(x), static_cast<int>(y));
}

void TICKETPRINTER::drawPlanned(const FieldPlan& plan, long x, long y, const std::string& text) {
  gdi::Surface* dc = HANDLE();
  if (dc == nullptr) return;
  gdi::SetTextColor(dc, plan.colour);
  const gdi::LogFont kept = gdi::SelectObject(dc, plan.drawing);
  const int keptAlign = gdi::SetTextAlign(dc, platform::TA_LEFT | platform::TA_BOTTOM);
  gdi::TextOutA(dc, static_cast<int>(x), static_cast<int>(y), text);
  gdi::SelectObject(dc, kept);
  gdi::SetTextAlign(dc, keptAlign);
  gdi::SetTextColor(dc, Qt::black);
}

void TICKETPRINTER::drawField(const Control* control, int slot, double factor, long x0, long y0,
                              const std::string& text) {
  if (!owner_ || HANDLE() == nullptr || !owner_->ALAYOUT.has(slot)) return;
  const FieldPlan& plan = fieldPlan(control, slot, factor);
  const QString measured = QString::fromStdString(text);
  const QPoint at = fieldPoint(plan, factor, plan.measure->horizontalAdvance(measured), plan.measure->height());
  drawPlanned(plan, x0 + at.x(), y0 + at.y(), text);
}

void TICKETPRINTER::DESCSHOW(Control* control, int slot, double factor, long x, long y) {
  auto* description = dynamic_cast<DECONTROL*>(control);
  if (description == nullptr || !owner_ || HANDLE() == nullptr || !owner_->ALAYOUT.has(slot)) return;
  FieldPlan& plan = fieldPlan(description, slot, factor);
  if (!plan.placed || plan.fixedText != description->CTEXT) {
    // The text is the same on every ticket: its place is worked out once.
    const QString text = QString::fromStdString(description->CTEXT);
    plan.fixedAt = fieldPoint(plan, factor, plan.measure->horizontalAdvance(text), plan.measure->height());
    plan.fixedText = description->CTEXT;
    plan.placed = true;
  }
  drawPlanned(plan, x + plan.fixedAt.x(), y + plan.fixedAt.y(), plan.fixedText);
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
  const BoundingBox box = elementBox(block);
  const long X = box.origin.x, Y = box.origin.y, W = box.size.width, H = box.size.height;
  const char alignment = spec.alignment();
  const std::vector<std::string> lines = block->LINES(blockLinesShown(H, lineHeight));
  for (int i = 1; i <= static_cast<int>(lines.size()); ++i) {
    std::string text = lines[i - 1];
    if (platform::Len(text) > 1000) text = platform::PadR(text, 1000);
    const long py = Y + H - 4 - lineHeight * i;
    const long w = SIZETEXT(text).width;
    long px = X + 3, shift = 0;
    if (alignment == 'C') {
      px = X + W / 2;
      shift = w / 2;
    } else if (alignment == 'R') {
      px = X + W - 3;
      shift = w;
    }
    plan.lines.emplace_back(QPoint(static_cast<int>(whole(px * factor) - shift), static_cast<int>(whole(py * factor))),
                            text);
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

void TICKETPRINTER::keepResponsive() {
  // The first ticket of a job lets events through at once (the box shows, a click made while
  // the previous job ended arrives), later ones now and then.
  if (sincePoll_.isValid() && sincePoll_.elapsed() < kPollMilliseconds) return;
  QCoreApplication::processEvents();
  sincePoll_.restart();
}
