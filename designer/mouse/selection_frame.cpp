/*
 * Computes the selection frame around a selected element, its handles and repaint box, the
 * status-bar position text, and the clamped frame during a mouse drag. frameAround and
 * elementInFrame undo each other: each adds or removes kFrameMargin on every side, so
 * elementInFrame(frameAround(b)) gives b back. The handle and repaint boxes come from the frame
 * alone. framePositionText turns the frame back into its element before formatting, and
 * draggedFrame works on a copy of the frame, changing only its size for a stretch and only its
 * origin for a move. No state is kept between calls.
 */
#include "designer/mouse/selection_frame.h"

#include <algorithm>

#include "platform/runtime/strings.h"

using platform::gui::BoundingBox;
using platform::gui::Dimension;
using platform::gui::Point;

namespace {

constexpr int kMoveNear = 20;      // a moved frame's distance to the left and bottom edges
constexpr int kFar = 24;           // the frame's distance to NENDX and NTOPY
constexpr int kStretchHandle = 22; // a handle's distance to NENDX and NTOPY
constexpr int kMinFrame = 24;      // a handle stays this far from the frame's opposite edge
// Extra height added to the lower move limit when the canvas shows a bottom scroll bar.
constexpr int kBottomBar = 17;

// A number in a field of the given width, written whole when it does not fit.
std::string fitted(double value, int width, int decimals) {
  std::string s = platform::Str(value, width, decimals);
  // A result that starts with '*' is taken as a value too wide for the field. It is formatted
  // again in a 40-character field and trimmed, so the number appears whole and without padding.
  if (!s.empty() && s.front() == '*') s = platform::Trim(platform::Str(value, 40, decimals));
  return s;
}

}  // namespace

BoundingBox frameAround(const BoundingBox& element) {
  return BoundingBox{Point{element.origin.x - kFrameMargin, element.origin.y - kFrameMargin},
                     Dimension{element.size.width + 2 * kFrameMargin, element.size.height + 2 * kFrameMargin}};
}

BoundingBox elementInFrame(const BoundingBox& frame) {
  return BoundingBox{Point{frame.origin.x + kFrameMargin, frame.origin.y + kFrameMargin},
                     Dimension{frame.size.width - 2 * kFrameMargin, frame.size.height - 2 * kFrameMargin}};
}

BoundingBox topHandleOf(const BoundingBox& frame) {
  return BoundingBox{Point{frame.left() + frame.size.width / 2, frame.top() - kFrameMargin},
                     Dimension{kHandleSize, kHandleSize}};
}

BoundingBox rightHandleOf(const BoundingBox& frame) {
  return BoundingBox{Point{frame.right() - kFrameMargin, frame.bottom() + frame.size.height / 2},
                     Dimension{kHandleSize, kHandleSize}};
}

BoundingBox frameRepaintBox(const BoundingBox& frame) {
  return BoundingBox{frame.origin, Dimension{frame.size.width + 2, frame.size.height + 2}};
}

std::string pixelPositionText(const BoundingBox& e) {
  return "Position: " + fitted(e.origin.x, 4, 0) + "," + platform::Trim(fitted(e.origin.y, 4, 0)) +
         "  Size: " + fitted(e.size.width, 4, 0) + "," + platform::Trim(fitted(e.size.height, 4, 0));
}

std::string framePositionText(const BoundingBox& frame, std::string_view formatId, int NENDX, int NTOPY) {
  const BoundingBox e = elementInFrame(frame);
  // Any other format, or a canvas without positive extents (which the divisions below need), falls
  // back to the pixel text.
  if (formatId != "T001" || NENDX <= 0 || NTOPY <= 0) return pixelPositionText(e);
  // Three decimals in a six-character field, with the padding trimmed.
  auto inches = [](double v) { return platform::Trim(fitted(v, 6, 3)); };
  // Example with NENDX 800, NTOPY 1050 and an element at (100, 700) of 200 x 105: x = 100 * 8 /
  // 800 + 0.25 = 1.250, y = (1050 - 700) * 10.5 / 1050 + 0.25 = 3.750, w = 2.000, h = 1.050. y is
  // flipped because canvas y grows upward while inches count down from the top.
  const double x = e.origin.x * 8.0 / NENDX + 0.25;
  const double y = (NTOPY - e.origin.y) * 10.5 / NTOPY + 0.25;
  const double w = e.size.width * 8.0 / NENDX;
  const double h = e.size.height * 10.5 / NTOPY;
  return "Position: " + inches(x) + " , " + inches(y) + "  Size: " + inches(w) + " , " + inches(h);
}

std::optional<BoundingBox> draggedFrame(const BoundingBox& frame, const DragStart& start, Point pointer,
                                        const DragCanvas& canvas) {
  // The offset is measured from the press, not from the previous step, so p is where the dragged
  // origin (the frame's or the handle's) would be now.
  const int dx = pointer.x - start.press.x;
  const int dy = pointer.y - start.press.y;
  Point p{start.dragOrigin.x + dx, start.dragOrigin.y + dy};
  BoundingBox out = frame;
  switch (start.kind) {
    case DragKind::Height: {
      if (pointer.y <= 0) return std::nullopt;
      // The upper limit is checked first: the handle's top must stay kStretchHandle below NTOPY.
      // With NTOPY 1050, a handle at p.y 1030 gives 1034 >= 1028, so p.y becomes 1024.
      if (p.y + kHandleSize >= canvas.NTOPY - kStretchHandle)
        p.y = canvas.NTOPY - kStretchHandle - kHandleSize;
      else if (p.y <= frame.bottom() + kMinFrame)
        p.y = frame.bottom() + kMinFrame;
      // This is applied after the upper clamp, so when the two limits cross the minimum frame
      // height wins.
      p.y = std::max(p.y, frame.bottom() + kMinFrame);
      // The height grows by the handle's travel from its start. The origin stays, so the frame
      // stretches upward.
      out.size = Dimension{start.frameSize.width, start.frameSize.height + p.y - start.dragOrigin.y};
      return out;
    }
    case DragKind::Width: {
      if (pointer.x <= 0 || pointer.x >= canvas.NENDX) return std::nullopt;
      if (p.x + kHandleSize > canvas.NENDX - kStretchHandle)
        p.x = canvas.NENDX - kStretchHandle - kHandleSize;
      else if (p.x <= frame.left() + kMinFrame)
        p.x = frame.left() + kMinFrame;
      p.x = std::max(p.x, frame.left() + kMinFrame);
      // The width grows by the handle's travel. The origin stays, so the frame stretches to the
      // right.
      out.size = Dimension{start.frameSize.width + p.x - start.dragOrigin.x, start.frameSize.height};
      return out;
    }
    case DragKind::Move: {
      if (pointer.x >= canvas.NENDX || pointer.y <= 0) return std::nullopt;
      // These are the lower limits of the frame's origin, measured from the canvas area's left and
      // bottom edges.
      const int left = canvas.area.left() + kMoveNear;
      const int bottom = canvas.area.bottom() + kMoveNear + (canvas.LBSBAR ? kBottomBar : 0);
      // With NENDX 800 and a frame 200 wide, p.x 600 gives 800 > 776, so p.x becomes 576.
      if (p.x + frame.size.width > canvas.NENDX - kFar)
        p.x = canvas.NENDX - kFar - frame.size.width;
      else if (p.x < left)
        p.x = left;
      if (p.y + frame.size.height > canvas.NTOPY - kFar)
        p.y = canvas.NTOPY - kFar - frame.size.height;
      else if (p.y < bottom)
        p.y = bottom;
      // These are reapplied last so that the lower limits hold when the frame is wider or taller
      // than the room between the limits.
      p.x = std::max(p.x, left);
      p.y = std::max(p.y, bottom);
      out.origin = p;
      return out;
    }
    // With no drag kind set, the step changes nothing.
    case DragKind::None:
      break;
  }
  return std::nullopt;
}
