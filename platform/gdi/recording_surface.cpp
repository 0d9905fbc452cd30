/*
 * Records drawing calls as Recorded entries and, when `also_` is set, passes each call on to that
 * surface as well. Each state setter first updates the base Surface, then records and then
 * forwards, so that later records read the current state (a text's font, a line's start). Records
 * are kept only when `keep_` is set, and each one is stamped with the count of startPage calls so
 * far. replay issues the records again on any surface, while replayDrawing replays chosen
 * drawings, each with its own state restored first. sameOperation compares records, and lines()
 * renders them as text.
 */
#include "platform/gdi/recording_surface.h"

#include <QFont>
#include <QFontMetrics>
#include <algorithm>
#include <cmath>

#include "platform/gdi/dib_sampler.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/long_text.h"

namespace platform::gdi {

// `also` may be null; the surface then only records, and caps() and textExtent() fall back to its
// own measuring.
RecordingSurface::RecordingSurface(Surface* also, bool keep) : also_(also), keep_(keep) {}

// Returns null when recording is off, which is why every caller guards with if; the record's page
// is 0 before the first startPage.
Recorded* RecordingSurface::add(Recorded::Kind kind) {
  if (!keep_) return nullptr;
  Recorded& r = records_.emplace_back();
  r.kind = kind;
  r.page = page_;
  return &r;
}

// Returns copies, so the result stays valid while records_ goes on growing.
std::vector<Recorded> RecordingSurface::recordsOf(Recorded::Kind kind) const {
  std::vector<Recorded> out;
  for (const Recorded& r : records_) {
    if (r.kind == kind) out.push_back(r);
  }
  return out;
}

void RecordingSurface::setYAxisUp(int height) {
  Surface::setYAxisUp(height);
  if (also_) also_->setYAxisUp(height);
}

void RecordingSurface::setYAxisDown() {
  Surface::setYAxisDown();
  if (also_) also_->setYAxisDown();
}

// Takes a snapshot of the whole mapping after each change, so replaying one Mapping record
// restores all of its values, not only the one that changed.
void RecordingSurface::recordMapping() {
  if (Recorded* r = add(Recorded::Kind::Mapping)) r->mapping = mapping();
}

int RecordingSurface::setMapMode(int mode) {
  const int previous = Surface::setMapMode(mode);
  if (also_) also_->setMapMode(mode);
  recordMapping();
  return previous;
}

void RecordingSurface::setWindowOrg(int x, int y) {
  Surface::setWindowOrg(x, y);
  if (also_) also_->setWindowOrg(x, y);
  recordMapping();
}

void RecordingSurface::setWindowExt(int cx, int cy) {
  Surface::setWindowExt(cx, cy);
  if (also_) also_->setWindowExt(cx, cy);
  recordMapping();
}

void RecordingSurface::setViewportOrg(int x, int y) {
  Surface::setViewportOrg(x, y);
  if (also_) also_->setViewportOrg(x, y);
  recordMapping();
}

void RecordingSurface::setViewportExt(int cx, int cy) {
  Surface::setViewportExt(cx, cy);
  if (also_) also_->setViewportExt(cx, cy);
  recordMapping();
}

// The capabilities come from the forwarded surface when there is one, so measuring and mapping
// match the device the drawing lands on.
DeviceCaps RecordingSurface::caps() const { return also_ ? also_->caps() : Surface::caps(); }

void RecordingSurface::setFont(const LogFont& font) {
  Surface::setFont(font);
  if (Recorded* r = add(Recorded::Kind::Font)) r->font = font;
  if (also_) also_->setFont(font);
}

void RecordingSurface::setTextColor(const QColor& colour) {
  Surface::setTextColor(colour);
  if (Recorded* r = add(Recorded::Kind::TextColour)) r->colour = colour;
  if (also_) also_->setTextColor(colour);
}

// The alignment has no record of its own: each Text record carries the alignment in force when it
// was drawn, and replay sets it back before the text.
int RecordingSurface::setTextAlign(int flags) {
  const int previous = Surface::setTextAlign(flags);
  if (also_) also_->setTextAlign(flags);
  return previous;
}

void RecordingSurface::setPen(const Pen& pen) {
  Surface::setPen(pen);
  if (Recorded* r = add(Recorded::Kind::Pen)) {
    r->pen = pen;
    r->colour = pen.colour;
  }
  if (also_) also_->setPen(pen);
}

void RecordingSurface::setBrush(const Brush& brush) {
  Surface::setBrush(brush);
  if (Recorded* r = add(Recorded::Kind::Brush)) {
    r->brush = brush;
    r->colour = brush.colour;
  }
  if (also_) also_->setBrush(brush);
}

void RecordingSurface::textOut(int x, int y, const QString& text) {
  if (Recorded* r = add(Recorded::Kind::Text)) {
    r->text = text;
    r->point = QPoint(x, y);
    // The font, colour and alignment are taken with the text, so that replayDrawing can draw it
    // without the state records before it.
    r->font = font();
    r->colour = textColor();
    r->align = textAlign();
  }
  if (also_) also_->textOut(x, y, text);
}

QSize RecordingSurface::textExtent(const QString& text) {
  if (also_) return also_->textExtent(text);
  const QFont font = toQFont(deviceFont());
  const QFontMetrics metrics(font, measuringDevice_);
  QSize device(textAdvance(metrics, font, measuringDevice_, text), metrics.height());
  // The text is measured in device pixels and divided back by the mapping's scale: 120 by 20
  // pixels at scaleX 2 and scaleY -2 give 60 by 10. The sign is dropped, so a y-up mapping still
  // gives a positive size.
  const double sx = std::abs(mapping().scaleX()), sy = std::abs(mapping().scaleY());
  if (sx != 1.0 || sy != 1.0) {
    device = QSize(static_cast<int>(std::lround(device.width() / sx)),
                   static_cast<int>(std::lround(device.height() / sy)));
  }
  return device;
}

void RecordingSurface::moveTo(int x, int y) {
  Surface::moveTo(x, y);
  if (also_) also_->moveTo(x, y);
}

void RecordingSurface::lineTo(int x, int y) {
  if (Recorded* r = add(Recorded::Kind::Line)) {
    // The start is read before the moveTo below moves the current position to the end, so a chain
    // of lineTo calls records joined segments.
    r->from = currentPosition();
    r->point = QPoint(x, y);
    r->pen = pen();
    r->colour = pen().colour;
  }
  // Only this surface's own position moves here; the forwarded surface moves through its own
  // lineTo, and a forwarded moveTo would put its start at the end before the line is drawn.
  Surface::moveTo(x, y);
  if (also_) also_->lineTo(x, y);
}

void RecordingSurface::rectangle(int left, int top, int right, int bottom) {
  if (Recorded* r = add(Recorded::Kind::Rectangle)) {
    // The rectangle is stored normalised, with its corners in either order: (10, 50, 30, 20)
    // becomes x 10, y 20, 20 wide and 30 high.
    r->rect = QRect(std::min(left, right), std::min(top, bottom), std::abs(right - left), std::abs(bottom - top));
    r->pen = pen();
    r->brush = brush();
  }
  if (also_) also_->rectangle(left, top, right, bottom);
}

void RecordingSurface::drawImage(int x, int y, int width, int height, const QImage& image) {
  if (Recorded* r = add(Recorded::Kind::Image)) {
    r->rect = QRect(x, y, width, height);
    r->pictureSize = image.size();
    r->image = image;
  }
  if (also_) also_->drawImage(x, y, width, height, image);
}

// The page count rises before the StartPage record, so that record and every record up to the next
// startPage carry the new page; EndPage carries the page it closes.
void RecordingSurface::startPage() {
  ++page_;
  add(Recorded::Kind::StartPage);
  if (also_) also_->startPage();
}

void RecordingSurface::endPage() {
  add(Recorded::Kind::EndPage);
  if (also_) also_->endPage();
}

bool RecordingSurface::drawPicture(const PictureCall& call) {
  if (Recorded* r = add(Recorded::Kind::Picture)) {
    r->rect = call.destination;
    r->rop = call.rop;
    r->stretchMode = call.stretchMode;
    // The size is that of the whole picture: from the packed header when the call has no QImage,
    // otherwise the image's own size.
    r->pictureSize = call.image.isNull() ? QSize(call.picture.width, call.picture.height) : call.image.size();
    r->source = call.source;
    r->bitsPerPixel = call.picture.bitsPerPixel;
    // Pixels are kept only with keepPictures_, cut to the call's source rectangle when they must
    // be taken from the packed bits; without them a Picture record is skipped on replay.
    if (keepPictures_) {
      r->image = call.image.isNull() ? sourceImage(call.picture, call.source, false, false, call.identity) : call.image;
      r->mirrorX = call.mirrorSourceX;
      r->mirrorY = call.mirrorSourceY;
    }
  }
  // With no surface to forward to, the call counts as drawn.
  if (also_ == nullptr) return true;
  // The call's stretch mode is set on the forwarded surface first, since its own mode may differ.
  also_->setStretchBltMode(call.stretchMode);
  return forwardPicture(also_, call);
}

namespace {

// A surface that draws a kept picture again through the protected picture call.
struct PictureReplay : Surface {
  // Derives from Surface only to reach the protected forwardPicture. The kept image is already cut
  // to the recorded source, so the replayed source is the image's full extent, with the recorded
  // mirroring.
  static bool draw(Surface& to, const Recorded& r) {
    PictureCall call;
    call.destination = r.rect;
    call.source = QRect(QPoint(0, 0), r.image.size());
    call.mirrorSourceX = r.mirrorX;
    call.mirrorSourceY = r.mirrorY;
    call.image = r.image;
    call.rop = r.rop;
    call.stretchMode = r.stretchMode;
    to.setStretchBltMode(r.stretchMode);
    return forwardPicture(&to, call);
  }
};

// Issues one record again as the calls that made it: Text sets its alignment first, and Line moves
// to its start first. Page records draw nothing, so a replay never starts or ends pages on the
// target.
void replayOperation(const Recorded& r, Surface& to) {
  switch (r.kind) {
    case Recorded::Kind::Font: to.setFont(r.font); break;
    case Recorded::Kind::TextColour: to.setTextColor(r.colour); break;
    case Recorded::Kind::Text:
      to.setTextAlign(r.align);
      to.textOut(r.point.x(), r.point.y(), r.text);
      break;
    case Recorded::Kind::Pen: to.setPen(r.pen); break;
    case Recorded::Kind::Brush: to.setBrush(r.brush); break;
    case Recorded::Kind::Line:
      to.moveTo(r.from.x(), r.from.y());
      to.lineTo(r.point.x(), r.point.y());
      break;
    case Recorded::Kind::Rectangle:
      // The stored rectangle goes back with y + height as the top argument and y as the bottom: x
      // 10, y 20, 20 by 30 is replayed as rectangle(10, 50, 30, 20).
      to.rectangle(r.rect.x(), r.rect.y() + r.rect.height(), r.rect.x() + r.rect.width(), r.rect.y());
      break;
    case Recorded::Kind::Picture:
      if (!r.image.isNull()) PictureReplay::draw(to, r);
      break;
    case Recorded::Kind::Image:
      to.drawImage(r.rect.x(), r.rect.y(), r.rect.width(), r.rect.height(), r.image);
      break;
    case Recorded::Kind::Mapping:
      to.setMapMode(r.mapping.mode);
      to.setWindowOrg(r.mapping.windowOrg.x(), r.mapping.windowOrg.y());
      to.setViewportOrg(r.mapping.viewportOrg.x(), r.mapping.viewportOrg.y());
      to.setWindowExt(r.mapping.windowExt.width(), r.mapping.windowExt.height());
      to.setViewportExt(r.mapping.viewportExt.width(), r.mapping.viewportExt.height());
      break;
    case Recorded::Kind::StartPage:
    case Recorded::Kind::EndPage: break;
  }
}

}  // namespace

// Replays in record order, so each state record takes effect before the drawings that follow it.
void RecordingSurface::replay(const std::vector<Recorded>& records, Surface& to) {
  for (const Recorded& r : records) replayOperation(r, to);
}

// Replays only the records at the indices in `chosen`, which must be in range. Each text, line or
// rectangle first sets its own font, colour, pen or brush, because the state records before it may
// not be chosen. State and page records in `chosen` are skipped. Pictures, images and Mapping
// records fall to default and are replayed as they are.
void RecordingSurface::replayDrawing(const std::vector<Recorded>& records, const std::vector<std::size_t>& chosen,
                                     Surface& to) {
  for (const std::size_t i : chosen) {
    const Recorded& r = records[i];
    switch (r.kind) {
      case Recorded::Kind::Text:
        to.setFont(r.font);
        to.setTextColor(r.colour);
        break;
      case Recorded::Kind::Line: to.setPen(r.pen); break;
      case Recorded::Kind::Rectangle:
        to.setPen(r.pen);
        to.setBrush(r.brush);
        break;
      case Recorded::Kind::Font:
      case Recorded::Kind::TextColour:
      case Recorded::Kind::Pen:
      case Recorded::Kind::Brush:
      case Recorded::Kind::StartPage:
      case Recorded::Kind::EndPage: continue;
      default: break;
    }
    replayOperation(r, to);
  }
}

// True only for the kinds that put marks on the surface; state, mapping and page records give
// false.
bool RecordingSurface::draws(const Recorded& r) {
  switch (r.kind) {
    case Recorded::Kind::Text:
    case Recorded::Kind::Line:
    case Recorded::Kind::Rectangle:
    case Recorded::Kind::Picture:
    case Recorded::Kind::Image: return true;
    default: return false;
  }
}

// Compares only the fields that each kind records, so fields left unset never make two records
// differ. Two StartPage or two EndPage records are equal whatever their page numbers.
bool RecordingSurface::sameOperation(const Recorded& a, const Recorded& b) {
  if (a.kind != b.kind) return false;
  // The same pixels: the very same image, or equal ones.
  const auto sameImage = [](const QImage& x, const QImage& y) { return x.cacheKey() == y.cacheKey() || x == y; };
  switch (a.kind) {
    case Recorded::Kind::Font: return a.font == b.font;
    case Recorded::Kind::TextColour: return a.colour == b.colour;
    case Recorded::Kind::Text:
      return a.text == b.text && a.point == b.point && a.font == b.font && a.colour == b.colour && a.align == b.align;
    case Recorded::Kind::Pen: return a.pen == b.pen;
    case Recorded::Kind::Brush: return a.brush == b.brush;
    case Recorded::Kind::Line: return a.from == b.from && a.point == b.point && a.pen == b.pen;
    case Recorded::Kind::Rectangle: return a.rect == b.rect && a.pen == b.pen && a.brush == b.brush;
    case Recorded::Kind::Picture:
      return a.rect == b.rect && a.rop == b.rop && a.stretchMode == b.stretchMode && a.source == b.source &&
             a.pictureSize == b.pictureSize && a.bitsPerPixel == b.bitsPerPixel && a.mirrorX == b.mirrorX &&
             a.mirrorY == b.mirrorY && sameImage(a.image, b.image);
    case Recorded::Kind::Image: return a.rect == b.rect && sameImage(a.image, b.image);
    case Recorded::Kind::Mapping: return a.mapping == b.mapping;
    case Recorded::Kind::StartPage:
    case Recorded::Kind::EndPage: return true;
  }
  return false;
}

namespace {

QString alignName(int align) {
  // Centre and baseline are tested as whole masks, and before right and bottom, so a flag whose
  // bits include those of right or bottom is named for itself.
  QString along = (align & TA_CENTER) == TA_CENTER ? "centre" : (align & TA_RIGHT) ? "right" : "left";
  QString across = (align & TA_BASELINE) == TA_BASELINE ? "baseline" : (align & TA_BOTTOM) ? "bottom" : "top";
  return along + " " + across;
}

QString penStyleName(int style) {
  switch (style) {
    case PS_DASH: return " dash";
    case PS_DOT: return " dot";
    case PS_DASHDOT: return " dashdot";
    case PS_DASHDOTDOT: return " dashdotdot";
    case PS_NULL: return " null";
    default: return "";
  }
}

}  // namespace

// Gives one line per record, e.g. "rectangle 10,20 20x30". Left-top text leaves out its alignment,
// a picture's raster operation reads SRCAND or else SRCCOPY, and any mapping mode other than the
// two named reads "text".
QStringList RecordingSurface::lines() const {
  QStringList out;
  for (const Recorded& r : records_) {
    switch (r.kind) {
      case Recorded::Kind::Font:
        // Width, italic and underline appear only when set, e.g. "font Sans 12 weight 700
        // escapement 0 italic".
        out << QStringLiteral("font %1 %2 weight %3 escapement %4%5%6%7")
                   .arg(r.font.faceName).arg(r.font.height).arg(r.font.weight).arg(r.font.escapement)
                   .arg(r.font.width ? QStringLiteral(" width %1").arg(r.font.width) : QString())
                   .arg(r.font.italic ? " italic" : "").arg(r.font.underline ? " underline" : "");
        break;
      case Recorded::Kind::TextColour: out << QStringLiteral("text colour %1").arg(r.colour.name()); break;
      case Recorded::Kind::Text:
        out << QStringLiteral("text %1,%2 \"%3\"%4")
                   .arg(r.point.x()).arg(r.point.y()).arg(r.text)
                   .arg(r.align == (TA_LEFT | TA_TOP) ? QString() : " " + alignName(r.align));
        break;
      case Recorded::Kind::Pen:
        out << QStringLiteral("pen %1 %2%3").arg(r.pen.colour.name()).arg(r.pen.width).arg(penStyleName(r.pen.style));
        break;
      case Recorded::Kind::Brush:
        out << (r.brush.hollow ? QStringLiteral("brush hollow") : QStringLiteral("brush %1").arg(r.brush.colour.name()));
        break;
      case Recorded::Kind::Line:
        out << QStringLiteral("line %1,%2 %3,%4").arg(r.from.x()).arg(r.from.y()).arg(r.point.x()).arg(r.point.y());
        break;
      case Recorded::Kind::Rectangle:
        out << QStringLiteral("rectangle %1,%2 %3x%4").arg(r.rect.x()).arg(r.rect.y()).arg(r.rect.width()).arg(r.rect.height());
        break;
      case Recorded::Kind::Picture:
        out << QStringLiteral("picture %1,%2 %3x%4 %5 from %6x%7")
                   .arg(r.rect.x()).arg(r.rect.y()).arg(r.rect.width()).arg(r.rect.height())
                   .arg(r.rop == SRCAND ? "SRCAND" : "SRCCOPY")
                   .arg(r.pictureSize.width()).arg(r.pictureSize.height());
        break;
      case Recorded::Kind::Image:
        out << QStringLiteral("image %1,%2 %3x%4 from %5x%6")
                   .arg(r.rect.x()).arg(r.rect.y()).arg(r.rect.width()).arg(r.rect.height())
                   .arg(r.pictureSize.width()).arg(r.pictureSize.height());
        break;
      case Recorded::Kind::Mapping:
        out << QStringLiteral("mapping %1 window %2x%3 viewport %4x%5")
                   .arg(r.mapping.mode == MM_ANISOTROPIC ? "anisotropic" : r.mapping.mode == MM_ISOTROPIC ? "isotropic" : "text")
                   .arg(r.mapping.windowExt.width()).arg(r.mapping.windowExt.height())
                   .arg(r.mapping.viewportExt.width()).arg(r.mapping.viewportExt.height());
        break;
      case Recorded::Kind::StartPage: out << QStringLiteral("start page %1").arg(r.page); break;
      case Recorded::Kind::EndPage: out << QStringLiteral("end page %1").arg(r.page); break;
    }
  }
  return out;
}

}  // namespace platform::gdi
