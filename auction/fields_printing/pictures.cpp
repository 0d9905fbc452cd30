// Pictures of the auction card: adding an empty one at the add point, choosing or replacing its
// file in the image selection dialog, deleting it, and putting it on top of or beneath the
// background picture. The designer owns each decoded picture and frees it with its element.
#include "auction/designer/auction.h"
#include "auction/designer/auction_geometry.h"
#include "designer/mouse/mouse_editing.h"
#include "designer/window/element_spec.h"
#include "platform/runtime/strings.h"

using namespace platform::gui;

namespace {

void setLayer(AUCTION& w, char layer) {
  const int n = w.selectedPicture();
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

void AUCTION::SELECTIMAGE() { chooseSelectedPictureFile(); }

void AUCTION::DELETEIMAGE() {
  if (deleteSelectedPicture()) FORMVIEW();
  mouseediting::dropFrame(*this);
}

void AUCTION::SETOVER() { setLayer(*this, 'O'); }
void AUCTION::SETUNDER() { setLayer(*this, 'U'); }
