#include "tables/formats_seating/theater/theater_setup.h"

#include "tables/formats_seating/theater/dlg_theater.h"

int THEATERSETUP_OPEN(platform::gui::Window* owner) {
  DLGTHEATER dialog(owner);
  // Without its table (the reason has been reported) the window could only show an empty grid
  // whose buttons do nothing.
  if (!dialog.seatingData() || !dialog.seatingData()->isOpen()) {
    dialog.CLOSE();
    dialog.DESTROY();
    return 0;
  }
  const int result = dialog.SHOW();
  // A modal dialog ends without the window's close: ask (only changes still pending are asked
  // about; every button that ends the dialog has cleared them), close it, then release it.
  dialog.QUERYCLOSE();
  dialog.CLOSE();
  dialog.DESTROY();
  return result;
}
