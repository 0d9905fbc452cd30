// Print dialog tests run in their own default folder (a seating table where they need one), with
// the window layer in test mode and a stand-in for the run: the designer's format copy, its
// tickets per sheet, and a record of what the dialogs asked of the designer and the device.
#pragma once

#include <QComboBox>
#include <string>
#include <vector>

#include "platform/gui/control.h"
#include "platform/gui/dialog_window.h"
#include "tests/printing/recording_run.h"
#include "tables/formats_seating/theater/theater_fixture.h"

class PrintDialogTest : public TheaterTest {
 protected:
  RecordingRun run;

  // Chooses an item of a combo box as the user does (the dialog hears of it).
  static void choose(platform::gui::DIALOGWINDOW& d, int id, int itemNo) {
    auto* box = d.control<platform::gui::COMBOBOX>(id);
    box->CURRENTITEMNO(itemNo);
    emit qobject_cast<QComboBox*>(box->widget())->activated(itemNo - 1);
  }
  static std::vector<std::string> items(platform::gui::DIALOGWINDOW& d, int id) {
    std::vector<std::string> out;
    auto* box = d.control<platform::gui::ListControl>(id);
    for (int i = 1; i <= box->ITEMCOUNT(); ++i) out.push_back(box->GETITEM(i));
    return out;
  }
  static std::string text(platform::gui::DIALOGWINDOW& d, int id) { return d.CONTROL(id)->CAPTION(); }
  static bool enabled(platform::gui::DIALOGWINDOW& d, int id) { return d.CONTROL(id)->ISENABLED(); }
};
