// Loading the auction format and a composition into the designer, and saving the composition.
// A slot holds the element's position as the composition stores it; its control stands 17
// pixels higher while the window shows a bottom scroll bar.
#include "auction/designer/auction.h"
#include "designer/window/composition_io.h"
#include "designer/window/element_spec.h"
#include "designer/window/layout_dialogs.h"
#include "platform/gui/message_box.h"
#include "platform/runtime/strings.h"

using namespace platform::gui;
using platform::Trim;

namespace {

// The auction designer's slots hold the geometry as the composition stores it (the working form
// without the bottom scroll bar's 17); a text block takes its stored text only when it was built.
constexpr CoordForm kAuctionStoredForm = CoordForm::Working;

// Destroys every element control and forgets a selection that named one.
void destroyElementControls(AUCTION& w) {
  auto drop = [&w](Control* c) {
    if (!c) return;
    if (w.OSELEDIT == c) w.OSELEDIT = nullptr;
    if (w.OSELIMAGE == c) w.OSELIMAGE = nullptr;
    c->DESTROY();
  };
  for (int n = 1; n <= w.OEDIT.size(); ++n) drop(w.OEDIT[n]), w.OEDIT[n] = nullptr;
  for (int n = 1; n <= w.OOLEO.size(); ++n) {
    drop(w.OOLEO[n]), w.OOLEO[n] = nullptr;
    w.PBMAP[n].reset();
  }
  for (int n = 1; n <= w.OTN.size(); ++n) drop(w.OTN[n]), w.OTN[n] = nullptr;
  for (int n = 1; n <= w.ODE.size(); ++n) drop(w.ODE[n]), w.ODE[n] = nullptr;
}

}  // namespace

std::string _LOADFORMA(AUCTION& window, const std::string& formatId, const std::string& layoutName) {
  FormatSlots format(kFormatSlots);
  if (!loadFormat(formatId, format)) return {};

  for (int slot = 1; slot <= window.ALAYOUT.size(); ++slot) window.ALAYOUT[slot].clear();
  destroyElementControls(window);
  window.dropSelectionFrame(false);
  for (int slot = 1; slot <= kFormatSlots; ++slot) window.APRINTS[slot] = format[slot];
  window.REPAINT();

  if (Trim(formatId).empty() || Trim(layoutName).empty()) {
    window.EDITLAYOUT();
    return formatId;
  }
  DesignerElements elements(window, kAuctionStoredForm, false);
  std::string stub;
  if (loadLayout(LayoutDesigner::Auction, formatId, layoutName, window.ALAYOUT, elements, stub)) {
    window.CSTUB = stub;
    window.LCHANGE = false;
  }
  if (!window.ISVISIBLE()) window.SHOW();
  window.FORMVIEW();
  return formatId;
}

bool AUCTION::SAVE() {
  const std::string formatId = AUCTIONFORMATID();
  if (Trim(formatId).empty()) return false;
  DesignerElements elements(*this, kAuctionStoredForm, false);
  // Every present element's slot takes the geometry of its control, as it is stored.
  const auto rewriteSlots = [this, &elements] {
    for (int slot = 1; slot <= ALAYOUT.size(); ++slot)
      if (elements.elementPresent(slot)) ALAYOUT[slot] = elements.storedSpec(slot);
  };
  return saveComposition(*this, LayoutDesigner::Auction, formatId, "Save this Auction sheet layout",
                         AUCTIONLAYOUTNAME(), elements, rewriteSlots)
      .has_value();
}
