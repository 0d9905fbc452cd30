/*
 * Helpers the printer jobs call while composing a sheet: they place a control's box in the working
 * form, set the page frame, and scale design boxes into printer pixels.
 */
#include "printing/printer_parts.h"

#include <algorithm>

#include "designer/window/element_spec.h"

using namespace platform::gui;
namespace gdi = platform::gdi;

BoundingBox printedElementBox(const Control* control, bool bottomScrollBar) {
  if (control == nullptr) return {};
  const BoundingBox box = control->BOUNDINGBOX();
  // Only the origin moves into the working form; the size passes through unchanged.
  return BoundingBox{fromControlPosition(box.origin, CoordForm::Working, bottomScrollBar), box.size};
}

PageBox designBox(const BoundingBox& box) { return PageBox{box.left(), box.bottom(), box.size.width, box.size.height}; }

void setUpPageFrame(gdi::Surface* dc) {
  if (dc == nullptr) return;
  // The window and viewport get the same extents, the device's full size, with both origins at 0,
  // so one logical unit is one device pixel; the anisotropic mode is what allows those extents to
  // be set.
  const int width = gdi::GetDeviceCaps(dc, platform::HORZRES);
  const int height = gdi::GetDeviceCaps(dc, platform::VERTRES);
  gdi::SetMapMode(dc, platform::MM_ANISOTROPIC);
  gdi::SetWindowOrgEx(dc, 0, 0);
  gdi::SetViewportOrgEx(dc, 0, 0);
  gdi::SetWindowExtEx(dc, width, height);
  gdi::SetViewportExtEx(dc, width, height);
}

LayerPicture layerPicture(const std::string& fileName, char layer, const BoundingBox& box, const PrintUnits& units) {
  const double f = units.factor();
  // Each value is scaled and truncated on its own: at factor 1.8, origin x 10 gives 18 and width 7
  // gives 12, because 12.6 is truncated.
  return LayerPicture{fileName, layer,
                      PrintUnits::truncate(box.origin.x * f), PrintUnits::truncate(box.origin.y * f),
                      PrintUnits::truncate(box.size.width * f), PrintUnits::truncate(box.size.height * f)};
}

LayerArea canvasLayerArea(const BoundingBox& canvasArea, bool bottomScrollBar, int NENDX, int NTOPY,
                          const PrintUnits& units) {
  const Point corner = fromControlPosition(Point{0, 0}, CoordForm::Working, bottomScrollBar);
  const double f = units.factor();
  // The extent never drops below NENDX by NTOPY, even on a smaller canvas.
  return LayerArea{PrintUnits::truncate(corner.x * f), PrintUnits::truncate(corner.y * f),
                   PrintUnits::truncate(std::max(NENDX, canvasArea.size.width) * f),
                   PrintUnits::truncate(std::max(NTOPY, canvasArea.size.height) * f)};
}
