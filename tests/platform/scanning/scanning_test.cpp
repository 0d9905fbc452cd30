// Scanning through SANE's "test" backend: a real SANE device that scans a black and white grid.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/imaging/packed_dib.h"
#include "platform/scanning/fabeztwain.h"

namespace fs = std::filesystem;
using namespace platform::scanning;

namespace {

// SANE reads its configuration once per process, so the folder is set up before anything runs.
class SaneTestBackend : public ::testing::Environment {
 public:
  void SetUp() override {
    // The process id in the folder's name keeps test processes that run at the same time from
    // sharing one SANE configuration.
    dir_ = fs::temp_directory_path() / ("admitron_sane_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "dll.conf") << "test\n";
    // 80 x 100 mm at 50 dpi: 157 x 196 pixels of a grid of 10 mm squares.
    std::ofstream(dir_ / "test.conf") << "number_of_devices 2\nmode Gray\ndepth 8\nresolution 50.0\n"
                                         "test-picture \"Grid\"\ntl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n";
    ::setenv("SANE_CONFIG_DIR", dir_.c_str(), 1);
    // These are static because QApplication keeps the argc and argv it is given for as long as it
    // lives; only one instance is made per process.
    static int argc = 1;
    static char name[] = "scanning_test";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) new QApplication(argc, argv);
  }
  // Removing the whole folder also deletes scan.bmp, which the acquiring test writes into it.
  void TearDown() override { fs::remove_all(dir_); }
  static fs::path dir_;
};
fs::path SaneTestBackend::dir_;
// Registering during static initialisation means SetUp runs before any test; gtest owns the
// environment from then on.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SaneTestBackend);

// The comparison is exact, so any grey pixel fails the check.
bool blackOrWhite(QRgb c) { return c == qRgb(0, 0, 0) || c == qRgb(255, 255, 255); }

TEST(Scanning, SourcesAreListedAndChosenThroughTheSelectionBox) {
  ASSERT_EQ(TWAIN_IsAvailable(), 1);
  const std::vector<Source> sources = listSources();
  // Two sources come from "number_of_devices 2" in test.conf.
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0].name, "test:0");
  EXPECT_NE(sources[1].label().find("test:1"), std::string::npos);

  // Picking the last offered index picks "test:1".
  setSourceChooser([](const std::vector<Source>& offered) { return std::optional<std::size_t>(offered.size() - 1); });
  EXPECT_EQ(TWAIN_SelectImageSource(nullptr), 1);
  EXPECT_EQ(chosenSource(), "test:1");
  // Cancelling keeps the earlier choice.
  setSourceChooser([](const std::vector<Source>&) { return std::optional<std::size_t>(); });
  EXPECT_EQ(TWAIN_SelectImageSource(nullptr), 0);
  EXPECT_EQ(chosenSource(), "test:1");
  setSourceChooser({});
}

TEST(Scanning, AcquiredPageIsHeldShownAndSavedAsABmpOtherReadersOpen) {
  chooseSource("test:0");
  FABEZTWAIN scanner;
  // Before any acquire, no page is held.
  EXPECT_EQ(scanner.IMAGEGET(1), nullptr);
  ASSERT_TRUE(scanner.IMAGEACQUIRE()) << scanner.lastError();
  const platform::dib::PackedDib* page = scanner.IMAGEGET(1);
  ASSERT_NE(page, nullptr);
  // Pages are counted from 1, and one acquire holds one page.
  EXPECT_EQ(scanner.IMAGEGET(2), nullptr);
  // 80 mm / 25.4 × 50 dpi is about 157.5, and 100 mm gives about 196.9; the expected sizes drop
  // the fractions.
  EXPECT_EQ(page->width(), 157);
  EXPECT_EQ(page->height(), 196);

  const fs::path file = SaneTestBackend::dir_ / "scan.bmp";
  ASSERT_TRUE(scanner.IMAGESAVE(file.string()));
  const QImage saved(QString::fromStdString(file.string()), "BMP");
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.size(), QSize(157, 196));
  int black = 0, white = 0;
  for (int y = 0; y < saved.height(); ++y)
    for (int x = 0; x < saved.width(); ++x) {
      // The alpha byte is masked off, so that c == 0 means black.
      const QRgb c = saved.pixel(x, y) & 0xFFFFFF;
      ASSERT_TRUE(blackOrWhite(saved.pixel(x, y))) << x << "," << y;
      (c == 0 ? black : white) += 1;
    }
  EXPECT_GT(black, 1000);  // a grid, not a blank page
  EXPECT_GT(white, 1000);

  // Fitted into 100 x 100 the page keeps its proportions: 80 wide from the left edge.
  scanner.resize(100, 100);
  scanner.FITTOWINDOW(true);
  const QImage shown = scanner.grab().toImage();
  // Column 99 lies right of the page, on the widget's background.
  const QRgb background = shown.pixel(99, 50);
  EXPECT_FALSE(blackOrWhite(background));
  EXPECT_TRUE(blackOrWhite(shown.pixel(2, 2)));
  EXPECT_TRUE(blackOrWhite(shown.pixel(78, 98)));
  EXPECT_EQ(shown.pixel(81, 50), background);

  // After the delete nothing is held, so saving fails and creates no file.
  scanner.IMAGEDELETE();
  EXPECT_EQ(scanner.IMAGEGET(1), nullptr);
  EXPECT_FALSE(scanner.IMAGESAVE((SaneTestBackend::dir_ / "none.bmp").string()));
  EXPECT_FALSE(fs::exists(SaneTestBackend::dir_ / "none.bmp"));
}

TEST(Scanning, AFailedScanLeavesNoPicture) {
  FABEZTWAIN scanner;
  chooseSource("test:0");
  ASSERT_TRUE(scanner.IMAGEACQUIRE());
  // A source that SANE does not know makes the acquire fail, and the page from the earlier acquire
  // is not kept.
  chooseSource("nosuch:0");
  EXPECT_FALSE(scanner.IMAGEACQUIRE());
  EXPECT_EQ(scanner.IMAGEGET(1), nullptr);
  EXPECT_FALSE(scanner.lastError().empty());
  // The chosen source is shared by the whole process, so it is set back for later tests.
  chooseSource("test:0");
}

}  // namespace
