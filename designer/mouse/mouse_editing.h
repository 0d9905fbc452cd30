#pragma once
// Mouse editing steps shared by the ticket and the auction designer. Both windows hold the
// members the steps read (OMDPOINT, ORECT, ORECTT, ORECTR, OSELEDIT, NRECTNUM, ODRAGORI, ORECTSIZ,
// ORECTORI, LEDLAY, LCHANGE, NENDX, NTOPY, LBSBAR, OOLEO) in their common base DesignerWindow
// (designer/window/designer_window.h); the steps are templates over the designer class.

#include <QCursor>
#include <memory>

#include "designer/mouse/selection_frame.h"
#include "designer/window/element_spec.h"
#include "designer/window/popup_menus.h"
#include "platform/gui/control.h"
#include "platform/gui/drawing.h"
#include "platform/gui/events.h"
#include "platform/gui/shell_window.h"
#include "platform/gui/status_bar.h"
#include "platform/gui/window.h"

namespace mouseediting {

// A control takes part in a hit test when it exists and is shown.
inline bool hits(const platform::gui::Control* control, platform::gui::Point p) {
  return control && control->ISVISIBLE() && control->BOUNDINGBOX().contains(p);
}

inline platform::gui::BoundingBox boxOf(const platform::gui::RECTANGLEOBJECT& r) { return r.BOUNDINGBOX(); }

// A rectangle drawing object over a box: the frame with a hollow brush, the handles with the
// window's defaults.
inline std::unique_ptr<platform::gui::RECTANGLEOBJECT> frameObject(const platform::gui::BoundingBox& frame) {
  auto r = std::make_unique<platform::gui::RECTANGLEOBJECT>(frame.origin, frame.size);
  r->BRUSH(platform::gui::BRUSH{platform::gui::BRUSHHOLLOW});
  return r;
}
inline std::unique_ptr<platform::gui::RECTANGLEOBJECT> handleObject(const platform::gui::BoundingBox& handle) {
  auto r = std::make_unique<platform::gui::RECTANGLEOBJECT>(handle.origin, handle.size);
  r->BRUSH(platform::gui::BRUSH{platform::gui::BRUSHSOLID, Qt::white});
  return r;
}

// The same drawing object over another box, keeping its pen and brush.
inline std::unique_ptr<platform::gui::RECTANGLEOBJECT> moved(const platform::gui::RECTANGLEOBJECT& r,
                                                             const platform::gui::BoundingBox& box) {
  auto out = std::make_unique<platform::gui::RECTANGLEOBJECT>(box.origin, box.size);
  out->BRUSH(r.BRUSH());
  if (r.ownPen()) out->PEN(*r.ownPen());
  return out;
}

// The shell's status bar of a designer (nullptr when its owner is no shell).
inline platform::gui::STATUSBAR* statusBarOf(const platform::gui::Window& window) {
  auto* shell = dynamic_cast<platform::gui::SHELLWINDOW*>(window.OWNER());
  return shell ? shell->STATUSBAR() : nullptr;
}
inline void setControlText(const platform::gui::Window& window, const std::string& text) {
  if (auto* bar = statusBarOf(window)) bar->CONTROLTEXT(text);
}

// The popup of the selected picture of slot 21 to 23, which becomes OSELIMAGE: with a background
// picture in the composition its layer items say whether the picture lies under the background
// (flag "U": 25731 checked) or over it (" ", none or "O": 25730 checked); without one they are
// removed. The caller attaches and shows it.
template <class W>
IDMENU* picturePopup(W& w, int slot) {
  w.OSELIMAGE = w.OOLEO[slot - 20];
  auto* menu = new IDMENU(&w);
  const char flag = specChar(w.ALAYOUT[slot], 72);
  const bool background = w.ISBACKGROUND();
  if (flag == 'U' && background) {
    menu->CHECKITEM(25731);
    menu->UNCHECKITEM(25730);
  } else if ((flag == ' ' || flag == '\0' || flag == 'O') && background) {
    menu->CHECKITEM(25730);
    menu->UNCHECKITEM(25731);
  } else {
    menu->DELETEITEM(25730);
    menu->DELETEITEM(25731);
  }
  return menu;
}

// Whether the press point lies on a shown picture control (pictures 2, 1, 3).
template <class W>
bool _POINTINIMAGE(const W& w) {
  if (!w.OMDPOINT) return false;
  for (int n : {2, 1, 3})
    if (hits(w.OOLEO[n], *w.OMDPOINT)) return true;
  return false;
}

// The point a keyboard request for the context menu stands for: in select and background mode
// the middle of the selection frame while there is one, so that the request opens the
// selection's popup; the pointer (or a free place of the shown canvas) otherwise.
template <class W>
platform::gui::Point keyboardMenuPoint(const W& w, platform::gui::Point otherwise) {
  if (!w.LEDLAY || !w.ORECT) return otherwise;
  const auto frame = boxOf(*w.ORECT);
  return platform::gui::Point{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
}

// Puts the selection frame with both handles around an element box.
template <class W>
void makeFrame(W& w, const platform::gui::BoundingBox& element) {
  const auto frame = frameAround(element);
  w.ORECT = frameObject(frame);
  w.ORECTT = handleObject(topHandleOf(frame));
  w.ORECTR = handleObject(rightHandleOf(frame));
}

// Destroys the frame and the handles there are, and repaints where they were (the frame's
// repaint box). Nothing without a frame.
template <class W>
void dropFrame(W& w) {
  w.dropSelectionFrame(true, W::kHandlesRepaint);
}

// Turns the selection into the frame of a pending duplicate of the element box: the frame in
// colour 4 without handles, which the user drags to where the copy goes.
template <class W>
void makeDuplicateFrame(W& w, const platform::gui::BoundingBox& element) {
  const auto frame = frameAround(element);
  w.ORECT = frameObject(frame);
  w.ORECT->PEN(platform::gui::PEN{platform::gui::predefinedColour(4)});
  w.ORECTT.reset();
  w.ORECTR.reset();
  w.REPAINTBOUNDINGBOX(frameRepaintBox(frame));
}

// Draws the frame, and the handles when both exist.
template <class W>
void drawFrame(W& w) {
  if (!w.ORECT) return;
  w.DRAW(*w.ORECT);
  if (w.ORECTT && w.ORECTR) {
    w.DRAW(*w.ORECTT);
    w.DRAW(*w.ORECTR);
  }
}

// A left press in select or background mode while a frame exists: a stretch by the top or
// the right handle, a move inside the frame, or the selection dropped outside it.
template <class W>
void pressOnFrame(W& w) {
  const auto frame = boxOf(*w.ORECT);
  const auto p = *w.OMDPOINT;
  w.ORECTSIZ = frame.size;
  w.ORECTORI = frame.origin;
  if (w.ORECTT && boxOf(*w.ORECTT).contains(p)) {
    w.ODRAGORI = boxOf(*w.ORECTT).origin;
    w.NRECTNUM = static_cast<int>(DragKind::Height);
  } else if (w.ORECTR && boxOf(*w.ORECTR).contains(p)) {
    w.ODRAGORI = boxOf(*w.ORECTR).origin;
    w.NRECTNUM = static_cast<int>(DragKind::Width);
  } else if (frame.contains(p)) {
    w.POINTER(platform::gui::POINTERFOURARROW);
    w.ODRAGORI = frame.origin;
    w.NRECTNUM = static_cast<int>(DragKind::Move);
  } else {
    dropFrame(w);
  }
}

// One step of a drag with the left button held: the frame follows the pointer within the
// limits; the composition is marked changed. showText writes the status text.
template <class W, class ShowText>
void dragStep(W& w, const platform::gui::MouseEvent& event, ShowText showText) {
  if (!(event.buttons & platform::gui::kButtonLeft) || !w.OMDPOINT || !w.LEDLAY || !w.ORECT) return;
  if (w.NRECTNUM == 0 || !w.ODRAGORI || !w.ORECTSIZ) return;
  const DragStart start{static_cast<DragKind>(w.NRECTNUM), *w.OMDPOINT, *w.ODRAGORI, *w.ORECTSIZ};
  const DragCanvas canvas{w.NENDX, w.NTOPY, w.CANVASAREA(), w.LBSBAR};
  const auto old = boxOf(*w.ORECT);
  const auto frame = draggedFrame(old, start, event.position, canvas);
  if (!frame) return;
  w.LCHANGE = true;
  w.ORECT = moved(*w.ORECT, *frame);
  if (w.ORECTT && w.ORECTR) {
    w.ORECTT = moved(*w.ORECTT, topHandleOf(*frame));
    w.ORECTR = moved(*w.ORECTR, rightHandleOf(*frame));
  }
  // The frame is drawn by the paint handler: the old place and the new one are repainted.
  w.REPAINTBOUNDINGBOX(frameRepaintBox(old));
  w.REPAINTBOUNDINGBOX(frameRepaintBox(*frame));
  showText();
}

// The pointer: the size cursors over the handles of a frame, the window's default elsewhere.
template <class W>
void pointerOverHandles(W& w, const platform::gui::MouseEvent& event, const QCursor& sizeHeight,
                        const QCursor& sizeWidth) {
  w.POINTER(platform::gui::POINTERARROW);
  if (!w.LEDLAY || !w.ORECT || !w.ORECTT || !w.ORECTR) return;
  if (boxOf(*w.ORECTT).contains(event.position))
    w.POINTER(sizeHeight);
  else if (boxOf(*w.ORECTR).contains(event.position))
    w.POINTER(sizeWidth);
}

}  // namespace mouseediting
