// Text blocks in text mode: the alignment commands rebuild the selected block with its new
// alignment (that rule, the focused block becoming the selection and edits marking the
// composition changed are DesignerWindow's, for both designers).
#include "designer/window/tickets.h"
#include "platform/runtime/strings.h"

using namespace platform::gui;

void TICKETS::LEFT() { changeAlignment("L"); }
void TICKETS::CENTER() { changeAlignment("C"); }
void TICKETS::RIGHT() { changeAlignment("R"); }

// --- the background picture -----------------------------------------------------------------

bool TICKETS::ADDBACKGROUND() {
  const int width = NENDX - 80;
  const int height = LBSBAR ? NTOPY - 97 : NTOPY - 80;
  for (int slot = 21; slot <= 23; ++slot) {
    if (!ElementSpec(ALAYOUT[slot]).isEmpty()) continue;
    ALAYOUT[slot] = ElementSpec::compose("", 40, 40, width, height, "B", Padding::Zeros).text();
    ICONTROL* picture = IMAGELOAD(ALAYOUT[slot], slot);
    OOLEO[slot - 20] = picture;
    if (picture) {
      picture->SHOW();
      picture->DISABLE();
    }
    LCHANGE = true;
    return true;
  }
  return true;
}
