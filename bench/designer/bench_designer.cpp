// Repainting the ticket designer in preview mode on an offscreen window: a custom-format canvas
// with three 2400 x 1600 pictures, one in each layer ("U", "B" combined by AND, "O"), and twenty
// text blocks, with the picture cache on and, for comparison, off (every picture decoded on
// every repaint).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench/support/designer_bench_main.h"
#include "designer/window/tickets.h"
#include "platform/gdi/picture_cache.h"
#include "platform/gui/application.h"
#include "platform/gui/dialog_window.h"
#include "platform/gui/test_seam.h"
#include "platform/runtime/files.h"
#include "shell/app.h"
#include "shell/standardshellwindow.h"

namespace fs = std::filesystem;

namespace {

// Writes a 2400 x 1600 BMP: a diagonal gradient from one colour to the other with 30 black
// ellipses whose centres step by 173 and 311 and wrap, so i = 20 lands at (1060, 1420).
void writePicture(const fs::path& file, QColor from, QColor to) {
  QImage image(2400, 1600, QImage::Format_RGB888);
  QPainter p(&image);
  QLinearGradient g(0, 0, 2400, 1600);
  g.setColorAt(0, from);
  g.setColorAt(1, to);
  p.fillRect(image.rect(), g);
  p.setPen(QPen(Qt::black, 12));
  for (int i = 0; i < 30; ++i) p.drawEllipse(QPoint((i * 173) % 2400, (i * 311) % 1600), 120, 90);
  p.end();
  image.save(QString::fromStdString(file.string()), "BMP");
}

// Holds the scratch folder, the shell and the ticket designer; the constructor builds them in that
// order and the destructor tears them down. The folder name carries the process id, so two runs at
// once use different folders.
struct Scene {
  fs::path folder;
  STANDARDSHELLWINDOW* shell = nullptr;
  TICKETS* designer = nullptr;

  Scene() {
    folder = fs::temp_directory_path() / ("admitron_bench_designer_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path shipped = fs::path(ADMITRON_BINARY_DIR) / "shipped";
    fs::copy_file(shipped / "xformats.dbf", folder / "TFORMATS.DBF");
    fs::copy_file(shipped / "xlayouts.dbf", folder / "TLAYOUTS.DBF");
    fs::copy_file(shipped / "xlayouts.dbt", folder / "TLAYOUTS.DBT");
    // The folder becomes both the current and the default folder before the shell opens, so the
    // shell and designer start where the copied tables and the pictures are.
    fs::current_path(folder);
    platform::setDefaultFolder(folder.string());
    writePicture(folder / "under.bmp", QColor(250, 250, 255), QColor(120, 160, 230));
    writePicture(folder / "back.bmp", QColor(255, 255, 255), QColor(230, 220, 180));
    writePicture(folder / "over.bmp", QColor(200, 40, 40), QColor(250, 200, 60));

    shell = new STANDARDSHELLWINDOW(nullptr);
    shell->SHOW();
    shell->SIZE(platform::gui::Dimension{1300, 1000});
    platform::gui::test::driveDialog([](platform::gui::DIALOGWINDOW& d) { d.clickButton(107); }, "DlgSelectLayout");
    designer = TICKETS::OPEN(*shell, "C9012");

    // Each element gets its spec in ALAYOUT first; its control is then built from that same slot
    // text.
    auto place = [this](int slot, const std::string& spec) { designer->ALAYOUT[slot] = spec; };
    const char* files[] = {"under.bmp", "back.bmp", "over.bmp"};
    const char flags[] = {'U', 'B', 'O'};
    // Pictures 1..3 go to slots 21..23 at (160, 140), (260, 200) and (360, 260), 600 x 400 each,
    // one for each layer letter U, B, O.
    for (int n = 1; n <= 3; ++n) {
      place(20 + n, ElementSpec::compose(files[n - 1], 60 + 100 * n, 80 + 60 * n, 600, 400, std::string(1, flags[n - 1]),
                                         Padding::Zeros).text());
      designer->OOLEO[n] = designer->IMAGELOAD(designer->ALAYOUT[20 + n], 20 + n);
    }
    // Twenty blocks in four columns: x = 80 + (n % 4) * 240, y = 40 + (n / 4) * 120, so n = 5 sits
    // at (320, 160) and n = 20 at (80, 640).
    for (int n = 1; n <= 20; ++n) {
      place(n, ElementSpec::compose("12-1640000Arial                           000000000", 80 + (n % 4) * 240,
                                    40 + (n / 4) * 120, 220, 60, "C", Padding::Zeros).text());
      designer->OEDIT[n] = designer->BLOCKLOAD(designer->ALAYOUT[n], n);
      designer->OEDIT[n]->CAPTION("Text block " + std::to_string(n) + "\r\nsecond line");
    }
    designer->FORMVIEW();
  }
  ~Scene() {
    // LQUITING is set before the windows are destroyed; processEvents then runs what the
    // destruction queued, and the folder is left before it is removed.
    shell->LQUITING = true;
    designer->DESTROY();
    shell->DESTROY();
    QCoreApplication::processEvents();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(folder);
  }
};

// Made by the first benchmark that needs it, removed (with its folder) before the program ends.
std::unique_ptr<Scene> theScene;

// Built on first use, so its cost falls before the first timed loop.
Scene& scene() {
  if (!theScene) theScene = std::make_unique<Scene>();
  return *theScene;
}

void repaint(benchmark::State& state, bool cached) {
  Scene& s = scene();
  // The cache switch is set before the warm-up, so the untimed first repaint and every timed one
  // use the same setting; the ten processEvents calls let queued events settle first.
  platform::gdi::setPictureCacheEnabled(cached);
  QWidget* canvas = s.designer->canvas();
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  canvas->repaint();  // the first repaint decodes
  for (auto _ : state) canvas->repaint();
  state.counters["decodes"] = static_cast<double>(platform::gdi::pictureCacheStats().decodes);
}

void BM_PreviewRepaintWithPictureCache(benchmark::State& state) { repaint(state, true); }
void BM_PreviewRepaintWithoutPictureCache(benchmark::State& state) { repaint(state, false); }
BENCHMARK(BM_PreviewRepaintWithPictureCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewRepaintWithoutPictureCache)->Unit(benchmark::kMillisecond);

}  // namespace

// Resetting theScene in the callback runs Scene's destructor, which removes the scratch folder
// before the program ends.
int main(int argc, char** argv) {
  return runDesignerBenchmarks(argc, argv, {}, [] { theScene.reset(); });
}
