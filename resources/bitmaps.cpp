/*
 * Draws the program's images at run time with QPainter: a splash screen, ticket-sheet previews, a
 * tool strip, toolbar and alignment glyphs, and program icons. bitmap and icon match a resource
 * name without regard to case and return a null QImage for any other name. toolbarImage does the
 * same by number, and stripImage cuts one 16-pixel cell out of a strip. Each preview is drawn from
 * a SheetLayout that gives the stock in inches, scaled onto a letter sheet framed by dimension
 * marks.
 */
#include "resources/bitmaps.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>

#include <algorithm>
#include <cmath>

namespace resources {
namespace {

const QColor kTint(198, 222, 255);
const QColor kInk(30, 30, 30);

// The view may not be null-terminated, so its size is passed explicitly, and the comparison
// ignores case.
bool named(std::string_view a, const char* b) {
  return QString::fromUtf8(a.data(), qsizetype(a.size())).compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// RGB888 has no alpha channel, so every image made here is opaque in its fill colour.
QImage blank(int w, int h, QColor fill = Qt::white) {
  QImage img(w, h, QImage::Format_RGB888);
  img.fill(fill);
  return img;
}

// Draws a filled triangle at tip, 5 px long and 5 px wide at its base, pointing along dir; a zero
// dir draws nothing.
void arrowHead(QPainter& p, QPointF tip, QPointF dir) {
  const double len = std::hypot(dir.x(), dir.y());
  if (len == 0) return;
  const QPointF u(dir.x() / len, dir.y() / len);
  const QPointF n(-u.y(), u.x());
  QPolygonF head;
  head << tip << tip - u * 5 + n * 2.5 << tip - u * 5 - n * 2.5;
  p.setBrush(kInk);
  p.drawPolygon(head);
  p.setBrush(Qt::NoBrush);
}

// A dimension mark from a to b with a centred label; vertical marks read upwards.
void dimension(QPainter& p, QPointF a, QPointF b, const QString& label) {
  p.setPen(QPen(kInk, 1));
  p.drawLine(a, b);
  // Each head points away from the other end, so both arrows point outward.
  arrowHead(p, a, a - b);
  arrowHead(p, b, b - a);
  QFont f(QStringLiteral("Liberation Sans"));
  f.setPixelSize(10);
  p.setFont(f);
  const QPointF mid = (a + b) / 2;
  // A mark counts as vertical when its ends differ by less than half a pixel across.
  const bool vertical = std::abs(a.x() - b.x()) < 0.5;
  p.save();
  p.translate(mid);
  // A rotation of -90 degrees makes the label read from bottom to top.
  if (vertical) p.rotate(-90);
  const QRectF box(-24, -7, 48, 14);
  // The white patch, 36 by 12 px after the inset, hides the line behind the label.
  p.fillRect(box.adjusted(6, 1, -6, -1), Qt::white);
  p.drawText(box, Qt::AlignCenter, label);
  p.restore();
}

// The stock of the format a preview stands for, as its format record gives it: the sheet as it
// lies in the format's orientation, the tickets across and down and their size, and the stubs.
struct SheetLayout {
  bool landscape;    // 11 x 8 1/2 in, else 8 1/2 x 11 in
  int columns;
  int rows;
  double ticketWidth;   // inches
  double ticketHeight;  // inches
  double leftStub;   // stub depth at the ticket's left end in inches, 0 for none
  double rightStub;  // stub at the right end
  bool numberGrid;   // auction cards: a five-by-five grid of number boxes
};

QImage sheetPreview(const SheetLayout& s) {
  // The margins left of and above the sheet (30 and 22 px) leave room for the dimension marks at x
  // 14 and y 10.
  const int w = s.landscape ? 244 : 197;
  const int h = s.landscape ? 188 : 240;
  QImage img = blank(w, h);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);

  // Letter paper keeps its 8 1/2 : 11 proportions; the tickets stand centred on it, to scale.
  const QRectF sheet = s.landscape ? QRectF(30, 22, 206, 159) : QRectF(30, 22, 160, 207);
  // Pixels per inch come out at 206/11, about 18.7, in landscape and 160/8.5, about 18.8, in
  // portrait, so the two orientations share nearly one scale.
  const double inch = sheet.width() / (s.landscape ? 11.0 : 8.5);
  p.setPen(QPen(kInk, 1));
  p.drawRect(sheet);

  const double tw = s.ticketWidth * inch;
  const double th = s.ticketHeight * inch;
  // The block is centred on the sheet. For portrait with one 8.5 in column, tw is 160 px, so
  // first.x is the sheet centre 110 minus 80, which is 30.
  const QPointF first(sheet.center().x() - tw * s.columns / 2, sheet.center().y() - th * s.rows / 2);
  // Only the first ticket is tinted, inset by one pixel so the dashed cuts over it stay visible.
  p.fillRect(QRectF(first.x() + 1, first.y() + 1, tw - 1, th - 1), kTint);

  // The cuts: the edge of the tickets' block and the lines between tickets, each drawn once.
  p.setPen(QPen(kInk, 1, Qt::DashLine));
  const QRectF block(first, QSizeF(tw * s.columns, th * s.rows));
  p.drawRect(block);
  for (int c = 1; c < s.columns; ++c)
    p.drawLine(QPointF(block.left() + c * tw, block.top()), QPointF(block.left() + c * tw, block.bottom()));
  for (int r = 1; r < s.rows; ++r)
    p.drawLine(QPointF(block.left(), block.top() + r * th), QPointF(block.right(), block.top() + r * th));
  for (int c = 0; c < s.columns; ++c)
    for (int r = 0; r < s.rows; ++r) {
      const QRectF ticket(first.x() + c * tw, first.y() + r * th, tw, th);
      // Each stub line sits the stub's depth inside the ticket's left or right edge; a depth of 0
      // draws no line.
      if (s.leftStub > 0) {
        const double x = ticket.left() + s.leftStub * inch;
        p.drawLine(QPointF(x, ticket.top()), QPointF(x, ticket.bottom()));
      }
      if (s.rightStub > 0) {
        const double x = ticket.right() - s.rightStub * inch;
        p.drawLine(QPointF(x, ticket.top()), QPointF(x, ticket.bottom()));
      }
    }

  if (s.numberGrid) {
    p.setPen(QPen(kInk, 1));
    const double stub = s.leftStub * inch;
    for (int c = 0; c < s.columns; ++c)
      for (int r = 0; r < s.rows; ++r) {
        const double x0 = first.x() + c * tw + stub;
        const double y0 = first.y() + r * th;
        // The grid takes 55% of the smaller of the height and the width right of the stub, in five
        // equal cells. The auction preview gives about 84 px by 159 px, so avail is about 46 px
        // and each cell about 9 px.
        const double avail = std::min(tw - stub, th) * 0.55;
        const double cell = avail / 5;
        const double gx = x0 + (tw - stub - avail) / 2;
        // The grid is centred across the space right of the stub and ends 10 px above the ticket's
        // bottom edge.
        const double gy = y0 + th - avail - 10;
        for (int i = 0; i < 5; ++i)
          for (int j = 0; j < 5; ++j) p.drawRect(QRectF(gx + i * cell, gy + j * cell, cell, cell));
      }
  }

  // The width label follows the orientation, and so does the height label below it.
  dimension(p, QPointF(sheet.left(), 10), QPointF(sheet.right(), 10),
            s.landscape ? QStringLiteral("11 in") : QStringLiteral("8 1/2 in"));
  dimension(p, QPointF(14, sheet.top()), QPointF(14, sheet.bottom()),
            s.landscape ? QStringLiteral("8 1/2 in") : QStringLiteral("11 in"));
  return img;
}

QImage splash() {
  QImage img = blank(226, 345);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 345);
  g.setColorAt(0, QColor(24, 58, 120));
  g.setColorAt(1, QColor(70, 130, 200));
  p.fillRect(img.rect(), g);

  // A ticket with its stub, tilted a little.
  p.save();
  // The ticket is drawn around the origin after moving it to the image's centre column and turning
  // it 8 degrees counter-clockwise.
  p.translate(113, 150);
  p.rotate(-8);
  const QRectF ticket(-85, -45, 170, 90);
  p.setBrush(QColor(255, 244, 200));
  p.setPen(QPen(QColor(120, 80, 20), 2));
  p.drawRoundedRect(ticket, 6, 6);
  p.setPen(QPen(QColor(120, 80, 20), 1.5, Qt::DashLine));
  // The dashed line at x -40 marks the 45-wide stub, the same split the two text rectangles use.
  p.drawLine(QPointF(-40, -45), QPointF(-40, 45));
  QFont nf(QStringLiteral("Liberation Sans"));
  nf.setPixelSize(14);
  nf.setBold(true);
  p.setFont(nf);
  p.setPen(QColor(120, 80, 20));
  p.drawText(QRectF(-85, -45, 45, 90), Qt::AlignCenter, QStringLiteral("No.\n001"));
  nf.setPixelSize(18);
  p.drawText(QRectF(-40, -45, 125, 90), Qt::AlignCenter, QStringLiteral("ADMIT\nONE"));
  p.restore();

  QFont title(QStringLiteral("Liberation Sans"));
  title.setPixelSize(34);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRectF(0, 28, 226, 44), Qt::AlignCenter, QStringLiteral("Admitron"));
  QFont sub(QStringLiteral("Liberation Sans"));
  sub.setPixelSize(14);
  p.setFont(sub);
  p.drawText(QRectF(0, 236, 226, 22), Qt::AlignCenter, QStringLiteral("Ticket Printing Software"));
  sub.setPixelSize(12);
  p.setFont(sub);
  p.drawText(QRectF(0, 262, 226, 20), Qt::AlignCenter, QStringLiteral("Version 1.09.0007"));
  p.drawText(QRectF(0, 300, 226, 20), Qt::AlignCenter, QStringLiteral("Loading..."));
  return img;
}

QFont glyphFont(int px, bool bold = true) {
  QFont f(QStringLiteral("Liberation Sans"));
  f.setPixelSize(px);
  f.setBold(bold);
  return f;
}

void drawLetter(QPainter& p, QRect box, const QString& text) {
  p.setFont(glyphFont(13));
  p.setPen(kInk);
  p.drawText(box, Qt::AlignCenter, text);
}

void drawArrowPointer(QPainter& p, QPoint o) {
  QPolygon arrow;
  arrow << o + QPoint(4, 1) << o + QPoint(4, 13) << o + QPoint(7, 10) << o + QPoint(9, 15)
        << o + QPoint(11, 14) << o + QPoint(9, 9) << o + QPoint(13, 9);
  p.setBrush(Qt::white);
  p.setPen(kInk);
  p.drawPolygon(arrow);
  p.setBrush(Qt::NoBrush);
}

void drawMagnifier(QPainter& p, QPoint o) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kInk, 1.5));
  p.drawEllipse(QRectF(o.x() + 2, o.y() + 2, 8, 8));
  p.setPen(QPen(kInk, 2.5));
  p.drawLine(QPointF(o.x() + 9, o.y() + 9), QPointF(o.x() + 14, o.y() + 14));
  p.setRenderHint(QPainter::Antialiasing, false);
}

QImage toolStrip() {
  // A 256-colour strip: drawn in RGB, then reduced.
  QImage rgb = blank(398, 16, QColor(192, 192, 192));
  QPainter p(&rgb);
  // Cells are counted from 1, each 16 px wide, so cell 1 covers x 0 to 15.
  auto cell = [](int index) { return QRect((index - 1) * 16, 0, 16, 16); };
  drawLetter(p, cell(1), QStringLiteral("F"));
  drawLetter(p, cell(2), QStringLiteral("A"));
  drawLetter(p, cell(3), QStringLiteral("T"));
  drawArrowPointer(p, cell(4).topLeft());
  drawMagnifier(p, cell(5).topLeft());
  drawLetter(p, cell(6), QStringLiteral("N"));
  drawLetter(p, cell(7), QStringLiteral("D"));
  drawLetter(p, cell(8), QStringLiteral("B"));
  p.end();
  // Threshold dithering maps each pixel to a palette colour without dither patterns, so the flat
  // grey and the ink stay flat.
  return rgb.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
}

QImage alignment(int which) {
  QImage img = blank(16, 16, QColor(192, 192, 192));
  QPainter p(&img);
  p.setPen(kInk);
  const int lengths[] = {12, 8, 12, 6, 10};
  for (int i = 0; i < 5; ++i) {
    const int len = lengths[i];
    int x0 = 2;
    // Type 22 centres each line within 12 px and type 23 ends it at x 13: a line of length 8
    // starts at x 2, 4 or 6 for types 21, 22 and 23.
    if (which == 22) x0 = 2 + (12 - len) / 2;
    if (which == 23) x0 = 14 - len;
    // Five lines two pixels apart, at y 3, 5, 7, 9 and 11.
    p.drawLine(x0, 3 + i * 2, x0 + len - 1, 3 + i * 2);
  }
  return img;
}

QImage programIcon(int size) {
  QImage img(size, size, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The icon is drawn on a 32-unit grid and scaled, so a 48 px icon uses a factor of 1.5.
  const double s = size / 32.0;
  p.scale(s, s);
  p.setBrush(QColor(255, 236, 160));
  p.setPen(QPen(QColor(150, 90, 10), 1.5));
  p.drawRoundedRect(QRectF(2, 7, 28, 18), 2, 2);
  p.setPen(QPen(QColor(150, 90, 10), 1, Qt::DashLine));
  p.drawLine(QPointF(10, 7), QPointF(10, 25));
  p.setPen(QColor(24, 58, 120));
  QFont f = glyphFont(11);
  p.setFont(f);
  p.drawText(QRectF(10, 7, 20, 18), Qt::AlignCenter, QStringLiteral("A"));
  return img;
}

}  // namespace

QImage bitmap(std::string_view name) {
  if (named(name, "SPLASH_BMP")) return splash();
  // Each preview shows the format its Selection item opens.
  if (named(name, "ID_3UP")) return sheetPreview({false, 1, 3, 8.5, 3.667, 2.5, 0, false});      // T301
  if (named(name, "ID_5UP")) return sheetPreview({false, 1, 5, 6, 2, 2, 0, false});               // T501
  if (named(name, "ID_6UP")) return sheetPreview({true, 2, 3, 5.5, 2.833, 1.5, 0, false});        // T601
  if (named(name, "ID_6UPD")) return sheetPreview({true, 2, 3, 5.5, 2.833, 1.25, 1.25, false});   // T661
  if (named(name, "ID_8UP")) return sheetPreview({false, 2, 4, 4.25, 2.75, 0, 0, false});         // T801
  if (named(name, "ID_10UP")) return sheetPreview({false, 2, 5, 4.25, 2.2, 1.25, 0, false});      // T101
  if (named(name, "ID_A01")) return sheetPreview({true, 2, 1, 5.5, 8.5, 1.0, 0, true});           // AU01
  if (named(name, "IDT_CPBITMAP")) return toolStrip();
  return {};
}

QImage icon(std::string_view name) {
  if (named(name, "101")) return programIcon(32);
  // The 48 px logo is converted to 8-bit indexed form, while "101" keeps the ARGB image.
  if (named(name, "AM_LOGO")) return programIcon(48).convertToFormat(QImage::Format_Indexed8);
  return {};
}

QImage toolbarImage(int id) {
  QImage img = blank(16, 16, QColor(192, 192, 192));
  QPainter p(&img);
  p.setPen(kInk);
  switch (id) {
    case 2:  // open: a folder
      p.setBrush(QColor(240, 200, 80));
      p.drawRect(1, 5, 13, 9);
      p.drawRect(1, 3, 5, 2);
      break;
    case 4:  // save: a diskette
      p.setBrush(QColor(40, 60, 140));
      p.drawRect(1, 1, 13, 13);
      p.fillRect(4, 2, 8, 5, Qt::white);
      p.fillRect(5, 10, 6, 4, QColor(192, 192, 192));
      break;
    case 5:  // print: a printer with a sheet
      p.fillRect(4, 1, 8, 5, Qt::white);
      p.drawRect(4, 1, 8, 5);
      p.setBrush(QColor(160, 160, 160));
      p.drawRect(1, 6, 14, 6);
      p.fillRect(4, 12, 8, 3, Qt::white);
      p.drawRect(4, 12, 8, 3);
      break;
    case 21:
    case 22:
    case 23:
      // The painter on this image is ended and the image is thrown away; alignment draws on a
      // fresh one.
      p.end();
      return alignment(id);
    case 120:  // help: a question mark
      p.setFont(glyphFont(14));
      p.setPen(QColor(24, 58, 160));
      p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
      break;
    // Any id not handled above gives a null image.
    default:
      return {};
  }
  return img;
}

QImage stripImage(const QImage& strip, int index) {
  // Out-of-range indices give a null image: on the 398 px strip, indices 1 to 24 pass and 25 would
  // need 400 px.
  if (index < 1 || index * 16 > strip.width()) return {};
  return strip.copy((index - 1) * 16, 0, 16, 16);
}

}  // namespace resources
