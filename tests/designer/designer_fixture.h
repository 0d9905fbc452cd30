// Shared set-up of the designer tests: one application for the process with fixed metrics and
// the test seam on, the program's classes registered, and a temporary default folder holding
// the shipped formats and an empty composition table.
#pragma once

#include <gtest/gtest.h>

#include <QPointer>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/gui/dialog_window.h"

class QWidget;
class STANDARDSHELLWINDOW;
class TICKETS;

namespace designertest {

void ensureApplication();
// Runs the posted deletions and events.
void flushEvents();
// Asks a window's canvas for its context menu from the keyboard: at the pointer when one is
// given, else with the Menu key pressed on the canvas while the pointer is away from it.
void keyboardMenuRequest(platform::gui::Window& w, std::optional<platform::gui::Point> pointer);

class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path path(const std::string& name) const;

 private:
  QTemporaryDir dir_;
  std::filesystem::path previous_;
};

// A shown shell whose canvas area is the given size, and designers opened in it.
class DesignerTest : public FolderTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Resizes the shell so that its area for child windows is width x height while the designer
  // toolbar shows.
  void shellArea(int width, int height);
  // Opens a designer through the layout selection, which the driver answers (New by default).
  TICKETS* open(const std::string& formatArg,
                std::function<void(platform::gui::DIALOGWINDOW&)> select = clickNew);
  static void clickNew(platform::gui::DIALOGWINDOW& d) { d.clickButton(107); }
  static void clickOpen(platform::gui::DIALOGWINDOW& d) { d.clickButton(100); }
  static void clickCancel(platform::gui::DIALOGWINDOW& d) { d.clickButton(105); }
  // Answers the next save dialog with the name.
  static void answerSave(const std::string& name);

  QPointer<STANDARDSHELLWINDOW> shell;
};

// Saves a picture of the widget as <name>.png in $ADMITRON_SHOTS (in /tmp when it is not set),
// for a person to look at, after letting it paint.
void shoot(QWidget* widget, const std::string& name);

// Shoots the shell in each mode of a designer (the ticket or the auction designer), named
// <tag>_preview, _select, _text and, when the composition has a background picture,
// _background; `inSelect` runs once select mode is on (a click that shows the selection frame,
// say). Then the designer is closed.
template <class Designer>
void shootModes(QWidget* shell, Designer& w, const std::string& tag, const std::function<void()>& inSelect = {}) {
  w.FORMVIEW();
  shoot(shell, tag + "_preview");
  w.EDITLAYOUT();
  if (inSelect) inSelect();
  shoot(shell, tag + "_select");
  w.EDITFORM();
  shoot(shell, tag + "_text");
  if (w.ISBACKGROUND()) {
    w.EDITBACK();
    shoot(shell, tag + "_background");
  }
  w.DESTROY();
  flushEvents();
}

// The values of one record of a table as python3-dbf reads them: field=value lines.
std::string readWithPythonDbf(const std::filesystem::path& table, int record, const std::string& fields);

}  // namespace designertest
