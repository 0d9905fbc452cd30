// The element controls and the save flow the designers share with the composition table;
// loading a format and a composition into a ticket designer, saving it back, and the font
// command of the selected text block.
#include "designer/window/composition_io.h"

#include "designer/window/drawing_helpers.h"
#include "designer/window/layout_dialogs.h"
#include "designer/window/tickets.h"
#include "platform/gui/message_box.h"
#include "platform/runtime/strings.h"

using namespace platform::gui;
using platform::Trim;

bool DesignerElements::buildElement(int slot) {
  // The stored control is shown when it is built. The result reports success, or is true
  // regardless when every element takes text.
  Control* built = w_.loadStoredElement(slot);
  if (built) built->SHOW();
  return everyElementTakesText_ || built != nullptr;
}

void DesignerElements::setElementText(int slot, const std::string& text) {
  // Slots 1 to OEDIT.size() set a text-block caption, and slots 32 to 41 set the CTEXT of ODE[slot
  // - 31], so slot 35 writes ODE[4]. A slot without a control is skipped.
  if (slot >= 1 && slot <= w_.OEDIT.size() && w_.OEDIT[slot]) w_.OEDIT[slot]->CAPTION(text);
  if (slot >= 32 && slot <= 41 && w_.ODE[slot - 31]) w_.ODE[slot - 31]->CTEXT = text;
}

std::string DesignerElements::storedSpec(int slot) const {
  const Control* c = w_.elementControl(slot);
  // Without a control, the slot's spec is returned unchanged. Otherwise its geometry is recomputed
  // from the control's box in storedForm_.
  if (!c) return w_.ALAYOUT[slot];
  return ElementSpec(w_.ALAYOUT[slot]).withControlBox(c->BOUNDINGBOX(), storedForm_, w_.LBSBAR).text();
}

std::string DesignerElements::elementText(int slot) const {
  // This reads with the same order and mapping as setElementText, and returns empty when no
  // control holds the slot.
  if (slot >= 1 && slot <= w_.OEDIT.size() && w_.OEDIT[slot]) return w_.OEDIT[slot]->CAPTION();
  if (slot >= 32 && slot <= 41 && w_.ODE[slot - 31]) return w_.ODE[slot - 31]->CTEXT;
  return {};
}

std::optional<std::string> saveComposition(DesignerWindow& window, LayoutDesigner designer,
                                           const std::string& formatId, const std::string& title,
                                           const std::string& proposedName, DesignerElements& elements,
                                           const std::function<void()>& beforeWrite) {
  // The text is checked before the dialog, so no name is asked for text that cannot be stored.
  const UnstorableText problem = unstorableLayoutText(designer, "", window.ALAYOUT, elements);
  if (!problem.character.empty()) {
    messageBox(&window, "Composition not saved.",
               "The character \"" + problem.character + "\" in " + problem.where +
                   " cannot be stored. Please remove it and save again.",
               BOXOK + BOXICONSTOP);
    return std::nullopt;
  }

  SAVELAYOUT dialog(&window, title, proposedName, formatId);
  if (dialog.SHOW() != 1) {
    dialog.DESTROY();
    return std::nullopt;
  }
  // The name is copied before the dialog is destroyed. The dialog is destroyed on both paths.
  const std::string name = dialog.CLAY;
  dialog.DESTROY();
  if (beforeWrite) beforeWrite();
  // The table can be taken, or found damaged, after the name was checked: said in one box, as
  // the check says it.
  std::string why;
  bool inUse = false;
  // why and inUse receive the failure reason and the in-use flag, and both are passed to
  // unsavedComposition for the message.
  if (!saveLayout(designer, formatId, name, window.ALAYOUT, elements, window.CSTUB, &why, &inUse)) {
    messageBox(&window, "Composition not saved.", unsavedComposition(why, inUse), BOXOK + BOXICONSTOP);
    return std::nullopt;
  }
  // Only a written composition clears the unsaved-changes flag.
  window.LCHANGE = false;
  return name;
}

Loaded loadComposition(DesignerWindow& window, LayoutDesigner designer, const std::string& formatId,
                       const std::string& layoutName, DesignerElements& elements) {
  FormatSlots format(kFormatSlots);
  // The format is read into a local copy first, so a failed read leaves the window untouched.
  if (!loadFormat(formatId, format)) return Loaded::Nothing;

  for (int slot = 1; slot <= window.ALAYOUT.size(); ++slot) window.ALAYOUT[slot].clear();
  window.destroyElementControls();
  window.dropSelectionFrame(false);
  for (int slot = 1; slot <= kFormatSlots; ++slot) window.APRINTS[slot] = format[slot];
  window.REPAINT();

  // Blank ids are detected after trimming.
  if (Trim(formatId).empty() || Trim(layoutName).empty()) return Loaded::FormatOnly;
  std::string stub;
  // Loaded::Composition is returned whether or not loadLayout finds the composition. Only a found
  // one sets the stub and clears LCHANGE.
  if (loadLayout(designer, formatId, layoutName, window.ALAYOUT, elements, stub)) {
    window.CSTUB = stub;
    window.LCHANGE = false;
  }
  return Loaded::Composition;
}

// The ticket designer's slots hold the working form; the composition stores its own, and every
// text block takes its stored text.
constexpr CoordForm kTicketStoredForm = CoordForm::Stored;

std::string _LOADFORM2(TICKETS& window, const std::string& formatId, const std::string& layoutName) {
  // true means every text block takes its stored text, even when no control was built for it.
  DesignerElements elements(window, kTicketStoredForm, true);
  return enterLoadedMode(window, loadComposition(window, LayoutDesigner::Ticket, formatId, layoutName, elements),
                         formatId, false);
}

bool TICKETS::SAVE() {
  // Without a format id, nothing is saved.
  if (formatId_.empty()) return false;
  DesignerElements elements(*this, kTicketStoredForm, true);
  const auto name = saveComposition(*this, LayoutDesigner::Ticket, formatId_, "Save this Ticket layout", layoutName_, elements);
  if (!name) return false;
  // On success the chosen name is kept, published through TICKETLAYOUTNAME and shown in the
  // caption together with the format's APRINTS[31] value.
  layoutName_ = ::layoutName(*name);
  TICKETLAYOUTNAME() = layoutName_;
  CAPTION("Ticket " + Trim(platform::asString(APRINTS[31])) + "  -  " + Trim(layoutName_));
  return true;
}

void TICKETS::SELECTFONT() { selectBlockFont(); }
