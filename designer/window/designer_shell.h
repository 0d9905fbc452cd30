#pragma once
// What a designer window (the ticket and the auction designer alike) does with the shell it lies
// in: while a designer is open the Selection items of the built-in ticket formats and of the
// auction sheet are disabled and the designer toolbar shows; each mode disables its own button
// of that toolbar and writes its text into the status bar; closing asks about unsaved changes and
// is refused while a print run goes on.

#include <functional>

class STANDARDSHELLWINDOW;

namespace platform::gui {
class Window;
}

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

// Background mode asked for without a background picture: with all three picture elements in
// use, a warning and FALSE; otherwise the question whether to add one, TRUE for Yes.
bool ASKFORBACKGROUND(platform::gui::Window* owner, bool picturesFull);
