/*
 * The printer setup dialog: on opening it shows the five run-wide printer options, with radio
 * pairs 101/102 and 106/107 for LPMFEDGE and LRITEDGE and check boxes 108 to 110 for the rest. The
 * first push button copies the controls into those options and saves them, and the second closes
 * with result 0.
 */
#include "platform/gui/message_box.h"
#include "resources/templates.h"
#include "shell/settings.h"

using namespace platform::gui;

namespace {

const DialogTemplate& printSetResource() { return *resources::findDialog("PrintSetDlg"); }

}  // namespace

PRINTSETDLG::PRINTSETDLG(Window* owner) : DIALOGWINDOW(owner, printSetResource(), true) {
  CAPTION("Printer Setup");
  POSTINIT();
}

void PRINTSETDLG::POSTINIT() {
  // Presses the button that matches the option and releases its partner; with LPMFEDGE false, 102
  // is pressed and 101 released.
  auto pressPair = [this](int on, int off, bool first) {
    control<RADIOBUTTON>(first ? on : off)->PRESSED(true);
    control<RADIOBUTTON>(first ? off : on)->PRESSED(false);
  };
  pressPair(101, 102, LPMFEDGE);
  pressPair(106, 107, LRITEDGE);
  control<CHECKBOX>(108)->CHECKED(LPJSPOOL);
  control<CHECKBOX>(109)->CHECKED(LPFROT);
  control<CHECKBOX>(110)->CHECKED(LPSETSIZ);
}

void PRINTSETDLG::BUTTONCLICK(const ControlEvent& event) {
  DIALOGWINDOW::BUTTONCLICK(event);
  const std::string name = event.NAME();
  if (name == "PUSHBUTTON1") {
    // When neither button of a pair is pressed, the option keeps its value.
    if (control<RADIOBUTTON>(101)->PRESSED())
      LPMFEDGE = true;
    else if (control<RADIOBUTTON>(102)->PRESSED())
      LPMFEDGE = false;
    if (control<RADIOBUTTON>(106)->PRESSED())
      LRITEDGE = true;
    else if (control<RADIOBUTTON>(107)->PRESSED())
      LRITEDGE = false;
    LPJSPOOL = control<CHECKBOX>(108)->CHECKED();
    LPFROT = control<CHECKBOX>(109)->CHECKED();
    LPSETSIZ = control<CHECKBOX>(110)->CHECKED();
    // Even when the save fails, the options in memory keep the new values and the dialog still
    // ends with 1.
    if (SAVEPRINTEROPTIONS() == SettingsSaved::Repaired) {
      WARNINGBOX box(this, "Printer Setup",
                     std::string("The settings table sysset.dbf was damaged. It has been kept as ") + kDamagedSettings +
                         ", and a new sysset.dbf now holds your printer settings.");
      box.SHOW();
    }
    ENDDIALOG(1);
  } else if (name == "PUSHBUTTON2") {
    ENDDIALOG(0);
  }
}
