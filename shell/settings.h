// The settings table "sysset.dbf" and the five printer options it keeps.
#pragma once

#include "platform/gui/dialog_window.h"

// The printer options, run-wide. Loaded once at start-up (PREPARESETTINGS), changed by the
// printer settings dialog; the print commands also overwrite LRITEDGE in memory.
extern bool LPMFEDGE;  // manual feed edge justified (else centred)
extern bool LRITEDGE;  // in landscape the right edge exits first (else the left)
extern bool LPJSPOOL;  // a print run may be spooled as one job of many pages
extern bool LPFROT;    // rotated fields print with the opposite rotation
extern bool LPSETSIZ;  // a print command sets the printer's paper size from the format

// Start-up step: puts the shipped settings table in place when the user has none, adds the
// fields an older table lacks, and reads the five options (the defaults when the table cannot
// be opened). Works on files of the default folder.
void PREPARESETTINGS();

// Writes the five options into the settings table's first record; FALSE when it could not be
// opened (the failure goes to the default error handler).
bool SAVEPRINTEROPTIONS();

// The printer settings dialog of the Utilities menu.
class PRINTSETDLG : public platform::gui::DIALOGWINDOW {
 public:
  explicit PRINTSETDLG(platform::gui::Window* owner);
  void POSTINIT();
  void BUTTONCLICK(const platform::gui::ControlEvent& event) override;
};
