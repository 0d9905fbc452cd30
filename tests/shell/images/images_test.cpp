// The image selection dialog in a folder of picture files: listing by type, preselection,
// preview fitting, deleting, choosing, and scanning from SANE's "test" backend into a BMP file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/gui/application.h"
#include "platform/gui/message_box.h"
#include "platform/gui/metrics.h"
#include "platform/gui/test_seam.h"
#include "platform/imaging/vistrel.h"
#include "platform/runtime/files.h"
#include "shell/images/images.h"
#include "shell/shell_extensions.h"
#include "tests/platform/imaging/picture_fixtures.h"
#include "tests/support/held_key.h"

namespace fs = std::filesystem;
namespace gui = platform::gui;
using platform::scanning::Source;

namespace {

constexpr int kList = 100, kSelect = 102, kDelete = 103, kCancel = 109, kScan = 110;

class ImagesDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // SANE reads its configuration once per process: the test backend only.
    static QTemporaryDir sane;
    std::ofstream(sane.filePath("dll.conf").toStdString()) << "test\n";
    std::ofstream(sane.filePath("test.conf").toStdString())
        << "number_of_devices 1\ntest-picture \"Grid\"\nresolution 50.0\nbr_x 80.0\nbr_y 100.0\n";
    ::setenv("SANE_CONFIG_DIR", sane.path().toLocal8Bit().constData(), 1);
    static int argc = 1;
    static char name[] = "images_dialog_test";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) new QApplication(argc, argv);
    gui::applyFixedMetrics();
    gui::test::setTestMode(true);
    ASSERT_TRUE(platform::imaging::loadVistrel());
  }

  void SetUp() override {
    gui::test::reset();
    ASSERT_TRUE(dir_.isValid());
    previous_ = fs::current_path();
    fs::current_path(dir_.path().toStdString());
    platform::setDefaultFolder(dir_.path().toStdString());
    platform::scanning::setSourceChooser([](const std::vector<Source>&) { return std::optional<std::size_t>(0); });
  }
  void TearDown() override {
    platform::scanning::setSourceChooser({});
    fs::current_path(previous_);
    platform::setDefaultFolder(previous_.string());
  }

  fs::path path(const std::string& name) const { return fs::path(dir_.path().toStdString()) / name; }

  // A 2 x 2 picture of one colour in BMP, PCX, JPG or TIF, by the name's extension.
  void picture(const std::string& name, std::uint32_t rgb = 0xFF0000, int w = 2, int h = 2) {
    const std::string ext = fs::path(name).extension().string();
    if (ext == ".pcx" || ext == ".PCX") {
      fixtures::writeFile(path(name), fixtures::pcx8(w, h, {rgb}, [](int, int) { return 0; }));
    } else if (ext == ".bmp" || ext == ".BMP") {
      fixtures::writeFile(path(name), fixtures::bmp(w, h, 24, {}, {}, [rgb](int, int) { return rgb; }));
    } else {
      QImage image(w, h, QImage::Format_RGB32);
      image.fill(QColor::fromRgb(static_cast<QRgb>(rgb)));
      ASSERT_TRUE(image.save(QString::fromStdString(path(name).string()), ext == ".tif" || ext == ".TIF" ? "TIFF" : "JPG"));
    }
  }

  static std::vector<std::string> entries(IMAGES& dialog) {
    auto* list = dialog.control<gui::LISTBOX>(kList);
    std::vector<std::string> out;
    for (int i = 1; i <= list->ITEMCOUNT(); ++i) out.push_back(list->GETITEM(i));
    return out;
  }
  static std::string selected(IMAGES& dialog) { return dialog.control<gui::LISTBOX>(kList)->CURRENTITEM(); }
  // The user clicks an entry (setting the selection from code notifies nobody).
  static void click(IMAGES& dialog, int itemNo) {
    qobject_cast<QListWidget*>(dialog.control<gui::LISTBOX>(kList)->widget())->setCurrentRow(itemNo - 1);
  }

  QTemporaryDir dir_;
  fs::path previous_;
};

TEST_F(ImagesDialog, ListsThePictureFilesOfTheCheckedTypes) {
  // Each picture a width of its own, so the preview tells which one it shows.
  int width = 2;
  for (const char* name : {"b.bmp", "A.JPG", "c.pcx", "d.tif"}) picture(name, 0xFF0000, width++, 2);
  fixtures::writeFile(path("e.png"), {1, 2, 3});
  fixtures::writeFile(path("notes.txt"), {1});
  fs::create_directory(path("sub"));
  fixtures::writeFile(path("sub/g.bmp"), {1});

  IMAGES dialog(nullptr, "", true);
  EXPECT_EQ(entries(dialog), (std::vector<std::string>{"A.JPG", "b.bmp", "c.pcx", "d.tif"}));
  EXPECT_EQ(selected(dialog), "A.JPG");
  EXPECT_FALSE(dialog.CONTROL(kSelect)->ISENABLED());  // opened for viewing

  // Unchecking all four empties the list and the preview; checking one lists only that type and
  // previews its first entry.
  const auto previewWidth = [&dialog] {
    const platform::BITMAPINFOHEADER* info = platform::DIBGetInfo(dialog.PPREVIEW);
    return info ? int(info->biWidth) : 0;
  };
  for (int n = 1; n <= 4; ++n) dialog.clickButton(104 + n);
  EXPECT_TRUE(entries(dialog).empty());
  EXPECT_EQ(dialog.PPREVIEW, 0u);
  const std::vector<std::string> alone = {"b.bmp", "A.JPG", "c.pcx", "d.tif"};
  for (int n = 1; n <= 4; ++n) {
    dialog.clickButton(104 + n);
    EXPECT_EQ(entries(dialog), std::vector<std::string>{alone[n - 1]});
    EXPECT_EQ(selected(dialog), alone[n - 1]);
    EXPECT_EQ(previewWidth(), n + 1) << alone[n - 1];
    EXPECT_EQ(dialog.previewControl()->PBITMAP, dialog.PPREVIEW);
    dialog.clickButton(104 + n);
  }
}

// A file whose name the program would read as a path (a backslash, a drive prefix) is not
// listed, so deleting or choosing an entry never reaches a file outside the default folder.
TEST_F(ImagesDialog, NamesThatReadAsPathsAreNotListed) {
  fs::create_directory(path("data"));
  picture("outside.bmp");
  fs::current_path(path("data"));
  platform::setDefaultFolder(path("data").string());
  for (const char* name : {"..\\outside.bmp", "c:outside.bmp", "plain.bmp"}) {
    fixtures::writeFile(path("data") / name, fixtures::bmp(2, 2, 24, {}, {}, [](int, int) { return 0u; }));
  }
  IMAGES dialog(nullptr, "");
  EXPECT_EQ(entries(dialog), std::vector<std::string>{"plain.bmp"});
  for (int n = entries(dialog).size(); n > 0; --n) {
    gui::test::answerBox(gui::BOXREPLYOK);
    dialog.clickButton(kDelete);
  }
  EXPECT_TRUE(fs::exists(path("outside.bmp")));
  EXPECT_TRUE(entries(dialog).empty());
}

TEST_F(ImagesDialog, PreselectsTheCurrentPictureIgnoringCaseAndPreviewsIt) {
  picture("a.bmp");
  picture("logo.pcx", 0x00FF00);
  {
    IMAGES dialog(nullptr, "LOGO.PCX");
    EXPECT_EQ(selected(dialog), "logo.pcx");
    ASSERT_NE(dialog.PPREVIEW, 0u);
    EXPECT_EQ(dialog.previewControl()->PBITMAP, dialog.PPREVIEW);
  }
  IMAGES dialog(nullptr, "missing.bmp");
  EXPECT_EQ(selected(dialog), "a.bmp");
}

TEST_F(ImagesDialog, PreviewKeepsTheAspectAndFillsTheLimitingAxis) {
  struct Case { int w, h, W, H; QSize expected; };
  for (const Case& c : std::vector<Case>{
           {200, 100, 120, 120, QSize(118, 59)},  // wider than the control: fills the client width
           {100, 200, 120, 120, QSize(59, 118)},  // taller: fills the client height
           {10, 10, 122, 62, QSize(60, 60)},      // small pictures are enlarged
           {0, 10, 122, 62, QSize()},             // no width: nothing drawn
           {10, 0, 122, 62, QSize()},
           {10, 10, 2, 2, QSize()}}) {            // no client area
    EXPECT_EQ(ISCONTROL::FITTEDSIZE(c.w, c.h, c.W, c.H, 2, 2), c.expected) << c.w << "x" << c.h;
  }

  // Red over blue, so an upside-down preview shows.
  fixtures::writeFile(path("wide.bmp"), fixtures::bmp(40, 10, 24, {}, {}, [](int, int y) {
                        return y < 5 ? 0xFF0000u : 0x0000FFu;
                      }));
  IMAGES dialog(nullptr, "wide.bmp");
  QWidget* preview = dialog.previewControl()->widget();
  preview->resize(102, 102);
  const QImage shown = preview->grab().toImage();
  EXPECT_EQ(shown.pixel(1, 1), qRgb(255, 0, 0));     // client area's top-left corner, upright
  EXPECT_EQ(shown.pixel(100, 25), qRgb(0, 0, 255));  // 100 wide, 25 high
  EXPECT_NE(shown.pixel(50, 27), qRgb(0, 0, 255));   // nothing below
}

// Return held down on the focused Delete: the key's repeats do not answer the question, which
// waits for the user's own Return; that deletes as before.
TEST_F(ImagesDialog, AHeldReturnOnDeleteLeavesTheQuestionWaiting) {
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) picture(name);
  IMAGES dialog(nullptr, "");
  click(dialog, 3);
  dialog.widget()->show();
  bool keptWhileAsked = false;
  const keytest::HeldReturn held = keytest::holdReturnOn(dialog.CONTROL(kDelete)->widget(), 10,
                                                         [&] { keptWhileAsked = fs::exists(path("c.bmp")); });
  EXPECT_EQ(held.question, "The selected image file will be permanently deleted.");
  EXPECT_TRUE(held.waitedThroughRepeats);
  EXPECT_TRUE(keptWhileAsked);
  EXPECT_FALSE(fs::exists(path("c.bmp")));
  EXPECT_EQ(entries(dialog), (std::vector<std::string>{"a.bmp", "b.bmp"}));
  dialog.widget()->hide();
}

TEST_F(ImagesDialog, DeletingAsksAndKeepsTheSelectionWhenCancelled) {
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) picture(name);
  IMAGES dialog(nullptr, "");
  click(dialog, 3);
  ASSERT_EQ(dialog.CFILE, "c.bmp");

  gui::test::answerBox(gui::BOXREPLYCANCEL);
  dialog.clickButton(kDelete);
  ASSERT_EQ(gui::test::boxes().size(), 1u);
  EXPECT_EQ(gui::test::boxes()[0].title, "Delete selected image file?");
  EXPECT_EQ(gui::test::boxes()[0].text, "The selected image file will be permanently deleted.");
  EXPECT_TRUE(fs::exists(path("c.bmp")));
  EXPECT_EQ(selected(dialog), "c.bmp");  // the selection does not move

  gui::test::answerBox(gui::BOXREPLYOK);
  dialog.clickButton(kDelete);
  EXPECT_FALSE(fs::exists(path("c.bmp")));
  EXPECT_EQ(entries(dialog), (std::vector<std::string>{"a.bmp", "b.bmp"}));
  EXPECT_EQ(selected(dialog), "b.bmp");  // the new last entry

  click(dialog, 1);
  gui::test::answerBox(gui::BOXREPLYOK);
  dialog.clickButton(kDelete);
  EXPECT_EQ(entries(dialog), std::vector<std::string>{"b.bmp"});
  EXPECT_EQ(selected(dialog), "b.bmp");

  gui::test::answerBox(gui::BOXREPLYOK);
  dialog.clickButton(kDelete);
  EXPECT_TRUE(entries(dialog).empty());
  EXPECT_NE(dialog.PPREVIEW, 0u);  // the deleted picture stays in the preview
  EXPECT_EQ(gui::test::pending(), 0u);
}

// A file that cannot be deleted is reported; the list keeps it.
TEST_F(ImagesDialog, APictureThatCannotBeDeletedIsReported) {
  picture("a.bmp");
  picture("b.bmp");
  // Root may delete from a read-only folder; an immutable file stops it.
  const std::string file = path("b.bmp").string();
  const bool root = ::geteuid() == 0;
  const std::string lock = root ? "chattr +i '" + file + "' 2>/dev/null" : "chmod a-w '" + path("").string() + "'";
  const std::string unlock = root ? "chattr -i '" + file + "' 2>/dev/null" : "chmod u+w '" + path("").string() + "'";
  if (std::system(lock.c_str()) != 0) GTEST_SKIP() << "no way to make a file undeletable here";
  struct Unlock {
    std::string command;
    ~Unlock() { EXPECT_EQ(std::system(command.c_str()), 0); }
  } unlockAtEnd{unlock};
  {
    IMAGES dialog(nullptr, "b.bmp");
    gui::test::answerBox(gui::BOXREPLYOK);
    gui::test::answerBox(gui::BOXREPLYOK);
    dialog.clickButton(kDelete);
    const auto& boxes = gui::test::boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].title, "Warning");
    EXPECT_EQ(boxes[1].text, "The image file b.bmp could not be deleted: Operation not permitted.");
    EXPECT_EQ(boxes[1].style, gui::BOXOK + gui::BOXICONEXCLAMATION);
    EXPECT_EQ(entries(dialog), (std::vector<std::string>{"a.bmp", "b.bmp"}));
    EXPECT_EQ(selected(dialog), "b.bmp");
  }
  EXPECT_TRUE(fs::exists(file));
}

// A scan saved under a name without an extension is written as a BMP file with ".bmp", so it is
// listed and chosen like any other picture.
TEST_F(ImagesDialog, AScanNamedWithoutExtensionGetsBmp) {
  for (const auto& [typed, saved] : {std::pair{"scan1", "scan1.bmp"}, std::pair{"scan2.", "scan2.bmp"}}) {
    SCOPED_TRACE(typed);
    IMAGES dialog(nullptr, "");
    dialog.clickButton(kScan);
    ASSERT_NE(dialog.OSCANNER->IMAGEGET(1), nullptr);
    gui::test::answerFileDialog(path(typed).string());
    dialog.clickButton(kSelect);
    EXPECT_EQ(dialog.CFILE, saved);
    EXPECT_FALSE(fs::exists(path(typed)));
    EXPECT_EQ(QImage(QString::fromStdString(path(saved).string()), "BMP").size(), QSize(157, 196));
    EXPECT_EQ(selected(dialog), saved);
  }
}

TEST_F(ImagesDialog, SelectEndsWithTheSelectedEntryAndCancelWithZero) {
  picture("a.bmp");
  picture("b.tif");
  {
    IMAGES dialog(nullptr, "b.tif");
    dialog.clickButton(kSelect);
    EXPECT_EQ(dialog.RESULT(), 1);
    EXPECT_EQ(dialog.CFILE, "b.tif");
  }
  {
    IMAGES dialog(nullptr, "b.tif");
    dialog.clickButton(kCancel);
    EXPECT_EQ(dialog.RESULT(), 0);
  }
  fs::remove(path("a.bmp"));
  fs::remove(path("b.tif"));
  IMAGES empty(nullptr, "");
  EXPECT_EQ(empty.PPREVIEW, 0u);
  empty.clickButton(kSelect);
  EXPECT_EQ(empty.RESULT(), 1);
  EXPECT_EQ(empty.CFILE, "");
}

TEST_F(ImagesDialog, AScanSavedAsBmpInTheFolderIsListedAndChosen) {
  picture("a.bmp");
  IMAGES dialog(nullptr, "");
  ASSERT_TRUE(dialog.CONTROL(kScan)->ISENABLED());
  dialog.clickButton(kScan);
  ASSERT_TRUE(!dialog.OSCANNER->isHidden());
  EXPECT_FALSE(dialog.previewControl()->ISVISIBLE());
  ASSERT_NE(dialog.OSCANNER->IMAGEGET(1), nullptr);
  EXPECT_TRUE(dialog.OSCANNER->FITTOWINDOW());

  gui::test::answerFileDialog(path("scan.BMP").string());
  dialog.clickButton(kSelect);
  EXPECT_EQ(dialog.RESULT(), 1);
  EXPECT_EQ(dialog.CFILE, "scan.BMP");
  EXPECT_EQ(entries(dialog), (std::vector<std::string>{"a.bmp", "scan.BMP"}));
  EXPECT_EQ(selected(dialog), "scan.BMP");
  const QImage saved(QString::fromStdString(path("scan.BMP").string()), "BMP");
  EXPECT_EQ(saved.size(), QSize(157, 196));
  EXPECT_FALSE(!dialog.OSCANNER->isHidden());
}

TEST_F(ImagesDialog, AScanIsDiscardedOrOfferedForSavingBeforeAnotherPictureShows) {
  picture("a.bmp");
  picture("b.bmp");
  IMAGES dialog(nullptr, "");

  // Delete while the scan shows: the scan goes, no file is touched.
  dialog.clickButton(kScan);
  gui::test::reset();
  dialog.clickButton(kDelete);
  EXPECT_TRUE(gui::test::boxes().empty());
  EXPECT_FALSE(!dialog.OSCANNER->isHidden());
  EXPECT_TRUE(dialog.previewControl()->ISVISIBLE());
  EXPECT_EQ(dialog.OSCANNER->IMAGEGET(1), nullptr);
  EXPECT_EQ(entries(dialog).size(), 2u);

  // Clicking an entry offers to save the scan; cancelling writes nothing.
  dialog.clickButton(kScan);
  gui::test::answerFileDialog(std::nullopt);
  click(dialog, 2);
  EXPECT_EQ(gui::test::pending(), 0u);
  EXPECT_EQ(entries(dialog).size(), 2u);
  EXPECT_FALSE(!dialog.OSCANNER->isHidden());

  // Saved outside the folder: CFILE is its bare name, the list does not show it, and
  // "&Select" returns the list's entry.
  QTemporaryDir elsewhere;
  const std::string outside = (fs::path(elsewhere.path().toStdString()) / "outside.bmp").string();
  dialog.clickButton(kScan);
  gui::test::answerFileDialog(outside);
  dialog.clickButton(kSelect);
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_EQ(entries(dialog).size(), 2u);
  EXPECT_EQ(dialog.CFILE, selected(dialog));

  // Cancelling the source selection changes nothing.
  platform::scanning::setSourceChooser([](const std::vector<Source>&) { return std::optional<std::size_t>(); });
  dialog.clickButton(kScan);
  EXPECT_FALSE(!dialog.OSCANNER->isHidden());
}

TEST_F(ImagesDialog, ViewCommandOpensTheDialogForViewingOnly) {
  REGISTERIMAGECOMMANDS();
  EXPECT_NE(findShellCommand("VIEWIMAGES"), nullptr);
  picture("a.bmp");
  bool selectEnabled = true;
  gui::test::driveDialog(
      [&](gui::DIALOGWINDOW& d) {
        selectEnabled = d.CONTROL(kSelect)->ISENABLED();
        d.clickButton(kCancel);
      },
      "DlgImages");
  IMAGES dialog(nullptr, "", true);
  EXPECT_EQ(dialog.SHOW(), 0);
  EXPECT_FALSE(selectEnabled);
  EXPECT_EQ(dialog.CAPTION(), "Select an image");
}

}  // namespace
