/*
 * Brings up the process-wide application once. It then gives each folder test a temporary working
 * and default folder, seeded with the shipped format, layout and picture files, and restores the
 * previous folder afterwards. The designer fixture builds on that: once the folder is ready it
 * clears the ticket globals, shows a standard shell and sizes its canvas area. Its teardown
 * destroys the shell's children before the shell and flushes deferred deletions, then lets the
 * folder teardown close the tables. Dialog answers are queued on the test seam before the call
 * that raises the dialog.
 */
#include "designer_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <cstdlib>

#include "designer/window/tickets.h"
#include "platform/data/workarea.h"
#include "platform/gui/application.h"
#include "platform/gui/test_seam.h"
#include "platform/imaging/vistrel.h"
#include "platform/runtime/files.h"
#include "shell/app.h"
#include "shell/shell_extensions.h"
#include "platform/gui/toolbar.h"
#include "shell/standardshellwindow.h"

namespace designertest {

void ensureApplication() {
  // Every fixture SetUp and some plain tests call this, so the static flag makes the whole set-up
  // run once per process; it is set before the work starts.
  static bool done = false;
  if (done) return;
  done = true;
  static int argc = 1;
  static char name[] = "admitron_test";
  static char* argv[] = {name, nullptr};
  // An existing application is reused; argc and argv are static because QApplication keeps
  // referring to them for its whole lifetime.
  if (!QApplication::instance()) new QApplication(argc, argv);
  platform::gui::applyFixedMetrics();
  platform::gui::test::setTestMode(true);
  platform::imaging::loadVistrel();
  REGISTERCLASSES();
  REGISTERTICKETS();
}

void flushEvents() {
  // Deferred deletions are sent explicitly because processEvents alone does not run them outside
  // an event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

void keyboardMenuRequest(platform::gui::Window& w, std::optional<platform::gui::Point> pointer) {
  if (pointer) {
    w.keyboardContextMenu(pointer);
    return;
  }
  // Parks the pointer well outside the canvas, so the Menu key request cannot be taken as coming
  // from the pointer's position.
  QCursor::setPos(w.canvas()->mapToGlobal(QPoint(-500, -500)));
  QTest::keyClick(w.canvas(), Qt::Key_Menu);
}

void FolderTest::SetUp() {
  ensureApplication();
  platform::gui::test::reset();
  ASSERT_TRUE(dir_.isValid());
  previous_ = std::filesystem::current_path();
  // The previous folder is saved first so TearDown can restore it; relative table and picture
  // names now resolve inside the temporary folder.
  std::filesystem::current_path(dir_.path().toStdString());
  platform::setDefaultFolder(dir_.path().toStdString());
  const std::filesystem::path shipped = std::filesystem::path(ADMITRON_BINARY_DIR) / "shipped";
  // copy_file throws if the target exists, which the fresh temporary folder of each test rules
  // out.
  std::filesystem::copy_file(shipped / "xformats.dbf", path("TFORMATS.DBF"));
  std::filesystem::copy_file(shipped / "xlayouts.dbf", path("TLAYOUTS.DBF"));
  std::filesystem::copy_file(shipped / "xlayouts.dbt", path("TLAYOUTS.DBT"));
  for (const char* picture : {"raffle.bmp", "stage.bmp", "paper.bmp"})
    std::filesystem::copy_file(shipped / picture, path(picture));
}

void FolderTest::TearDown() {
  // Checked before reset, since reset discards the unused entries this counts.
  EXPECT_EQ(platform::gui::test::pending(), 0u) << "script entries left unused";
  platform::gui::test::reset();
  flushEvents();
  // Tables are closed while the working folder is still the temporary one; the folder itself goes
  // when dir_ is destroyed.
  platform::DbCloseAll();
  std::filesystem::current_path(previous_);
  platform::setDefaultFolder(previous_.string());
}

std::filesystem::path FolderTest::path(const std::string& name) const {
  return std::filesystem::path(dir_.path().toStdString()) / name;
}

void DesignerTest::SetUp() {
  FolderTest::SetUp();
  TICKETFORMATID().clear();
  TICKETLAYOUTNAME().clear();
  shell = new STANDARDSHELLWINDOW(nullptr);
  shell->SHOW();
  shellArea(1200, 900);
}

void DesignerTest::TearDown() {
  if (shell) {
    shell->LQUITING = true;
    // Children go first, and any already destroyed are skipped; shell is a QPointer, so it reads
    // null if the shell was deleted elsewhere.
    for (platform::gui::Window* child : shell->children())
      if (child && !child->isDestroyed()) child->DESTROY();
    shell->DESTROY();
  }
  flushEvents();
  FolderTest::TearDown();
}

void DesignerTest::shellArea(int width, int height) {
  // The size the area has while a designer shows the toolbar.
  const bool toolbar = shell->TOOLBAR()->ISVISIBLE();
  shell->TOOLBAR()->SHOW();
  // The frame can change as the window resizes, so each pass corrects the outer size by the
  // remaining difference: an area of 1180x880 inside 1220x960, aiming at 1200x900, asks for
  // 1240x980.
  for (int i = 0; i < 3; ++i) {
    const auto area = shell->CANVASAREA().size;
    const auto outer = shell->SIZE();
    shell->SIZE(platform::gui::Dimension{outer.width + width - area.width, outer.height + height - area.height});
    QCoreApplication::processEvents();
  }
  ASSERT_EQ(shell->CANVASAREA().size, (platform::gui::Dimension{width, height}));
  if (!toolbar) shell->TOOLBAR()->HIDE();
}

TICKETS* DesignerTest::open(const std::string& formatArg, std::function<void(platform::gui::DIALOGWINDOW&)> select) {
  // The answer is queued first because OPEN raises the layout selection itself.
  platform::gui::test::driveDialog(std::move(select), "DlgSelectLayout");
  return TICKETS::OPEN(*shell, formatArg);
}

void DesignerTest::answerSave(const std::string& name) {
  platform::gui::test::driveDialog(
      [name](platform::gui::DIALOGWINDOW& d) {
        d.setText(100, name);
        d.clickButton(102);
      },
      "DlgSaveLayout");
}

void shoot(QWidget* widget, const std::string& name) {
  const char* folder = std::getenv("ADMITRON_SHOTS");
  // Five rounds of event processing let pending paints land before the grab.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  widget->grab().save(QString::fromStdString(std::string(folder ? folder : "/tmp") + "/" + name + ".png"));
}

std::string readWithPythonDbf(const std::filesystem::path& table, int record, const std::string& fields) {
  const std::string script =
      "import sys, dbf\n"
      "t = dbf.Table(sys.argv[1], codepage='cp1252'); t.open(dbf.READ_ONLY)\n"
      "r = t[int(sys.argv[2])]\n"
      "for f in sys.argv[3].split(','):\n"
      "    v = r[f.lower()]\n"
      "    v = v if isinstance(v, str) else ('' if v is None else str(v))\n"
      "    sys.stdout.write(f + '=' + v.replace('\\r\\n', '|') + '\\n')\n";
  QProcess p;
  p.start("/usr/bin/python3", {"-c", QString::fromStdString(script), QString::fromStdString(table.string()),
                               QString::number(record), QString::fromStdString(fields)});
  // After 30 seconds or on a non-zero exit, the error text is returned in place of the output, so
  // a comparison fails with it shown.
  if (!p.waitForFinished(30000) || p.exitCode() != 0)
    return "python3-dbf failed: " + p.readAllStandardError().toStdString();
  return p.readAllStandardOutput().toStdString();
}

}  // namespace designertest
