/*
 * Builds the dialog from its template, loads the named bitmap, fits the window to it and paints it
 * at the origin.
 */
#include "shell/tsize.h"

#include "resources/bitmaps.h"
#include "resources/templates.h"

using namespace platform::gui;

TSIZE::TSIZE(Window* owner, const std::string& bitmapName)
    : DIALOGWINDOW(owner, *resources::findDialog("TSize"), false) {
  CAPTION("Dialog Caption");
  POSTINIT(bitmapName);
}

void TSIZE::POSTINIT(const std::string& bitmapName) {
  name_ = bitmapName;
  bitmap_ = resources::bitmap(bitmapName);
  // A null bitmap leaves the template's size untouched.
  if (!bitmap_.isNull()) SIZE(Dimension{bitmap_.width(), bitmap_.height()});
}

void TSIZE::EXPOSE(ExposeEvent& event) {
  DIALOGWINDOW::EXPOSE(event);
  if (!bitmap_.isNull()) event.drawImage(bitmap_, Point{0, 0});
}
