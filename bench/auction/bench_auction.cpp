// Auction sheets printed to a PDF file by the auction designer's printer job, as a print run
// of the shipped sample composition makes them: two cards a sheet, each with its texts, its
// number field, two descriptions and the 5 x 5 grid of number boxes (26 numbers a card). One
// spooled job carries the whole run. Runs of 100 and 1,000 sheets show the cost per sheet and
// whether memory stays flat; a second pair adds the sample's card picture and a background
// picture combined by AND. Set ADMITRON_BENCH_KEEP to a folder to keep the PDF files.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "auction/designer/auction.h"
#include "auction/fields_printing/auprinter.h"
#include "designer/window/element_spec.h"
#include "platform/data/workarea.h"
#include "platform/gui/application.h"
#include "platform/gui/dialog_window.h"
#include "platform/gui/test_seam.h"
#include "platform/printing/printing_device.h"
#include "platform/runtime/files.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/strings.h"
#include "shell/app.h"
#include "shell/standardshellwindow.h"
#include "shell/vistrel.h"

namespace fs = std::filesystem;
using namespace platform::gui;

namespace {

// Resident and peak memory of the process, in MB (Linux /proc).
double memoryMB(const char* key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::string(key).size()) / 1024.0;
  return 0;
}

std::string outputFile(const std::string& name) {
  if (const char* keep = std::getenv("ADMITRON_BENCH_KEEP")) return (fs::path(keep) / name).string();
  return (fs::temp_directory_path() / ("admitron_bench_" + std::to_string(::getpid()) + "_" + name)).string();
}

// The program's set-up in a folder of its own: the shipped tables and pictures, a shell, and an
// auction designer on the shipped sample.
struct Session {
  QTemporaryDir dir;
  QPointer<STANDARDSHELLWINDOW> shell;
  QPointer<AUCTION> designer;

  bool open() {
    platform::gui::applyFixedMetrics();
    platform::gui::test::setTestMode(true);
    REGISTERCLASSES();
    REGISTERAUCTION();
    INITVISTREL();
    if (!dir.isValid()) return false;
    const fs::path folder = dir.path().toStdString();
    fs::current_path(folder);
    platform::setDefaultFolder(folder.string());
    const fs::path shipped = ADMITRON_SHIPPED_DIR;
    for (const auto& [from, to] : {std::pair{"xformats.dbf", "TFORMATS.DBF"}, std::pair{"xlayouts.dbf", "TLAYOUTS.DBF"},
                                   std::pair{"xlayouts.dbt", "TLAYOUTS.DBT"}, std::pair{"paper.bmp", "paper.bmp"},
                                   std::pair{"stage.bmp", "stage.bmp"}})
      fs::copy_file(shipped / from, folder / to);
    shell = new STANDARDSHELLWINDOW(nullptr);
    shell->SHOW();
    platform::gui::test::driveDialog(
        [](DIALOGWINDOW& d) {
          auto* list = d.control<LISTBOX>(108);
          list->CURRENTITEMNO(list->FINDITEM("Silent Auction", false));
          d.clickButton(100);
        },
        "DlgSelectLayout");
    designer = AUCTION::OPEN(*shell);
    return designer != nullptr;
  }

  // The sample as it is stored, whatever an earlier benchmark added to it.
  void reload() { designer->LOADFORM(); }

  // The sample with its card picture and a background picture beneath everything.
  void addPictures() {
    designer->EDITLAYOUT();
    designer->OADPOINT = Point{30, 1180};
    designer->ADDIMAGE();
    designer->ALAYOUT[21] = platform::PadR("stage.bmp", 51) + designer->ALAYOUT[21].substr(51);
    designer->ADDBACKGROUND();
    designer->ALAYOUT[22] = platform::PadR("paper.bmp", 51) + designer->ALAYOUT[22].substr(51);
  }
};

Session* session = nullptr;

void printSheets(benchmark::State& state, bool pictures) {
  const long sheets = state.range(0);
  if (!session || !session->designer) {
    state.SkipWithError("no auction designer");
    return;
  }
  AUCTION& w = *session->designer;
  // Every run starts from the stored sample, so that the order of the runs changes nothing.
  session->reload();
  if (pictures) session->addPictures();
  const std::string file = outputFile("auction_" + std::to_string(sheets) + (pictures ? "_pictures" : "") + ".pdf");
  const double before = memoryMB("VmRSS:");
  std::chrono::duration<double, std::milli> printing{0};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    platform::printing::PRINTINGDEVICE device("no such printer");
    device.OUTPUTFILE(file);
    device.ORIENTATION(platform::printing::DMORIENT_LANDSCAPE);
    w.NCARDS = 2 * sheets;
    w.NLEFT = w.NCARDS;
    w.NSTART = "0001";
    w.NTIC = 1;
    AUPRINTER job("Print Auction sheets", &device, &w, 1.0, 2, 0.0, 0.0, true, false, PrinterOptions{.spool = true});
    if (!job.START() || w.NLEFT != 0) state.SkipWithError("the run did not print");
    job.DESTROY();
    device.DESTROY();
    printing += std::chrono::steady_clock::now() - start;
  }
  state.counters["sheets"] = static_cast<double>(sheets);
  state.counters["ms_per_sheet"] = printing.count() / (static_cast<double>(sheets) * state.iterations());
  state.counters["PDF_MB"] = fs::file_size(file) / 1e6;
  state.counters["RSS_growth_MB"] = memoryMB("VmRSS:") - before;
  state.counters["peak_RSS_MB"] = memoryMB("VmHWM:");
  if (!std::getenv("ADMITRON_BENCH_KEEP")) fs::remove(file);
}

void BM_AuctionSheetsToPdf(benchmark::State& state) { printSheets(state, false); }
void BM_AuctionSheetsWithPicturesToPdf(benchmark::State& state) { printSheets(state, true); }

BENCHMARK(BM_AuctionSheetsToPdf)->ArgName("sheets")->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AuctionSheetsWithPicturesToPdf)
    ->ArgName("sheets")
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  platform::keepHeap();
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const fs::path start = fs::current_path();
  QApplication app(argc, argv);
  Session own;
  session = &own;
  const bool opened = own.open();
  benchmark::Initialize(&argc, argv);
  if (!opened) std::fprintf(stderr, "the auction designer could not be opened\n");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (own.shell) {
    own.shell->LQUITING = true;
    own.shell->DESTROY();
  }
  platform::DbCloseAll();
  fs::current_path(start);
  return 0;
}
