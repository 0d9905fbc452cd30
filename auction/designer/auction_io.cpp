// Loading the auction format and a composition into the designer, and saving the composition.
// A slot holds the element's position as the composition stores it; its control stands 17
// pixels higher while the window shows a bottom scroll bar.
#include "auction/designer/auction.h"
#include "designer/window/element_spec.h"
#include "designer/window/layout_dialogs.h"
#include "platform/gui/message_box.h"
#include "platform/runtime/strings.h"

using namespace platform::gui;
using platform::Trim;

namespace {

// The designer's element controls as the composition table's load and save see them.
class AuctionElements : public LayoutElements {
 public:
  explicit AuctionElements(AUCTION& w) : w_(w) {}

  bool buildElement(int slot) override {
    const std::string spec = w_.ALAYOUT[slot];
    Control* built = nullptr;
    if (slot >= 1 && slot <= 10)
      built = w_.OEDIT[slot] = w_.BLOCKLOAD(spec, slot);
    else if (slot >= 21 && slot <= 23)
      built = w_.OOLEO[slot - 20] = w_.IMAGELOAD(spec, slot);
    else if (slot == 24 || slot == 25)
      built = w_.OTN[slot - 23] = w_.NUMBERLOAD(spec, slot);
    else if (slot >= 32 && slot <= 41)
      built = w_.ODE[slot - 31] = w_.DESCLOAD(spec, slot);
    if (built) built->SHOW();
    return built != nullptr;
  }

  void setElementText(int slot, const std::string& text) override {
    if (slot >= 1 && slot <= 10 && w_.OEDIT[slot]) w_.OEDIT[slot]->CAPTION(text);
    if (slot >= 32 && slot <= 41 && w_.ODE[slot - 31]) w_.ODE[slot - 31]->CTEXT = text;
  }

  bool elementPresent(int slot) const override { return w_.slotControl(slot) != nullptr; }

  std::string storedSpec(int slot) const override {
    const Control* c = w_.slotControl(slot);
    if (!c) return w_.ALAYOUT[slot];
    return ElementSpec(w_.ALAYOUT[slot]).withControlBox(c->BOUNDINGBOX(), CoordForm::Working, w_.LBSBAR).text();
  }

  std::string elementText(int slot) const override {
    if (slot >= 1 && slot <= 10 && w_.OEDIT[slot]) return w_.OEDIT[slot]->CAPTION();
    if (slot >= 32 && slot <= 41 && w_.ODE[slot - 31]) return w_.ODE[slot - 31]->CTEXT;
    return {};
  }

 private:
  AUCTION& w_;
};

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
  AuctionElements elements(window);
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
  AuctionElements elements(*this);
  // Text the table cannot hold is refused before the user is asked for a name.
  const UnstorableText problem = unstorableLayoutText(LayoutDesigner::Auction, "", ALAYOUT, elements);
  if (!problem.character.empty()) {
    messageBox(this, "Composition not saved.",
               "The character \"" + problem.character + "\" in " + problem.where +
                   " cannot be stored. Please remove it and save again.",
               BOXOK + BOXICONSTOP);
    return false;
  }

  SAVELAYOUT dialog(this, "Save this Auction sheet layout", AUCTIONLAYOUTNAME(), formatId);
  if (dialog.SHOW() != 1) {
    dialog.DESTROY();
    return false;
  }
  const std::string name = dialog.CLAY;
  dialog.DESTROY();

  // Every present element's slot takes the geometry of its control, as it is stored.
  for (int slot = 1; slot <= ALAYOUT.size(); ++slot)
    if (elements.elementPresent(slot)) ALAYOUT[slot] = elements.storedSpec(slot);
  if (!saveLayout(LayoutDesigner::Auction, formatId, name, ALAYOUT, elements, CSTUB)) {
    messageBox(this, "Composition not saved.", "The layout could not be written to TLAYOUTS.DBF.",
               BOXOK + BOXICONSTOP);
    return false;
  }
  LCHANGE = false;
  return true;
}
