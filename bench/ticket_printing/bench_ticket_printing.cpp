// Numbered raffle tickets printed to a PDF file by the raffle printer, from a composition open in
// the ticket designer on the 10-up format: three text blocks and a rotated description, two
// number fields (one rotated), a picture beneath and a background picture combined by AND. Side
// by side, a plain QPainter loop draws the same texts and the two pictures, simply copied, on a
// QPdfWriter. Each run reports the peak memory of the process while it prints and how far that
// peak rose above what the process held when the run began. A run fails without the picture
// library or when its file lacks the composed pictures. ADMITRON_BENCH_KEEP names a folder that
// keeps the PDF files for a look. The same run, one job a sheet, is also handed to a CUPS queue of
// a private print server that takes every sheet at once: the time until the run has handed its
// last sheet over, and (through_ms) until the queue has finished them all, for the whole
// composition and for its numbers alone (print mode 3), whose sheets are drawn the fastest.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/support/designer_bench_main.h"
#include "bench/support/peak_memory.h"
#include "bench/support/shipped_folder.h"
#include "designer/window/element_spec.h"
#include "designer/window/tickets.h"
#include "platform/data/workarea.h"
#include "platform/gui/dialog_window.h"
#include "platform/gui/test_seam.h"
#include "platform/imaging/vistrel.h"
#include "platform/printing/printing_device.h"
#include "platform/runtime/files.h"
#include "printing/designer_print_run.h"
#include "printing/print_run.h"
#include "printing/print_units.h"
#include "printing/registration.h"
#include "printing/sheet_layout.h"
#include "printing/tk_printer.h"
#include "shell/app.h"
#include "shell/standardshellwindow.h"
#include "tables/layouts/layouts.h"
#include "tests/platform/printing/private_cups.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDpi = 600;

// The highest peak of the runs and its rise above the start of its run.
struct MemoryFigures {
  double peak = 0, rise = 0;
  void add(const PeakMemory& run) {
    peak = std::max(peak, run.peak());
    rise = std::max(rise, run.peak() - run.start());
  }
};

// The pixel size of the largest image the PDF file holds (its image objects' /Width and /Height);
// empty when it holds none.
QSize largestImage(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto number = [&](std::size_t from, std::size_t to, const char* key) {
    const std::size_t at = pdf.find(key, from);
    return at < to ? std::atoi(pdf.c_str() + at + std::strlen(key)) : 0;
  };
  QSize largest;
  for (std::size_t at = pdf.find("/Subtype /Image"); at != std::string::npos; at = pdf.find("/Subtype /Image", at + 1)) {
    const std::size_t begin = pdf.rfind("<<", at), end = pdf.find(">>", at);
    if (begin == std::string::npos || end == std::string::npos) continue;
    const QSize size(number(begin, end, "/Width "), number(begin, end, "/Height "));
    if (size.width() * static_cast<qint64>(size.height()) > largest.width() * static_cast<qint64>(largest.height()))
      largest = size;
  }
  return largest;
}

// The counters of one benchmark; the PDF file goes unless it is to be kept.
void report(benchmark::State& state, long tickets, const MemoryFigures& memory, const std::string& file) {
  state.counters["tickets"] = static_cast<double>(tickets);
  state.counters["peak_MB"] = memory.peak;
  state.counters["rise_MB"] = memory.rise;
  state.counters["file_MB"] = fs::file_size(file) / 1e6;
  if (!std::getenv("ADMITRON_BENCH_KEEP")) fs::remove(file);
}

std::string outputFile(const std::string& name) {
  if (const char* keep = std::getenv("ADMITRON_BENCH_KEEP")) return (fs::path(keep) / name).string();
  return (fs::temp_directory_path() / ("admitron_bench_" + std::to_string(::getpid()) + "_" + name)).string();
}

std::string font(int points, int height, int weight, const char* face, int red = 0) {
  FontSpec f;
  f.pointSize = points;
  f.height = height;
  f.weight = weight;
  f.face = face;
  f.red = red;
  return f.text();
}

// One element of the composition, in stored form.
struct Element {
  const char* field;
  std::string head;
  int x, y, w, h;
  const char* tail;
  const char* memoField;
  const char* memo;
};

std::vector<Element> composition() {
  return {
      {"TO1", font(20, -27, 700, "Arial"), 250, 320, 460, 46, "C", "TT1", "SPRING RAFFLE"},
      {"TO2", font(11, -15, 400, "Times New Roman"), 250, 190, 300, 100, "L", "TT2",
       "Grand prize: a weekend for two\r\nSecond prize: a mountain bike\r\nDrawing May 15 at 8 pm"},
      {"TO3", font(12, -16, 700, "Arial"), 250, 20, 220, 30, "L", "TT3", "Donation $5"},
      {"DE1", font(9, -12, 700, "Arial"), 70, 20, 26, 340, "CLD", "DT1", "KEEP THIS STUB"},
      {"TN1", font(12, -16, 700, "Arial", 192), 520, 20, 200, 34, "RCA", nullptr, nullptr},
      {"TN2", font(10, -13, 700, "Arial", 192), 14, 20, 34, 340, "CLA", nullptr, nullptr},
      {"IM1", "raffle.bmp", 560, 150, 160, 120, "U", nullptr, nullptr},
      {"IM2", "paper.bmp", 0, 0, 726, 377, "B", nullptr, nullptr},
  };
}

// A folder with the shipped formats, an empty composition table plus the benchmark's
// composition, and the pictures; a shell with the designer open on it.
class Session {
 public:
  Session() {
    {
      LAYOUTS layouts;
      layouts.APPEND();
      layouts.FIELDPUT("FOID", std::string("T101"));
      layouts.FIELDPUT("LODE", std::string("Bench Raffle"));
      layouts.FIELDPUT("XTRA", std::string("L"));
      for (const Element& e : composition()) {
        layouts.FIELDPUT(e.field, ElementSpec::compose(e.head, e.x, e.y, e.w, e.h, e.tail, Padding::Zeros).text());
        if (e.memoField) layouts.FIELDPUT(e.memoField, std::string(e.memo));
      }
      layouts.CLOSE();
    }
    shell = new STANDARDSHELLWINDOW(nullptr);
    shell->SHOW();
    TICKETLAYOUTNAME() = "Bench Raffle";
    platform::gui::test::driveDialog([](platform::gui::DIALOGWINDOW& d) { d.clickButton(100); }, "DlgSelectLayout");
    designer = TICKETS::OPEN(*shell, "T1012");
  }
  ~Session() {
    shell->LQUITING = true;
    if (designer) designer->DESTROY();
    shell->DESTROY();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

 private:
  ShippedFolder folder_{"raffle.bmp", "paper.bmp"};

 public:
  STANDARDSHELLWINDOW* shell = nullptr;
  TICKETS* designer = nullptr;
};

// The print command's run of printer jobs with its abort box, numbered from 000001: spooled, one
// job prints every sheet; not spooled, one job a sheet. Print mode 3 prints the numbers alone.
void printTickets(TICKETS& t, platform::printing::PRINTINGDEVICE& device, long tickets, bool spooled, int mode) {
  DesignerPrintRun<TICKETS> run(t, device);
  t.NCARDS = tickets;
  t.NLEFT = tickets;
  t.NSTART = "000001";
  t.NTIC = 1;
  RUNPRINTJOBS(PrintJobLoop{run, device, t.NLEFT, t.OPRNTR, "Print Tickets", "The tickets could not be printed.",
                            runSheets(tickets, 10, device)},
               [&]() -> std::unique_ptr<platform::printing::PRINTER> {
                 auto job = std::make_unique<TKPRINTER>("Print Tickets", &device, &t, 1.0, 10, 0.0, 0.0, true, false,
                                                        PrinterOptions{.spool = spooled});
                 job->NMODE = mode;
                 return job;
               });
}

// The print command's run of printer jobs to a PDF file.
void BM_RaffleRunToPdf(benchmark::State& state) {
  const long tickets = state.range(0);
  const bool spooled = state.range(1) != 0;
  Session session;
  TICKETS* t = session.designer;
  if (t == nullptr || !t->OTN[1] || !t->OOLEO[2]) {
    state.SkipWithError("the composition did not open");
    return;
  }
  // Without the picture library the run would print no pictures, and be faster for it.
  if (!platform::imaging::vistrelLoaded()) {
    state.SkipWithError(("the picture library did not load from " + platform::imaging::vistrel().path().string()).c_str());
    return;
  }
  // The pictures of a position, composed into one image: the background's box at the printer's
  // resolution (the picture beneath lies inside it).
  const Element background = composition()[7];
  const double f = PrintUnits(kDpi, designScale(t->APRINTS), 1.0).factor();
  const QSize composed(static_cast<int>(background.w * f), static_cast<int>(background.h * f));
  const std::string file =
      outputFile("raffle_" + std::to_string(tickets) + (spooled ? "_spooled" : "_unspooled") + ".pdf");
  MemoryFigures figures;
  for (auto _ : state) {
    PeakMemory memory;
    platform::printing::PRINTINGDEVICE device("");
    device.OUTPUTFILE(file);
    printTickets(*t, device, tickets, spooled, 1);
    if (t->NLEFT != 0 || !fs::exists(file)) state.SkipWithError("the run did not print");
    device.DESTROY();
    memory.stop();
    figures.add(memory);
    // The composed pictures are in the file, all but a few rows and columns (the positions'
    // truncation to whole printer pixels).
    const QSize largest = largestImage(file);
    if (largest.width() < composed.width() * 0.98 || largest.height() < composed.height() * 0.98) {
      state.SkipWithError(("the PDF file holds no composed picture of " + std::to_string(composed.width()) + " x " +
                           std::to_string(composed.height()) + " pixels")
                              .c_str());
      break;
    }
  }
  report(state, tickets, figures, file);
}

// The print command's run of printer jobs, one job a sheet, to a CUPS queue that takes every sheet
// at once and throws it away; the queue finishes what it was handed between the iterations.
void BM_RaffleRunToQueue(benchmark::State& state) {
  const long tickets = state.range(0);
  const int mode = state.range(1) != 0 ? 3 : 1;
  printingtest::PrivateCupsd cups;
  if (const std::string why = cups.start(); !why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  if (!cups.addDiscardingQueue("Bench")) {
    state.SkipWithError(("the queue could not be added: " + cups.log()).c_str());
    return;
  }
  Session session;
  TICKETS* t = session.designer;
  if (t == nullptr || !platform::imaging::vistrelLoaded()) {
    state.SkipWithError("the composition did not open, or the picture library did not load");
    return;
  }
  platform::gui::test::reset();
  std::vector<double> through;  // milliseconds until the queue had finished the run
  for (auto _ : state) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    platform::printing::PRINTINGDEVICE device("Bench");
    printTickets(*t, device, tickets, false, mode);
    device.DESTROY();
    state.PauseTiming();
    const bool idle = cups.waitUntilIdle(120);
    through.push_back(static_cast<double>(sinceStart.elapsed()));
    state.ResumeTiming();
    if (t->NLEFT != 0 || !platform::gui::test::boxes().empty() || !idle) {
      state.SkipWithError("the run did not hand every sheet over, or the queue did not finish them");
      break;
    }
  }
  state.counters["tickets"] = static_cast<double>(tickets);
  if (!through.empty()) {
    std::sort(through.begin(), through.end());
    state.counters["through_ms"] = through[through.size() / 2];
  }
}

// The same sheets drawn with a QPainter straight on a QPdfWriter: the texts at their places (the
// designer's geometry at the printer's resolution), the two pictures copied.
void BM_PlainQPainterToPdf(benchmark::State& state) {
  const long tickets = state.range(0);
  Session session;
  TICKETS* t = session.designer;
  if (t == nullptr) {
    state.SkipWithError("the composition did not open");
    return;
  }
  const PrintUnits units(kDpi, designScale(t->APRINTS), 1.0);
  const double f = units.factor();
  const QImage beneath(QString::fromStdString((fs::current_path() / "raffle.bmp").string()));
  const QImage background(QString::fromStdString((fs::current_path() / "paper.bmp").string()));
  const int pageHeight = 11 * kDpi;
  const std::string file = outputFile("plain_" + std::to_string(tickets) + ".pdf");
  const auto elements = composition();
  MemoryFigures figures;
  for (auto _ : state) {
    PeakMemory memory;
    QPdfWriter writer(QString::fromStdString(file));
    writer.setResolution(kDpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
    QPainter p(&writer);
    long number = 1;
    for (long printed = 0; printed < tickets;) {
      if (printed > 0) writer.newPage();
      for (int i = 1; i <= 10 && printed < tickets; ++i, ++printed, ++number) {
        const SheetPoint at = sheetPosition(t->APRINTS, i, units, RunGeometry{});
        // Design (stored) x, y, w, h to the page's y-down rectangle.
        auto rect = [&](const Element& e) {
          const double left = at.x + std::trunc((e.x + 20) * f), bottom = at.y + std::trunc((e.y + 20) * f);
          return QRectF(left, pageHeight - bottom - std::trunc(e.h * f), std::trunc(e.w * f), std::trunc(e.h * f));
        };
        p.drawImage(rect(elements[7]), background);
        p.drawImage(rect(elements[6]), beneath);
        const std::string numberText = "No. " + std::string(6 - std::min<size_t>(6, std::to_string(number).size()), '0') +
                                       std::to_string(number);
        for (const Element& e : elements) {
          if (e.field[0] == 'I') continue;
          const FontSpec spec = FontSpec::parse(e.head);
          QFont font(spec.face.c_str());
          font.setPixelSize(static_cast<int>(-spec.height * f));
          font.setBold(spec.weight > 500);
          p.setFont(font);
          p.setPen(spec.colour());
          const QRectF box = rect(e);
          const QString text = QString::fromUtf8(e.memo ? e.memo : numberText.c_str()).replace("\r\n", "\n");
          const bool rotated = e.tail[1] == 'L';
          p.save();
          if (rotated) {
            p.translate(box.left(), box.bottom());
            p.rotate(-90);
            p.drawText(QRectF(0, 0, box.height(), box.width()), Qt::AlignCenter, text);
          } else {
            p.drawText(box, (e.tail[0] == 'R' ? Qt::AlignRight : e.tail[0] == 'C' ? Qt::AlignHCenter : Qt::AlignLeft) |
                                Qt::AlignTop, text);
          }
          p.restore();
        }
      }
    }
    p.end();
    memory.stop();
    figures.add(memory);
  }
  report(state, tickets, figures, file);
}

BENCHMARK(BM_PlainQPainterToPdf)->ArgName("tickets")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RaffleRunToPdf)
    ->ArgNames({"tickets", "spooled"})
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_RaffleRunToQueue)
    ->ArgNames({"tickets", "numbers_only"})
    ->ArgsProduct({{2000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return runDesignerBenchmarks(argc, argv, REGISTERTICKETPRINTING); }
