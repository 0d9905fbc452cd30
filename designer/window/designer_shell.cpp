/*
 * Provides the helpers a designer window uses toward its shell, its tables and its element
 * controls. The functions that take the shell do nothing when it is null, and they touch its menu,
 * toolbar and status bar only when each exists. TAKESHELL and RELEASESHELL bracket a designer's
 * life, SHOWDESIGNERMODE runs on each mode change, and DESIGNERMAYCLOSE decides a close. The
 * printer helpers read or write the shell's printer setting globals directly.
 */
#include "designer/window/designer_shell.h"

#include "designer/window/layout_dialogs.h"
#include "platform/gui/win_status.h"
#include "platform/gui/menu.h"
#include "platform/gui/message_box.h"
#include "platform/gui/status_bar.h"
#include "platform/gui/toolbar.h"
#include "shell/settings_table.h"
#include "shell/standardshellwindow.h"
#include "tables/formats_seating/formats.h"
#include "tables/layouts/layouts.h"

using namespace platform::gui;

namespace {

constexpr int kSelectionItems[] = {22235, 22237, 22236, 22238, 22239, 22240, 22243};
constexpr int kModeButtons[] = {13121, 13122, 13123, 13124};
constexpr int kFontButtons[] = {13110, 13111, 13112, 13113};

}  // namespace

bool designerTablesOpen() {
  {
    FORMATS formats;
    if (!formats.isOpen()) return false;
    formats.CLOSE();
  }
  LAYOUTS layouts;
  if (!layouts.isOpen()) return false;
  layouts.CLOSE();
  return true;
}

std::optional<CanvasSize> designerCanvas(Window* owner, const std::string& formatId) {
  const auto canvas = formatCanvasSize(formatId);
  if (!canvas) {
    // The warning names the format unless the id is empty. The box is shown and destroyed before
    // the empty result is returned.
    const std::string text = formatId.empty() ? std::string("The format table holds no sheet format of this kind.")
                                              : "The format table holds no sheet format " + formatId + ".";
    WARNINGBOX box(owner, "Format not found", text);
    box.SHOW();
    box.DESTROY();
  }
  return canvas;
}

void TAKESHELL(STANDARDSHELLWINDOW* shell) {
  if (!shell) return;
  if (MENU* menu = shell->MENU())
    for (int id : kSelectionItems) menu->DISABLEITEM(id);
  if (TOOLBAR* toolbar = shell->TOOLBAR()) toolbar->SHOW();
}

void RELEASESHELL(STANDARDSHELLWINDOW* shell) {
  if (!shell) return;
  if (MENU* menu = shell->MENU())
    for (int id : kSelectionItems) menu->ENABLEITEM(id);
  if (TOOLBAR* toolbar = shell->TOOLBAR()) toolbar->HIDE();
  // The position and size of an element of the closed designer mean nothing any more.
  if (STATUSBAR* bar = shell->STATUSBAR()) bar->CONTROLTEXT("");
}

void SHOWDESIGNERMODE(STANDARDSHELLWINDOW* shell, int modeButton) {
  if (!shell) return;
  if (TOOLBAR* toolbar = shell->TOOLBAR()) {
    // The active mode's button is disabled and every other mode button enabled. The font buttons
    // are enabled only for 13122.
    for (int id : kModeButtons) id == modeButton ? toolbar->DISABLEITEM(id) : toolbar->ENABLEITEM(id);
    for (int id : kFontButtons) modeButton == 13122 ? toolbar->ENABLEITEM(id) : toolbar->DISABLEITEM(id);
  }
  // The mode text is taken from WINSTATUS after the toolbar has been updated.
  if (STATUSBAR* bar = shell->STATUSBAR()) bar->PERMANENTTEXT(WINSTATUS(shell));
}

bool DESIGNERMAYCLOSE(STANDARDSHELLWINDOW* shell, bool printing, bool changed, const std::function<bool()>& save) {
  if (printing) {
    TONE(300, 55);  // one tick
    return false;
  }
  if (changed) {
    // SAVER reply 1 saves, and a failed save keeps the designer open. Reply 2 discards the
    // changes, and any other reply keeps the designer open.
    switch (SAVER(nullptr)) {
      case 1:
        if (!save()) return false;
        break;
      case 2: break;
      default: return false;
    }
  }
  if (shell)
    if (STATUSBAR* bar = shell->STATUSBAR()) bar->PERMANENTTEXT(" ");
  return true;
}

PrinterOptions shellPrinterOptions() {
  // The values are read from the shell's printer setting globals at the moment of the call.
  return PrinterOptions{.setSize = LPSETSIZ, .edgeFeed = LPMFEDGE, .rightEdge = LRITEDGE, .spool = LPJSPOOL,
                        .reverseRotation = LPFROT};
}

void keepShellRightEdge(bool rightEdge) { LRITEDGE = rightEdge; }

bool ASKFORBACKGROUND(Window* owner, bool picturesFull) {
  if (picturesFull) {
    // The warning is shown from a temporary, and no question is asked.
    WARNINGBOX(owner, "Background can not be selected.", "No image objects available.").SHOW();
    return false;
  }
  return messageBox(owner, "No background image currently selected.", "Add a background image?",
                    BOXYESNO + BOXICONQUESTION) == BOXREPLYYES;
}

void showDisabled(Control& control) {
  control.DISABLE();
  // Outside text mode a block shows its text from the top, as the preview and the page do,
  // even when the user scrolled it while typing.
  if (auto* edit = dynamic_cast<MULTILINEEDIT*>(&control)) edit->SCROLLTOTOP();
  if (!control.ISVISIBLE()) control.SHOW();
}

void showEnabled(Control& control) {
  control.ENABLE();
  // The control is shown only when hidden, after it has been enabled.
  if (!control.ISVISIBLE()) control.SHOW();
}

void hideControl(Control& control) { control.HIDE(); }
