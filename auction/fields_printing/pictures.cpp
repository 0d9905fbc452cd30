// Pictures of the auction card: adding an empty one at the add point, choosing or replacing its
// file in the image selection dialog, deleting it, and putting it on top of or beneath the
// background picture. The designer owns each decoded picture and frees it with its element.
#include "auction/designer/auction.h"
#include "auction/designer/auction_geometry.h"
#include "designer/mouse/mouse_editing.h"
#include "designer/window/element_spec.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"
#include "shell/images/images.h"

using namespace platform::gui;

namespace {

// The picture member (1-3) of the control OSELIMAGE names, 0 when none.
int selectedPicture(const AUCTION& w) {
  if (!w.OSELIMAGE) return 0;
  for (int n = 1; n <= 3; ++n)
    if (w.OOLEO[n] && w.OOLEO[n] == w.OSELIMAGE) return n;
  return 0;
}

void setLayer(AUCTION& w, char layer) {
  const int n = selectedPicture(w);
  if (n == 0) return;
  w.ALAYOUT[20 + n] = platform::PadR(specPart(w.ALAYOUT[20 + n], 1, 71), 71) + layer;
  w.LCHANGE = true;
  w.REPAINTBOUNDINGBOX(w.OOLEO[n]->BOUNDINGBOX());
}

}  // namespace

bool AUCTION::placePicture(const std::string& spec) {
  for (int n = 1; n <= 3; ++n) {
    if (!ElementSpec(ALAYOUT[20 + n]).isEmpty()) continue;
    ALAYOUT[20 + n] = spec;
    OOLEO[n] = IMAGELOAD(spec, 20 + n);
    if (OOLEO[n]) {
      OOLEO[n]->SHOW();
      OOLEO[n]->DISABLE();
    }
    LCHANGE = true;
    return true;
  }
  return false;
}

bool AUCTION::ADDIMAGE() {
  const Point at = auction::placeElement(OADPOINT, auction::kBlockSpan, auction::Canvas{NENDX, NTOPY, LBSBAR});
  placePicture(ElementSpec::compose("", at.x, at.y, 50, 50, " ", Padding::Zeros).text());
  return true;
}

void AUCTION::SELECTIMAGE() {
  const int n = selectedPicture(*this);
  const std::string current = n ? ElementSpec(ALAYOUT[20 + n]).fileName() : std::string();
  std::string chosen;
  {
    IMAGES dialog(this, current);
    if (dialog.SHOW() == 1) chosen = dialog.CFILE;
    dialog.DESTROY();
  }
  if (n == 0 || chosen.empty() || !platform::fileExists(chosen)) return;
  const std::string old = ALAYOUT[20 + n];
  ALAYOUT[20 + n] = platform::PadR(chosen, kFontSpecLength) + platform::PadR(specPart(old, 52, 21), 21);
  PBMAP[n] = platform::DIBCreateFromFile(ElementSpec(ALAYOUT[20 + n]).fileName());
  OOLEO[n]->PBITMAP = PBMAP[n].get();
  OOLEO[n]->REPAINT();
  LCHANGE = true;
  REPAINTBOUNDINGBOX(OOLEO[n]->BOUNDINGBOX());
}

void AUCTION::DELETEIMAGE() {
  bool background = false;
  if (const int n = selectedPicture(*this)) {
    background = specChar(ALAYOUT[20 + n], 72) == 'B';
    ALAYOUT[20 + n] = std::string(kShortSpecLength, ' ');
    OOLEO[n]->PBITMAP = 0;
    OOLEO[n]->DESTROY();
    OOLEO[n] = nullptr;
    OSELIMAGE = nullptr;
    OSELEDIT = nullptr;
    LCHANGE = true;
    PBMAP[n].reset();
  }
  if (background) FORMVIEW();
  mouseediting::dropFrame(*this);
}

void AUCTION::SETOVER() { setLayer(*this, 'O'); }
void AUCTION::SETUNDER() { setLayer(*this, 'U'); }
