// Decoding a 2400 x 1600 picture and drawing it stretched into a 600 x 400 box, through the
// picture library and, side by side, through Qt's own image reader where Qt has the format. And
// the memory a large picture takes when it is placed in a small box of the designer.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/support/peak_memory.h"
#include "platform/gdi/painter_surface.h"
#include "platform/gdi/picture_cache.h"
#include "platform/gdi/picture_draw.h"
#include "platform/imaging/vistrel.h"
#include "platform/runtime/heap.h"
#include "tests/platform/imaging/picture_fixtures.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 2400, kHeight = 1600;
const QRect kBox(0, 0, 600, 400);

// A picture with smooth areas, edges and text, like a scanned ticket background.
QImage makePicture() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient sky(0, 0, kWidth, kHeight);
  sky.setColorAt(0, QColor(20, 60, 160));
  sky.setColorAt(1, QColor(250, 200, 120));
  p.fillRect(image.rect(), sky);
  for (int i = 0; i < 40; ++i) {
    QRadialGradient g(QPointF((i * 977) % kWidth, (i * 613) % kHeight), 80 + (i * 37) % 200);
    g.setColorAt(0, QColor::fromHsv((i * 29) % 360, 200, 240));
    g.setColorAt(1, Qt::transparent);
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawEllipse(g.center(), g.radius(), g.radius());
  }
  p.setPen(QPen(Qt::black, 6));
  for (int x = 0; x < kWidth; x += 150) p.drawLine(x, 0, kWidth - x, kHeight);
  QFont f;
  f.setPixelSize(120);
  p.setFont(f);
  p.drawText(QRect(0, 0, kWidth, kHeight), Qt::AlignCenter, "ADMIT ONE");
  return image;
}

struct Files {
  fs::path dir;
  std::map<std::string, std::string> byFormat;
  Files() {
    dir = fs::temp_directory_path() / ("admitron_bench_imaging_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const QImage picture = makePicture();
    picture.save(QString::fromStdString((dir / "big.jpg").string()), "JPG", 85);
    picture.save(QString::fromStdString((dir / "big.tif").string()), "TIFF");
    fixtures::writeFile(dir / "big.pcx", fixtures::pcx24(kWidth, kHeight, [&](int x, int y) {
                          return static_cast<std::uint32_t>(picture.pixel(x, y) & 0xFFFFFF);
                        }));
    for (const char* ext : {"jpg", "tif", "pcx"}) byFormat[ext] = (dir / (std::string("big.") + ext)).string();
    platform::imaging::loadVistrel();
  }
  ~Files() { fs::remove_all(dir); }
};

const Files& files() {
  static Files f;
  return f;
}

void oursDecode(benchmark::State& state, const char* ext) {
  const std::string& file = files().byFormat.at(ext);
  for (auto _ : state) {
    const platform::DIBHANDLE h = platform::DIBCreateFromFile(file);
    if (h == 0) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(platform::DIBGetInfo(h));
    platform::DIBDelete(h);
  }
}

void oursDecodeDraw(benchmark::State& state, const char* ext) {
  const std::string& file = files().byFormat.at(ext);
  platform::gdi::ImageSurface surface(kBox.size());
  surface.setStretchBltMode(platform::COLORONCOLOR);
  for (auto _ : state) {
    if (!_STRETCHDIB(&surface, kBox.x(), kBox.y(), kBox.width(), kBox.height(), file)) {
      state.SkipWithError("draw failed");
      break;
    }
  }
}

void qtDecode(benchmark::State& state, const char* ext) {
  const QString file = QString::fromStdString(files().byFormat.at(ext));
  for (auto _ : state) {
    QImageReader reader(file);
    QImage image = reader.read();
    if (image.isNull()) {
      state.SkipWithError("Qt cannot read it");
      break;
    }
    benchmark::DoNotOptimize(image.constBits());
  }
}

void qtDecodeDraw(benchmark::State& state, const char* ext) {
  const QString file = QString::fromStdString(files().byFormat.at(ext));
  QImage target(kBox.size(), QImage::Format_RGB32);
  for (auto _ : state) {
    QImageReader reader(file);
    const QImage image = reader.read();
    if (image.isNull()) {
      state.SkipWithError("Qt cannot read it");
      break;
    }
    QPainter p(&target);
    p.drawImage(kBox, image);  // no smoothing: nearest neighbour
  }
}

// An 8000 x 5000 24-bit BMP file (120 MB of pixels), written row by row.
struct LargeBmp {
  static constexpr int kWidth = 8000, kHeight = 5000;
  fs::path file;
  double pictureMB = 0;
  LargeBmp() {
    file = files().dir / "large.bmp";
    const std::uint32_t stride = (kWidth * 3 + 3) / 4 * 4;
    pictureMB = stride * static_cast<double>(kHeight) / (1024.0 * 1024.0);  // as residentMB() counts
    const fixtures::Bytes head = fixtures::bmpHeaders(kWidth, kHeight, 24, 0);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    std::vector<char> row(stride, 0);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        row[3 * x] = static_cast<char>(x * 7 + y);
        row[3 * x + 1] = static_cast<char>(y * 3);
        row[3 * x + 2] = static_cast<char>((x ^ y) * 5);
      }
      out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
  }
};

// The large picture placed in a small picture box of the designer, as the designer holds and
// draws it: decoded for the picture control, which draws it in its 160 x 100 box, and drawn on the
// canvas from the file (decoded once more and kept for the repaints). The peak of the process
// stays under twice the decoded picture plus 100 MB, or the benchmark fails.
void largeBmpInSmallBox(benchmark::State& state) {
  static const LargeBmp large;
  platform::gdi::ImageSurface control(QSize(160, 100)), canvas(QSize(400, 300));
  control.setStretchBltMode(platform::COLORONCOLOR);
  canvas.setStretchBltMode(platform::COLORONCOLOR);
  double peak = 0, rise = 0;
  for (auto _ : state) {
    PeakMemory memory;
    const platform::DIBHANDLE picture = platform::DIBCreateFromFile(large.file.string());
    const bool drawn = _STRETCHDIBPTR(&control, 0, 0, 160, 100, picture) &&
                       _STRETCHDIB(&canvas, 120, 100, 160, 100, large.file.string());
    memory.stop();
    platform::DIBDelete(picture);
    platform::gdi::clearPictureCache();
    if (!drawn) {
      state.SkipWithError("the picture was not drawn");
      break;
    }
    peak = std::max(peak, memory.peak());
    rise = std::max(rise, memory.peak() - memory.start());
  }
  state.counters["picture_MB"] = large.pictureMB;
  state.counters["peak_MB"] = peak;
  state.counters["rise_MB"] = rise;
  if (peak > 2 * large.pictureMB + 100) {
    const std::string why = "the peak of " + std::to_string(std::lround(peak)) + " MB is over twice the picture (" +
                            std::to_string(std::lround(large.pictureMB)) + " MB) plus 100 MB";
    state.SkipWithError(why.c_str());
  }
}

}  // namespace

BENCHMARK(largeBmpInSmallBox)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(oursDecode, jpg, "jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(qtDecode, jpg, "jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(oursDecodeDraw, jpg, "jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(qtDecodeDraw, jpg, "jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(oursDecode, tif, "tif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(qtDecode, tif, "tif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(oursDecodeDraw, tif, "tif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(qtDecodeDraw, tif, "tif")->Unit(benchmark::kMillisecond);
// Qt reads no PCX: ours only.
BENCHMARK_CAPTURE(oursDecode, pcx, "pcx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(oursDecodeDraw, pcx, "pcx")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  platform::keepHeap();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);  // fonts for the picture's text
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
