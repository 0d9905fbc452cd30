#pragma once
// The selection frame of the designers and what is computed from it, in canvas pixels (origin
// bottom left, y up): the frame 2 pixels outside the selected element, its two 4 x 4 handles,
// the box a change of the frame repaints, the position-and-size text of the status bar and the
// limits a drag keeps the frame in. Plain functions, shared by the ticket and auction designers.
//
//   frame          (x - 2, y - 2), (w + 4) x (h + 4) for an element at (x, y) of w x h
//   top handle     (frame left + frame width / 2, frame top - 2), 4 x 4: stretches the height
//   right handle   (frame right - 2, frame bottom + frame height / 2), 4 x 4: stretches the width
//   repaint box    the frame's origin, (frame width + 2) x (frame height + 2): the frame and the
//                  2 pixels by which the handles stand out above and to the right
// Half of an odd width or height is rounded down.

#include <optional>
#include <string>
#include <string_view>

#include "platform/gui/geometry.h"

inline constexpr int kFrameMargin = 2;
inline constexpr int kHandleSize = 4;

platform::gui::BoundingBox frameAround(const platform::gui::BoundingBox& element);
platform::gui::BoundingBox elementInFrame(const platform::gui::BoundingBox& frame);
platform::gui::BoundingBox topHandleOf(const platform::gui::BoundingBox& frame);
platform::gui::BoundingBox rightHandleOf(const platform::gui::BoundingBox& frame);
platform::gui::BoundingBox frameRepaintBox(const platform::gui::BoundingBox& frame);

// "Position: x,y  Size: w,h" of an element box in pixels: x and w right-aligned in four
// characters, y and h without blanks (values too wide for four characters are written whole).
std::string pixelPositionText(const platform::gui::BoundingBox& element);
// The ticket designer's text for a frame: in inches for format "T001" (the canvas standing for
// 8.0 x 10.5 inches 0.25 inch in from the sheet's edges, y measured from the top, each number
// with three decimals: "Position: 1.250 , 3.125  Size: 2.000 , 1.050"), in pixels otherwise.
std::string framePositionText(const platform::gui::BoundingBox& frame, std::string_view formatId, int NENDX,
                              int NTOPY);

// What a mouse drag does to the frame. Move (1) takes the frame along; Height (2) and Width (3)
// stretch it by the top or the right handle. Every step is measured from the press.
enum class DragKind { None = 0, Move = 1, Height = 2, Width = 3 };

struct DragStart {
  DragKind kind = DragKind::None;
  platform::gui::Point press;       // the press point
  platform::gui::Point dragOrigin;  // origin of the frame (move) or of the pressed handle
  platform::gui::Dimension frameSize;  // the frame's size at the press
};

struct DragCanvas {
  int NENDX = 0;  // x of the canvas's right edge
  int NTOPY = 0;  // y of its top edge
  platform::gui::BoundingBox area;  // the window's canvas area (left and bottom edges)
  bool LBSBAR = false;              // a bottom scroll bar lifts the lower limit by 17
};

// The frame after the pointer moved to a point, or nullopt when the step is ignored (the
// pointer outside the range the drag accepts: y <= 0 for a move or a height stretch, x >= NENDX
// for a move or a width stretch, x <= 0 for a width stretch). A move keeps the frame 20 pixels inside the
// canvas area's left and bottom edges (37 above the bottom with the scroll bar) and 24 pixels
// inside NENDX and NTOPY; a stretch keeps the frame's top or right edge 24 pixels inside NTOPY
// or NENDX and the frame at least 26 pixels high or wide, so the element keeps at least 22.
// Where the limits conflict (a frame wider or taller than the room, a frame already beyond the
// upper limit) the lower limit holds, so no drag takes an element off the canvas's left or
// bottom edge or leaves it without size.
std::optional<platform::gui::BoundingBox> draggedFrame(const platform::gui::BoundingBox& frame,
                                                       const DragStart& start, platform::gui::Point pointer,
                                                       const DragCanvas& canvas);
