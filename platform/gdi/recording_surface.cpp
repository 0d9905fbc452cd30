#include "platform/gdi/recording_surface.h"

#include <QFont>
#include <QFontMetrics>

#include "platform/gdi/painter_surface.h"

namespace platform::gdi {

RecordingSurface::RecordingSurface(Surface* also) : also_(also) {}

Recorded& RecordingSurface::add(Recorded::Kind kind) {
  Recorded r{};
  r.kind = kind;
  r.page = page_;
  records_.push_back(r);
  return records_.back();
}

std::vector<Recorded> RecordingSurface::recordsOf(Recorded::Kind kind) const {
  std::vector<Recorded> out;
  for (const Recorded& r : records_) {
    if (r.kind == kind) out.push_back(r);
  }
  return out;
}

void RecordingSurface::setFont(const LogFont& font) {
  font_ = font;
  add(Recorded::Kind::Font).font = font;
  if (also_) also_->setFont(font);
}

void RecordingSurface::setTextColor(const QColor& colour) {
  textColour_ = colour;
  add(Recorded::Kind::TextColour).colour = colour;
  if (also_) also_->setTextColor(colour);
}

void RecordingSurface::textOut(int x, int y, const QString& text) {
  Recorded& r = add(Recorded::Kind::Text);
  r.text = text;
  r.point = QPoint(x, y);
  r.font = font_;
  r.colour = textColour_;
  if (also_) also_->textOut(x, y, text);
}

QSize RecordingSurface::textExtent(const QString& text) {
  if (also_) return also_->textExtent(text);
  const QFontMetrics metrics(toQFont(font_));
  return QSize(metrics.horizontalAdvance(text), metrics.height());
}

void RecordingSurface::setPen(const Pen& pen) {
  Recorded& r = add(Recorded::Kind::Pen);
  r.pen = pen;
  r.colour = pen.colour;
  if (also_) also_->setPen(pen);
}

void RecordingSurface::setBrush(const Brush& brush) {
  Recorded& r = add(Recorded::Kind::Brush);
  r.brush = brush;
  r.colour = brush.colour;
  if (also_) also_->setBrush(brush);
}

void RecordingSurface::moveTo(int x, int y) {
  current_ = QPoint(x, y);
  if (also_) also_->moveTo(x, y);
}

void RecordingSurface::lineTo(int x, int y) {
  Recorded& r = add(Recorded::Kind::Line);
  r.from = current_;
  r.point = QPoint(x, y);
  current_ = r.point;
  if (also_) also_->lineTo(x, y);
}

void RecordingSurface::rectangle(int left, int top, int right, int bottom) {
  add(Recorded::Kind::Rectangle).rect = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
  if (also_) also_->rectangle(left, top, right, bottom);
}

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
  Recorded& r = add(Recorded::Kind::Picture);
  r.rect = call.destination;
  r.rop = call.rop;
  r.stretchMode = call.stretchMode;
  r.pictureSize = QSize(call.picture.width, call.picture.height);
  r.source = call.source;
  r.bitsPerPixel = call.picture.bitsPerPixel;
  if (also_ == nullptr) return true;
  also_->setStretchBltMode(call.stretchMode);
  return forwardPicture(also_, call);
}

QStringList RecordingSurface::lines() const {
  QStringList out;
  for (const Recorded& r : records_) {
    switch (r.kind) {
      case Recorded::Kind::Font:
        out << QStringLiteral("font %1 %2 weight %3 escapement %4%5%6")
                   .arg(r.font.faceName).arg(r.font.height).arg(r.font.weight).arg(r.font.escapement)
                   .arg(r.font.italic ? " italic" : "").arg(r.font.underline ? " underline" : "");
        break;
      case Recorded::Kind::TextColour: out << QStringLiteral("text colour %1").arg(r.colour.name()); break;
      case Recorded::Kind::Text:
        out << QStringLiteral("text %1,%2 \"%3\"").arg(r.point.x()).arg(r.point.y()).arg(r.text);
        break;
      case Recorded::Kind::Pen: out << QStringLiteral("pen %1 %2").arg(r.pen.colour.name()).arg(r.pen.width); break;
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
      case Recorded::Kind::StartPage: out << QStringLiteral("start page %1").arg(r.page); break;
      case Recorded::Kind::EndPage: out << QStringLiteral("end page %1").arg(r.page); break;
    }
  }
  return out;
}

}  // namespace platform::gdi
