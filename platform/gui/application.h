// The application object: owns the Qt application, fixes the screen metrics, installs the
// runtime's error handler as a message box, runs the message loop. The program's application
// class derives from it and implements START.
#pragma once

#include <memory>
#include <string>

#include "platform/gui/window.h"

class QApplication;

namespace platform::gui {

class SHELLWINDOW;

class APPLICATION : public Window {
 public:
  // Creates the Qt application unless one exists (tests create their own).
  APPLICATION(int& argc, char** argv);
  APPLICATION();  // uses the existing Qt application
  ~APPLICATION() override;

  static APPLICATION* instance();

  // The program's start-up; returns the process exit code.
  virtual int START() { return EXEC(); }

  // Runs the message loop until QUIT (or the main shell window closes). Returns 0.
  int EXEC();
  void QUIT();

  // Dispatches the window messages already waiting, once, and returns when none are left.
  static void DISPATCHWAITING();

  // The shell window whose closing ends the message loop.
  void mainShell(SHELLWINDOW* shell);
  SHELLWINDOW* mainShell() const;
  void shellClosed(SHELLWINDOW* shell);

 private:
  void setUp();
  std::unique_ptr<QApplication> ownedApp_;
  QPointer<SHELLWINDOW> shell_;
  bool looping_ = false;
  bool quitRequested_ = false;
};

// Fixed fonts and metrics of the layer; APPLICATION applies them, tests may call it directly.
void applyFixedMetrics();

}  // namespace platform::gui
