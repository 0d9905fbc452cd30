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

}  // namespace

std::string _LOADFORMA(AUCTION& window, const std::string& formatId, const std::string& layoutName) {
  DesignerElements elements(window, kAuctionStoredForm, false);
  return enterLoadedMode(window, loadComposition(window, LayoutDesigner::Auction, formatId, layoutName, elements),
                         formatId, true);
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
