#pragma once
// The Qt backend of the drawing surface: a QPainter on a widget, an image or a printer.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <memory>

#include "platform/gdi/surface.h"

namespace platform::gdi {

// The Qt font for a logical font (face, size, weight, italic, underline, strike-out).
QFont toQFont(const LogFont& font);

class PainterSurface : public Surface {
 public:
  // The painter stays the caller's and must outlive the surface.
  explicit PainterSurface(QPainter* painter);

  QPainter* painter() const { return painter_; }

  void setFont(const LogFont& font) override;
  void setTextColor(const QColor& colour) override;
  void textOut(int x, int y, const QString& text) override;
  QSize textExtent(const QString& text) override;
  void setPen(const Pen& pen) override;
  void setBrush(const Brush& brush) override;
  void moveTo(int x, int y) override;
  void lineTo(int x, int y) override;
  void rectangle(int left, int top, int right, int bottom) override;

 protected:
  PainterSurface() = default;
  void setPainter(QPainter* painter) { painter_ = painter; }
  bool drawPicture(const PictureCall& call) override;

 private:
  QPainter* painter_ = nullptr;
  LogFont font_;
  QColor textColour_ = Qt::black;
  Pen pen_;
  Brush brush_;
  QPointF current_;
};

// A surface over an image of its own: what a ticket position is composed on before it goes to a
// printer or a PDF file, since those cannot combine a picture with what lies beneath by AND.
class ImageSurface : public PainterSurface {
 public:
  explicit ImageSurface(const QSize& size, const QColor& fill = Qt::white);
  ~ImageSurface() override;

  // The image as drawn so far.
  const QImage& image();

 private:
  QImage image_;
  std::unique_ptr<QPainter> ownPainter_;
};

}  // namespace platform::gdi
