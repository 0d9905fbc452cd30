#pragma once
// What a designer window (the ticket and the auction designer alike) does with the shell it lies
// in: while a designer is open the Selection items of the built-in ticket formats and of the
// auction sheet are disabled and the designer toolbar shows; each mode disables its own button
// of that toolbar and writes its text into the status bar; closing asks about unsaved changes and
// is refused while a print run goes on; a print run takes the shell's printer options.

#include <QPointer>
#include <functional>
#include <optional>
#include <string>

#include "platform/gui/control.h"
#include "printing/sheet_layout.h"
#include "tables/formats_seating/format_records.h"
#include "tables/one_based_array.h"

class STANDARDSHELLWINDOW;

namespace platform::gui {
class Window;
}

// A designer reads and writes the format and the composition table. FALSE when either cannot be
// opened (a read-only or unreadable data folder, a damaged table): the table layer has said why,
// and the designer does not open.
bool designerTablesOpen();
// The canvas size of the format a designer opens on. A designer never opens without its format:
// when the format table holds no record of it, a warning says so and nothing is returned.
std::optional<CanvasSize> designerCanvas(platform::gui::Window* owner, const std::string& formatId);

// Disables the Selection items (22235, 22237, 22236, 22238, 22239, 22240, 22243, in this order)
// and shows the designer toolbar; RELEASESHELL enables them again and hides the toolbar.
void TAKESHELL(STANDARDSHELLWINDOW* shell);
void RELEASESHELL(STANDARDSHELLWINDOW* shell);

// The toolbar of a mode: its own button (13121 select, 13122 text, 13123 preview, 13124
// background) disabled and the other three enabled, the font and alignment buttons 13110-13113
// enabled in text mode only; then the status bar's mode text, read back from the toolbar.
void SHOWDESIGNERMODE(STANDARDSHELLWINDOW* shell, int modeButton);

// A designer's close request: refused with a beep while a print run goes on; with unsaved
// changes asks whether to save (Yes runs `save`, whose FALSE keeps the designer open; Cancel keeps
// it open); the status bar's mode text is cleared when the designer may close.
bool DESIGNERMAYCLOSE(STANDARDSHELLWINDOW* shell, bool printing, bool changed, const std::function<bool()>& save);

// The printer options as the shell's printer settings hold them now: a print command reads them
// once, as its run meets the paper, and hands them to its printer jobs.
PrinterOptions shellPrinterOptions();
// Keeps the landscape exit edge a run took from the driver in the shell's printer settings, where
// the printer settings dialog and the next run find it.
void keepShellRightEdge(bool rightEdge);

// Background mode asked for without a background picture: with all three picture elements in
// use, a warning and FALSE; otherwise the question whether to add one, TRUE for Yes.
bool ASKFORBACKGROUND(platform::gui::Window* owner, bool picturesFull);

// The element controls as the modes show them: every existing control of a member array, a
// control shown (when hidden) and disabled, so that the designer's own mouse handlers get the
// mouse, or shown and enabled to take input, or hidden.
template <class T>
void forEachControl(OneBasedArray<QPointer<T>>& members, const std::function<void(platform::gui::Control&)>& fn) {
  for (int n = 1; n <= members.size(); ++n)
    if (members[n]) fn(*members[n]);
}
void showDisabled(platform::gui::Control& control);
void showEnabled(platform::gui::Control& control);
void hideControl(platform::gui::Control& control);
