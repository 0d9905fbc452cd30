// The program's ending: the application object owns the Qt application and the windows; its
// destruction must take the windows down before the Qt application goes (no crash at exit).
// A process of its own, since it creates and ends the Qt application itself.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

#include "platform/gui/application.h"
#include "platform/gui/data_window.h"
#include "platform/gui/shell_window.h"
#include "platform/gui/test_seam.h"

using namespace platform::gui;

TEST(Exit, EndingTheApplicationTakesItsWindowsFirst) {
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  test::setTestMode(true);
  QPointer<SHELLWINDOW> shell;
  {
    int argc = 1;
    char name[] = "admitron";
    char* argv[] = {name, nullptr};
    APPLICATION app(argc, argv);
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    shell = new SHELLWINDOW(&app);
    EXPECT_EQ(app.mainShell(), shell.data());
    auto* child = new DATAWINDOW(shell);
    child->SHOW();
    shell->SHOW();
    // The application goes while its shell and the shell's child are still up.
  }
  EXPECT_TRUE(shell.isNull());
  EXPECT_EQ(QCoreApplication::instance(), nullptr);
}
