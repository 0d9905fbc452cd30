// Loading a format and a composition into a ticket designer, saving it back, and the font
// command of the selected text block.
#include "designer/window/drawing_helpers.h"
#include "designer/window/layout_dialogs.h"
#include "designer/window/tickets.h"
#include "platform/gui/message_box.h"
#include "platform/runtime/strings.h"

using namespace platform::gui;
using platform::Trim;

namespace {

// The designer's element controls as the composition table's load and save see them.
class TicketElements : public LayoutElements {
 public:
  explicit TicketElements(TICKETS& w) : w_(w) {}

  bool buildElement(int slot) override {
    const std::string spec = w_.ALAYOUT[slot];
    Control* built = nullptr;
    if (slot >= 1 && slot <= 20) {
      built = w_.OEDIT[slot] = w_.BLOCKLOAD(spec, slot, true);
    } else if (slot >= 21 && slot <= 23) {
      built = w_.OOLEO[slot - 20] = w_.IMAGELOAD(spec, slot, true);
    } else if (slot == 24 || slot == 25 || slot == 42) {
      built = w_.OTN[slot == 42 ? 3 : slot - 23] = w_.NUMBERLOAD(spec, slot, true);
    } else if (slot >= 26 && slot <= 31) {
      built = w_.OTS[slot - 25] = w_.SEATLOAD(spec, slot, true);
    } else if (slot >= 32 && slot <= 41) {
      built = w_.ODE[slot - 31] = w_.DESCLOAD(spec, slot, true);
    }
    if (built) built->SHOW();
    return true;
  }

  void setElementText(int slot, const std::string& text) override {
    if (slot >= 1 && slot <= 20 && w_.OEDIT[slot]) w_.OEDIT[slot]->CAPTION(text);
    if (slot >= 32 && slot <= 41 && w_.ODE[slot - 31]) w_.ODE[slot - 31]->CTEXT = text;
  }

  bool elementPresent(int slot) const override { return control(slot) != nullptr; }

  std::string storedSpec(int slot) const override {
    const Control* c = control(slot);
    if (!c) return w_.ALAYOUT[slot];
    return ElementSpec(w_.ALAYOUT[slot]).withControlBox(c->BOUNDINGBOX(), CoordForm::Stored, w_.LBSBAR).text();
  }

  std::string elementText(int slot) const override {
    if (slot >= 1 && slot <= 20 && w_.OEDIT[slot]) return w_.OEDIT[slot]->CAPTION();
    if (slot >= 32 && slot <= 41 && w_.ODE[slot - 31]) return w_.ODE[slot - 31]->CTEXT;
    return {};
  }

 private:
  Control* control(int slot) const {
    if (slot >= 1 && slot <= 20) return w_.OEDIT[slot];
    if (slot >= 21 && slot <= 23) return w_.OOLEO[slot - 20];
    if (slot == 24 || slot == 25) return w_.OTN[slot - 23];
    if (slot == 42) return w_.OTN[3];
    if (slot >= 26 && slot <= 31) return w_.OTS[slot - 25];
    if (slot >= 32 && slot <= 41) return w_.ODE[slot - 31];
    return nullptr;
  }
  TICKETS& w_;
};

}  // namespace

std::string _LOADFORM2(TICKETS& window, const std::string& formatId, const std::string& layoutName) {
  FormatSlots format(kFormatSlots);
  if (!loadFormat(formatId, format)) return {};

  for (int slot = 1; slot <= window.ALAYOUT.size(); ++slot) window.ALAYOUT[slot].clear();
  window.destroyElementControls();
  window.dropSelectionFrame(false);
  for (int slot = 1; slot <= kFormatSlots; ++slot) window.APRINTS[slot] = format[slot];
  window.REPAINT();

  if (Trim(layoutName).empty()) {
    window.EDITLAYOUT();
    return formatId;
  }
  TicketElements elements(window);
  std::string stub;
  if (loadLayout(LayoutDesigner::Ticket, formatId, layoutName, window.ALAYOUT, elements, stub)) {
    window.CSTUB = stub;
    window.LCHANGE = false;
  }
  window.FORMVIEW();
  return formatId;
}

bool TICKETS::SAVE() {
  if (formatId_.empty()) return false;
  TicketElements elements(*this);
  // Text the table cannot hold is refused before the user is asked for a name.
  const UnstorableText problem = unstorableLayoutText(LayoutDesigner::Ticket, "", ALAYOUT, elements);
  if (!problem.character.empty()) {
    messageBox(this, "Composition not saved.",
               "The character \"" + problem.character + "\" in " + problem.where +
                   " cannot be stored. Please remove it and save again.",
               BOXOK + BOXICONSTOP);
    return false;
  }

  SAVELAYOUT dialog(this, "Save this Ticket layout", layoutName_, formatId_);
  if (dialog.SHOW() != 1) {
    dialog.DESTROY();
    return false;
  }
  const std::string name = dialog.CLAY;
  dialog.DESTROY();
  if (!saveLayout(LayoutDesigner::Ticket, formatId_, name, ALAYOUT, elements, CSTUB)) {
    messageBox(this, "Composition not saved.", "The layout could not be written to TLAYOUTS.DBF.",
               BOXOK + BOXICONSTOP);
    return false;
  }
  LCHANGE = false;
  layoutName_ = ::layoutName(name);
  TICKETLAYOUTNAME() = layoutName_;
  CAPTION("Ticket " + Trim(platform::asString(APRINTS[31])) + "  -  " + Trim(layoutName_));
  return true;
}

void TICKETS::SELECTFONT() {
  if (!OSELEDIT) return;
  const bool wasChanged = LCHANGE;
  LCHANGE = true;
  int slot = 0;
  for (int n = 1; n <= OEDIT.size() && slot == 0; ++n)
    if (OEDIT[n] && OEDIT[n] == OSELEDIT) slot = n;
  if (slot == 0) {
    LCHANGE = wasChanged;
  } else {
    const std::string spec = FONTSELECT(specPart(ALAYOUT[slot], 1, kFontSpecLength), this);
    OEDIT[slot]->FONT(FONTOBJECT(spec).screenFont());
    OEDIT[slot]->TEXTCOLOR(FontSpec::parse(spec).colour());
    ALAYOUT[slot] = platform::PadR(spec, kFontSpecLength) + specPart(ALAYOUT[slot], 52, 21);
  }
  REPAINT();
}
