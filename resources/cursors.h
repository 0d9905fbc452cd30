// Cursor resources, drawn when first asked for.
#pragma once

#include <QCursor>
#include <QImage>
#include <QPoint>
#include <string_view>

namespace resources {

// "IDC_SIZET" (a vertical arrow with a head at each end, hot spot (15, 16)) and "IDC_SIZER" (a
// horizontal one, hot spot (16, 16)): 32 x 32, black arrows with a white outline on a
// transparent ground. Names compare ignoring case; an unknown name gives the arrow pointer.
QCursor cursor(std::string_view name);

// The cursor's picture and hot spot (a null image for an unknown name).
QImage cursorImage(std::string_view name);
QPoint cursorHotSpot(std::string_view name);

}  // namespace resources
