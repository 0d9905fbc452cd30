#include "tables/formats_seating/theater/save_msg.h"

#include "tables/formats_seating/theater/theater_templates.h"

SAVEMSG::SAVEMSG(platform::gui::Window* owner) : DIALOGWINDOW(owner, theater::kSaveMsg, true) {
  CAPTION("Saving");
}

int SAVEMSG::SHOW(int showState) {
  TOPMOST(true);
  REGISTERTIMER(2, true);
  return DIALOGWINDOW::SHOW(showState);
}

// Ends the modal show. The box is released by its owner once the show has returned.
void SAVEMSG::TIMER() {
  UNREGISTERTIMER();
  if (!isEnded()) ENDDIALOG(0);
}
