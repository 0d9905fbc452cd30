#include "designer_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

#include "designer/window/tickets.h"
#include "platform/data/workarea.h"
#include "platform/gui/application.h"
#include "platform/gui/test_seam.h"
#include "platform/runtime/files.h"
#include "shell/app.h"

namespace designertest {

void ensureApplication() {
  static bool done = false;
  if (done) return;
  done = true;
  static int argc = 1;
  static char name[] = "admitron_test";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
  platform::gui::applyFixedMetrics();
  platform::gui::test::setTestMode(true);
  REGISTERCLASSES();
  REGISTERTICKETS();
}

void flushEvents() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

void FolderTest::SetUp() {
  ensureApplication();
  platform::gui::test::reset();
  ASSERT_TRUE(dir_.isValid());
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path().toStdString());
  platform::setDefaultFolder(dir_.path().toStdString());
  const std::filesystem::path shipped = std::filesystem::path(ADMITRON_BINARY_DIR) / "shipped";
  std::filesystem::copy_file(shipped / "xformats.dbf", path("TFORMATS.DBF"));
  std::filesystem::copy_file(shipped / "xlayouts.dbf", path("TLAYOUTS.DBF"));
  std::filesystem::copy_file(shipped / "xlayouts.dbt", path("TLAYOUTS.DBT"));
}

void FolderTest::TearDown() {
  EXPECT_EQ(platform::gui::test::pending(), 0u) << "script entries left unused";
  platform::gui::test::reset();
  flushEvents();
  platform::DbCloseAll();
  std::filesystem::current_path(previous_);
  platform::setDefaultFolder(previous_.string());
}

std::filesystem::path FolderTest::path(const std::string& name) const {
  return std::filesystem::path(dir_.path().toStdString()) / name;
}

}  // namespace designertest
