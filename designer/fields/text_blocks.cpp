// Text blocks in text mode: the alignment commands rebuild the selected block with its new
// alignment (the focused block becoming the selection and edits marking the composition changed
// are DesignerWindow's, for both designers).
#include "designer/window/tickets.h"
#include "platform/runtime/strings.h"

using namespace platform::gui;

namespace {

void changeAlignment(TICKETS& w, const std::string& letter) {
  const std::string flag = (letter == "L" || letter == "C" || letter == "R") ? letter : "C";
  const bool wasChanged = w.LCHANGE;
  if (!w.OSELEDIT) return;
  w.LCHANGE = true;
  for (int n = 1; n <= w.OEDIT.size(); ++n) {
    MULTILINE* old = w.OEDIT[n];
    if (!old || old != w.OSELEDIT) continue;
    const std::string text = old->CAPTION();
    w.ALAYOUT[n] = platform::PadR(specPart(w.ALAYOUT[n], 1, 71), 71) + flag;
    old->DESTROY();
    MULTILINE* block = w.BLOCKLOAD(w.ALAYOUT[n], n);
    w.OEDIT[n] = block;
    if (!block) return;
    block->CAPTION(text);
    block->SHOW();
    if (w.LTEDIT) block->ENABLE();
    block->SETFOCUS();
    w.OSELEDIT = block;
    return;
  }
  w.LCHANGE = wasChanged;
}

}  // namespace

void TICKETS::LEFT() { changeAlignment(*this, "L"); }
void TICKETS::CENTER() { changeAlignment(*this, "C"); }
void TICKETS::RIGHT() { changeAlignment(*this, "R"); }

// --- the background picture -----------------------------------------------------------------

bool TICKETS::ISBACKGROUND() const {
  for (int slot = 21; slot <= 23; ++slot)
    if (specChar(ALAYOUT[slot], 72) == 'B') return true;
  return false;
}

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
