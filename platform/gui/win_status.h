// The status-bar text of a designer's mode, read from the mode buttons of the shell's designer
// toolbar; the ticket and auction designers and the theater setup dialog write it into the
// shell's status bar. It lives here, with the toolbar it reads, so that the theater dialog below
// the designers can use it.
#pragma once

#include <string>

namespace platform::gui {
class Window;
}

// " " when the window has no visible toolbar; else the text of the first disabled mode button
// of preview (13123), text (13122), select (13121) and background (13124) mode; "" when all are
// enabled.
std::string WINSTATUS(platform::gui::Window* window);
