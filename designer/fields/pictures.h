#pragma once

#include <string>

namespace platform::gui {
class Window;
}

// The standard open-file dialog for pictures, starting with all picture kinds; the chosen file
// name, "" when cancelled.
std::string GETIMAGEFILE(platform::gui::Window* owner);
