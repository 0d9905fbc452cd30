// 1,000 letter pages of ten ticket positions (four texts, one of them rotated, and one picture
// each) printed to a PDF file through the printer job and its page surface, and, side by side,
// the same drawing done with a QPainter straight on a QPdfWriter. The printer job's picture comes
// three ways: a decoded picture the caller names (as the QPainter run holds one QImage), the same
// picture known only by its bytes, and the picture file decoded for every position. Set
// ADMITRON_BENCH_KEEP to a folder to keep the PDF files for a look.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/gdi/dib_sampler.h"
#include "platform/gdi/picture_draw.h"
#include "platform/gdi/surface.h"
#include "platform/imaging/packed_dib.h"
#include "platform/imaging/vistrel.h"
#include "platform/printing/printer.h"
#include "platform/runtime/heap.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

constexpr int kPages = 1000;
constexpr int kDpi = 600;
constexpr int kPageHeight = 6600;  // letter at 600 dpi, no margins on a PDF page

struct Text {
  const char* face;
  int height;  // pixels
  int escapement;
  int dx, dy;
  const char* text;
};
// One ticket position's texts, placed from its lower-left corner (y up).
const Text kTexts[] = {
    {"Arial", 100, 0, 700, 400, "No. 000123"},
    {"Times New Roman", 80, 0, 700, 250, "ADMIT ONE"},
    {"Arial", 60, 0, 700, 120, "Row C  Seat 12"},
    {"Arial", 60, 2700, 2200, 60, "Stub 000123"},
};
constexpr int kPictureX = 50, kPictureY = 100, kPictureW = 600, kPictureH = 300;

// Origin of position i (1..10): two columns of five rows.
QPoint position(int i) { return QPoint(150 + ((i - 1) % 2) * 2400, 200 + ((i - 1) / 2) * 1250); }

dib::PackedDib makePicture() {
  dib::PackedDib d = dib::PackedDib::create(300, 150, 24);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 300; ++x) {
      std::uint8_t* p = d.row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(x * 255 / 300);
      p[1] = static_cast<std::uint8_t>(y * 255 / 150);
      p[2] = static_cast<std::uint8_t>(((x / 20 + y / 20) % 2) ? 230 : 90);
    }
  return d;
}

std::string outputFile(const char* name) {
  if (const char* keep = std::getenv("ADMITRON_BENCH_KEEP")) return (fs::path(keep) / name).string();
  return (fs::temp_directory_path() / ("admitron_bench_" + std::to_string(::getpid()) + "_" + name)).string();
}

enum PictureWay { kNamed = 0, kByBytes = 1, kFromFile = 2 };

class TicketPages : public printing::PRINTER {
 public:
  TicketPages(printing::PRINTINGDEVICE* device, const dib::PackedDib& picture, PictureWay way, std::string file)
      : PRINTER("Print Tickets", device), picture_(picture), way_(way), file_(std::move(file)) {}
  bool PRINTEREXPOSE(printing::PrinterExposeEvent& event) override {
    gdi::Surface* dc = HANDLE();
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(picture_.data());
    for (int i = 1; i <= 10; ++i) {
      const QPoint o = position(i);
      gdi::SetStretchBltMode(dc, COLORONCOLOR);
      const int x = o.x() + kPictureX, top = o.y() + kPictureY + kPictureH;
      if (way_ == kFromFile) {
        _STRETCHDIB(dc, x, top, kPictureW, -kPictureH, file_);
      } else {
        gdi::drawPackedByPaletteRule(dc, x, top, kPictureW, -kPictureH, header, SRCCOPY, way_ == kNamed ? 42 : 0);
      }
      for (const Text& t : kTexts) {
        gdi::LogFont font;
        font.faceName = t.face;
        font.height = -t.height;
        font.escapement = font.orientation = t.escapement;
        const gdi::LogFont kept = gdi::SelectObject(dc, font);
        gdi::SetTextAlign(dc, TA_LEFT | TA_BOTTOM);
        gdi::TextOutA(dc, o.x() + t.dx, o.y() + t.dy, t.text);
        gdi::SelectObject(dc, kept);
      }
    }
    return event.PAGENUMBER() < kPages;
  }

 private:
  const dib::PackedDib& picture_;
  PictureWay way_;
  std::string file_;
};

void BM_PrinterJobToPdf(benchmark::State& state) {
  const auto way = static_cast<PictureWay>(state.range(0));
  const dib::PackedDib picture = makePicture();
  const std::string file = outputFile(("printer_job_" + std::to_string(way) + ".pdf").c_str());
  const std::string bmp = outputFile("picture.bmp");
  if (way == kFromFile) {
    if (!imaging::loadVistrel()) {
      state.SkipWithError("the picture library is not beside the program");
      return;
    }
    gdi::dibToImage(*dib::inspect(picture.data(), picture.size())).save(QString::fromStdString(bmp), "BMP");
  }
  for (auto _ : state) {
    printing::PRINTINGDEVICE device("");
    device.OUTPUTFILE(file);
    TicketPages job(&device, picture, way, bmp);
    if (!job.START()) state.SkipWithError("the job did not print");
    device.DESTROY();
  }
  state.counters["pages"] = kPages;
  state.counters["MB"] = fs::file_size(file) / 1e6;
  if (!std::getenv("ADMITRON_BENCH_KEEP")) fs::remove(file);
  if (way == kFromFile) fs::remove(bmp);
}

void BM_QPainterToPdfWriter(benchmark::State& state) {
  const dib::PackedDib picture = makePicture();
  const QImage image = gdi::dibToImage(*dib::inspect(picture.data(), picture.size()));
  const std::string file = outputFile("qpainter.pdf");
  for (auto _ : state) {
    QPdfWriter writer(QString::fromStdString(file));
    writer.setResolution(kDpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
    writer.setTitle("Print Tickets");
    QPainter p(&writer);
    p.setRenderHint(QPainter::LosslessImageRendering);
    for (int page = 1; page <= kPages; ++page) {
      if (page > 1) writer.newPage();
      for (int i = 1; i <= 10; ++i) {
        const QPoint o = position(i);
        p.drawImage(QRectF(o.x() + kPictureX, kPageHeight - (o.y() + kPictureY + kPictureH), kPictureW, kPictureH), image);
        for (const Text& t : kTexts) {
          QFont font(t.face);
          font.setPixelSize(t.height);
          p.setFont(font);
          const int descent = p.fontMetrics().descent();
          p.save();
          p.translate(o.x() + t.dx, kPageHeight - (o.y() + t.dy));
          if (t.escapement) p.rotate(t.escapement / 10.0);
          p.drawText(QPointF(0, -descent), t.text);
          p.restore();
        }
      }
    }
    p.end();
  }
  state.counters["pages"] = kPages;
  state.counters["MB"] = fs::file_size(file) / 1e6;
  if (!std::getenv("ADMITRON_BENCH_KEEP")) fs::remove(file);
}

BENCHMARK(BM_PrinterJobToPdf)->ArgName("picture")->Arg(kNamed)->Arg(kByBytes)->Arg(kFromFile)
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QPainterToPdfWriter)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  platform::keepHeap();
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
