// The shell's Theater Setup command: shows the theater setup dialog modally for the owner
// window and closes it (with its seating table) before returning the dialog's result.
#pragma once

namespace platform::gui {
class Window;
}

int THEATERSETUP_OPEN(platform::gui::Window* owner);
