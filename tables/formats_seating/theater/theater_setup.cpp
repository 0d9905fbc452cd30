#include "tables/formats_seating/theater/theater_setup.h"

#include "tables/formats_seating/theater/dlg_theater.h"

int THEATERSETUP_OPEN(platform::gui::Window* owner) {
  DLGTHEATER dialog(owner);
  const int result = dialog.SHOW();
  // Close it as the user would (query, close, release), unless that has happened already.
  if (!dialog.isDestroyed() && !dialog.isClosing()) dialog.ENDWINDOW();
  dialog.DESTROY();
  return result;
}
