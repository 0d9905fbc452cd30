// admitron_mkpictures -o <folder>: draws the pictures the sample compositions name and writes
// them there as 24-bit BMP files: "raffle.bmp" (a prize parcel), "stage.bmp" (a curtained
// stage) and "paper.bmp" (a light ticket ground with a border, the theater sample's background).
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <string>

namespace {

QImage raffle() {
  QImage img(230, 150, QImage::Format_RGB888);
  img.fill(QColor(255, 255, 255));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Confetti.
  const QColor colours[] = {QColor(230, 60, 60), QColor(40, 150, 220), QColor(250, 190, 30), QColor(60, 170, 80)};
  for (int i = 0; i < 40; ++i) {
    p.setPen(Qt::NoPen);
    p.setBrush(colours[i % 4]);
    // Multiplying by 53 and 37 and taking remainders scatters the dots the same way on every run.
    // For example, i = 5 gives x 265 % 230 = 35 and y 185 % 60 + 4 = 9. The modulo 60 keeps the
    // confetti in the band above the parcel.
    p.drawEllipse(QPointF((i * 53) % 230, (i * 37) % 60 + 4), 3, 3);
  }
  // The parcel with its ribbon and bow.
  p.setPen(QPen(QColor(120, 20, 20), 2));
  p.setBrush(QColor(200, 30, 40));
  // The body spans x 60 to 170. The lid at 52 to 178 overhangs it by 8 on each side. Both are
  // centred on x 115, where the ribbon and bow sit.
  p.drawRect(QRectF(60, 70, 110, 72));
  p.setBrush(QColor(220, 50, 60));
  p.drawRect(QRectF(52, 56, 126, 18));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(250, 200, 40));
  // The ribbon runs from the top of the lid (y 56) to the bottom of the body (70 + 72 = 142) and
  // covers both.
  p.drawRect(QRectF(108, 56, 14, 86));
  QPainterPath bow;
  bow.moveTo(115, 56);
  // Each loop starts and ends at the ribbon's top centre (115, 56), one bulging left and the
  // mirror one bulging right.
  bow.cubicTo(80, 20, 70, 60, 115, 56);
  bow.moveTo(115, 56);
  bow.cubicTo(150, 20, 160, 60, 115, 56);
  p.setPen(QPen(QColor(200, 150, 20), 2));
  p.drawPath(bow);
  return img;
}

QImage stage() {
  QImage img(230, 200, QImage::Format_RGB888);
  img.fill(QColor(30, 20, 40));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Spotlight and floor.
  QRadialGradient light(QPointF(115, 150), 90);
  light.setColorAt(0, QColor(255, 240, 180));
  light.setColorAt(1, QColor(30, 20, 40));
  p.setPen(Qt::NoPen);
  // The gradient fills the whole picture and fades to the background colour, so the corners match
  // the ground.
  p.setBrush(light);
  p.drawRect(QRectF(0, 0, 230, 200));
  p.setBrush(QColor(110, 70, 40));
  // The floor band covers the bottom 30 rows, below the glow's centre at y 150.
  p.drawRect(QRectF(0, 170, 230, 30));
  // Curtains.
  for (int side = 0; side < 2; ++side) {
    QPainterPath curtain;
    // The left curtain hangs from x 0 towards x 70. The right one mirrors it from x 230 towards
    // 160 (230 - 70), and the signed offsets below flip with the side.
    const double x0 = side == 0 ? 0 : 230, x1 = side == 0 ? 70 : 160;
    curtain.moveTo(x0, 0);
    curtain.lineTo(x1 + (side == 0 ? 10 : -10), 0);
    curtain.cubicTo(x1, 80, x1 + (side == 0 ? -30 : 30), 140, x0 + (side == 0 ? 20 : -20), 185);
    curtain.lineTo(x0, 185);
    curtain.closeSubpath();
    p.setBrush(QColor(170, 20, 30));
    p.setPen(QPen(QColor(110, 10, 20), 2));
    p.drawPath(curtain);
  }
  p.setBrush(QColor(150, 15, 25));
  // The valance is drawn last, so it covers the tops of both curtains.
  p.drawRect(QRectF(0, 0, 230, 22));
  return img;
}

QImage paper() {
  QImage img(870, 432, QImage::Format_RGB888);
  img.fill(QColor(255, 253, 240));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(200, 170, 110), 3));
  // An inset of 8 on each side gives 870 - 16 = 854 by 432 - 16 = 416. The thin inner frame is
  // inset by 16 in the same way.
  p.drawRect(QRectF(8, 8, 854, 416));
  p.setPen(QPen(QColor(220, 195, 140), 1));
  p.drawRect(QRectF(16, 16, 838, 400));
  // Corner flourishes.
  for (const QPointF c : {QPointF(16, 16), QPointF(854, 16), QPointF(16, 416), QPointF(854, 416)}) {
    p.setPen(QPen(QColor(200, 170, 110), 2));
    p.drawEllipse(c, 10, 10);
  }
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "-o") {
    std::fprintf(stderr, "usage: admitron_mkpictures -o <folder>\n");
    return 2;
  }
  const std::string folder = argv[2];
  // All three pictures are drawn before any file is written.
  const std::pair<const char*, QImage> pictures[] = {{"raffle.bmp", raffle()}, {"stage.bmp", stage()}, {"paper.bmp", paper()}};
  for (const auto& [name, image] : pictures)
    if (!image.save(QString::fromStdString(folder + "/" + name), "BMP")) {
      std::fprintf(stderr, "admitron_mkpictures: cannot write %s\n", name);
      return 1;
    }
  return 0;
}
