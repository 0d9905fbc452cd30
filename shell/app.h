// The application object and the run-wide values the start-up fixes: the default folder, the
// custom-formats flag and the date and number conventions.
#pragma once

#include <QPointer>
#include <string>

#include "platform/gui/application.h"
#include "shell/splashscreen.h"
#include "shell/standardshellwindow.h"

// TRUE when the format table held a custom format ("C...") at start-up.
extern bool CUSTOMFORMATS;

// The default folder with a trailing separator ("/" alone for the root); every data file of
// the program is named in it. The full path of a bare file name is DEFAULTFOLDER() + name.
std::string DEFAULTFOLDER();

// Registers what commands and templates name: the dialog classes a command may create, and the
// bitmap and icon resources of the dialog templates. Runs once before the application starts.
void REGISTERCLASSES();

// Fixes the date, time and number conventions of the run whatever the locale says: dates
// "MM/DD/YY", decimal point ".", thousands separator ",", 24-hour time.
void APPLYCONVENTIONS();

// Start-up housekeeping of the default folder: completes a replacement of files that a killed
// run left half done and removes the scratch files of runs that ended without cleaning up. What
// stood in the way (another copy of the program is changing the folder's files), in words for the
// user; "" when the folder is tidy.
std::string TIDYDATAFOLDER();

class APP : public platform::gui::APPLICATION {
 public:
  using platform::gui::APPLICATION::APPLICATION;

  // Shows the splash; returns the application object.
  APP* INITIALIZE();
  // The start-up steps, then the message loop. Returns 0.
  int START() override;

  STANDARDSHELLWINDOW* shell() const { return shell_; }
  SPLASHSCREEN* splash() const { return splash_; }
  // Whether the message loop ran (it does not on the quit path of the first start).
  bool loopRan() const { return loopRan_; }

 protected:
  // The first start's folding in of the shipped tables; FALSE ends the program.
  virtual bool FIRSTSTART(STANDARDSHELLWINDOW& shell);

 private:
  QPointer<SPLASHSCREEN> splash_;
  QPointer<STANDARDSHELLWINDOW> shell_;
  bool loopRan_ = false;
};
