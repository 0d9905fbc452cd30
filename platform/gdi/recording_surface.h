#pragma once
// The recording backend: logs every drawing operation so tests can assert on what was drawn,
// and can pass each operation on to another surface to draw it as well.

#include <QStringList>
#include <vector>

#include "platform/gdi/surface.h"

namespace platform::gdi {

struct Recorded {
  enum class Kind { Font, TextColour, Text, Pen, Brush, Line, Rectangle, Picture, StartPage, EndPage };
  Kind kind;
  QString text;              // Text
  QPoint point;              // Text: reference point; Line: end point
  QPoint from;               // Line: start point
  QRect rect;                // Rectangle, Picture: logical destination (x, y, width, height)
  LogFont font;              // Font; for Text the font in force
  QColor colour;             // TextColour, Pen, Brush; for Text the colour in force
  Pen pen;
  Brush brush;
  std::uint32_t rop = 0;     // Picture
  int stretchMode = 0;       // Picture
  QSize pictureSize;         // Picture: the source picture's width and height
  QRect source;              // Picture: source rectangle
  int bitsPerPixel = 0;      // Picture
  int page = 0;              // page number the operation fell on (1-based; 0 before any page)
};

class RecordingSurface : public Surface {
 public:
  // `also`, when given, draws every operation too (and answers textExtent()).
  explicit RecordingSurface(Surface* also = nullptr);

  const std::vector<Recorded>& records() const { return records_; }
  std::vector<Recorded> recordsOf(Recorded::Kind kind) const;
  // One readable line per operation, for messages and simple checks.
  QStringList lines() const;
  void clear() { records_.clear(); }

  void setFont(const LogFont& font) override;
  void setTextColor(const QColor& colour) override;
  void textOut(int x, int y, const QString& text) override;
  QSize textExtent(const QString& text) override;
  void setPen(const Pen& pen) override;
  void setBrush(const Brush& brush) override;
  void moveTo(int x, int y) override;
  void lineTo(int x, int y) override;
  void rectangle(int left, int top, int right, int bottom) override;
  void startPage() override;
  void endPage() override;

 protected:
  bool drawPicture(const PictureCall& call) override;

 private:
  Recorded& add(Recorded::Kind kind);

  Surface* also_;
  std::vector<Recorded> records_;
  LogFont font_;
  QColor textColour_ = Qt::black;
  QPoint current_;
  int page_ = 0;
};

}  // namespace platform::gdi
