// Events the window layer hands to window classes. Positions are in the window's canvas
// coordinates (origin bottom left, y up).
#pragma once

#include <string>

#include "platform/gui/geometry.h"

class QImage;
class QColor;
class QFont;

namespace platform::gdi {
class Surface;
}

namespace platform::gui {

class Control;
class Window;

// Mouse buttons, as bits.
constexpr int kButtonLeft = 1;
constexpr int kButtonRight = 2;
constexpr int kButtonMiddle = 4;
// Modifier keys, as bits.
constexpr int kKeyShift = 1;
constexpr int kKeyControl = 2;

struct MouseEvent {
  Point position;    // canvas position of the pointer
  int button = 0;    // the button that changed (press, release, double click); 0 for moves
  int buttons = 0;   // buttons held down, as bits
  int modifiers = 0;
  bool ISLEFTBUTTON() const { return (button ? button : buttons) & kButtonLeft; }
  bool ISRIGHTBUTTON() const { return (button ? button : buttons) & kButtonRight; }
  Point POSITION() const { return position; }
};

struct KeyEvent {
  int key = 0;        // Windows virtual-key code (13 Enter, 27 Escape, 46 Delete, 65..90 letters)
  std::string text;   // the character typed, UTF-8, when any
  int modifiers = 0;
};

// A paint request: draw on SURFACE(), the canvas's device context. It is y-up (origin at the
// bottom-left corner of the canvas, one unit one pixel, 96 dpi), as every window and control of
// the layer is; a custom control that wants its client area y-down calls
// SURFACE()->setYAxisDown() (see platform/gdi/surface.h for how to paint). The area named is
// what needs drawing; drawing more is harmless. The helpers draw through the same surface.
class ExposeEvent {
 public:
  ExposeEvent(gdi::Surface& surface, BoundingBox box, int canvasHeight)
      : surface_(surface), box_(box), height_(canvasHeight) {}
  gdi::Surface* SURFACE() const { return &surface_; }
  BoundingBox EXPOSEDAREA() const { return box_; }
  int canvasHeight() const { return height_; }

  void drawImage(const QImage& image, Point origin, Dimension size) const;
  void drawImage(const QImage& image, Point origin) const;  // at its own size
  void fillBox(const BoundingBox& b, const QColor& colour) const;
  void drawFrame(const BoundingBox& b, const QColor& colour) const;  // one-pixel outline inside b
  void drawLine(Point from, Point to, const QColor& colour) const;

 private:
  gdi::Surface& surface_;
  BoundingBox box_;
  int height_;
};

// A control's notification to its window (button click, edit change, list selection).
struct ControlEvent {
  Control* control = nullptr;
  Control* CONTROL() const { return control; }
  std::string NAME() const;  // the control's label name in upper case ("" when none)
  int CONTROLID() const;
};

struct FocusEvent {
  Control* control = nullptr;
  bool gotFocus = false;
  Control* CONTROL() const { return control; }
  bool GOTFOCUS() const { return gotFocus; }
};

// The highlight of a menu item: its command id and registered name (0 and "" when the
// highlight left the menu or the menu closed).
struct MenuSelectEvent {
  int id = 0;
  std::string name;
  int ITEMID() const { return id; }
  const std::string& NAMEID() const { return name; }
};

struct ResizeEvent {
  Dimension oldSize;
  Dimension newSize;  // canvas size
  Dimension SIZE() const { return newSize; }
};

}  // namespace platform::gui
