// Number fields (at most two; number field 1 feeds the number box grid) and description fields
// (at most ten) of the auction card: adding them upright or turned at the add point, deleting,
// font, Arabic or Roman numbers, alignment and the description's text.
#include "auction/designer/auction.h"
#include "auction/designer/auction_geometry.h"
#include "designer/mouse/mouse_editing.h"
#include "designer/window/drawing_helpers.h"
#include "designer/window/element_spec.h"
#include "designer/window/layout_dialogs.h"
#include "platform/runtime/strings.h"

using namespace platform::gui;

namespace {

// Times New Roman 21 points, height -27, bold, black.
const std::string kNumberFont = "21-2770000Times New Roman" + std::string(17, ' ') + "000000000";
// Arial 10 points, height -13, bold, black.
const std::string kDescriptionFont = "10-1370000Arial" + std::string(27, ' ') + "000000000";

// Fills the first empty slot of 24 and 25 (OTN[1], then OTN[2]) with a spec at the add point; a
// turned field swaps the 140 x 50 box to 50 x 140. With both slots taken nothing changes, LCHANGE
// included. The spec is stored even when NUMBERLOAD yields no control.
void addNumberField(AUCTION& w, bool rotated, const std::string& flags) {
  const auction::Canvas canvas{w.NENDX, w.NTOPY, w.LBSBAR};
  const Point at = auction::placeElement(w.OADPOINT, rotated ? auction::kRotatedNumberSpan : auction::kUprightNumberSpan, canvas);
  const int width = rotated ? 50 : 140, height = rotated ? 140 : 50;
  const std::string spec = ElementSpec::compose(kNumberFont, at.x, at.y, width, height, flags, Padding::Zeros).text();
  for (int n = 1; n <= 2; ++n) {
    if (!ElementSpec(w.ALAYOUT[23 + n]).isEmpty()) continue;
    w.ALAYOUT[23 + n] = spec;
    w.OTN[n] = w.NUMBERLOAD(spec, 23 + n);
    if (w.OTN[n]) {
      w.OTN[n]->SHOW();
      w.OTN[n]->DISABLE();
    }
    w.LCHANGE = true;
    return;
  }
}

// The slot of the selected field among the number and description fields, 0 when none.
int selectedField(const AUCTION& w) {
  // Matches the selection against OTN[1..2] and then ODE[1..10]; with ODE[3] selected, for
  // example, the result is 31 + 3 = 34. Empty entries are skipped so they never match.
  if (!w.OSELEDIT) return 0;
  for (int n = 1; n <= 2; ++n)
    if (w.OTN[n] && w.OTN[n] == w.OSELEDIT) return 23 + n;
  for (int n = 1; n <= 10; ++n)
    if (w.ODE[n] && w.ODE[n] == w.OSELEDIT) return 31 + n;
  return 0;
}

// The first number field's changes repaint the whole card (its number fills the grid).
void repaintField(AUCTION& w, int slot, bool wholeForFirstNumber) {
  // Without a control for the slot nothing is repainted.
  if (wholeForFirstNumber && slot == 24)
    w.REPAINT();
  else if (Control* c = w.elementControl(slot))
    w.REPAINTBOUNDINGBOX(c->BOUNDINGBOX());
}

// LCHANGE is put back when the selection is not one of these fields, so a command that does
// nothing leaves it as it was. The letter goes into column 72 of the spec; columns 1-71 and 73-74
// are kept, each padded to its width.
void align(AUCTION& w, char letter) {
  const bool wasChanged = w.LCHANGE;
  if (!dynamic_cast<FieldPlaceholder*>(w.OSELEDIT.data())) return;
  w.LCHANGE = true;
  const int slot = selectedField(w);
  if (slot == 0) {
    w.LCHANGE = wasChanged;
    return;
  }
  static_cast<FieldPlaceholder*>(w.elementControl(slot))->CALIGN = std::string(1, letter);
  w.ALAYOUT[slot] = platform::PadR(specPart(w.ALAYOUT[slot], 1, 71), 71) + letter +
                    platform::PadR(specPart(w.ALAYOUT[slot], 73, 2), 2);
  repaintField(w, slot, false);
}

}  // namespace

// The three differ only in span, box shape and the middle letter of the flags.
void AUCTION::ADDNUMBERFIELD() { addNumberField(*this, false, "CCA"); }
void AUCTION::ADDNUMBERFIELD90() { addNumberField(*this, true, "CLA"); }
void AUCTION::ADDNUMBERFIELD270() { addNumberField(*this, true, "CRA"); }

// Takes the first empty slot of 32..41 (ODE[1..10]); with all ten taken nothing changes. The
// placeholder text DESC lives on the control, not in the spec.
void AUCTION::ADDDESCFIELD(const std::string& flags) {
  const Point at = auction::placeDescription(OADPOINT, auction::Canvas{NENDX, NTOPY, LBSBAR});
  for (int n = 1; n <= 10; ++n) {
    if (!ElementSpec(ALAYOUT[31 + n]).isEmpty()) continue;
    ALAYOUT[31 + n] =
        ElementSpec::compose(kDescriptionFont, at.x, at.y, 50, 50, platform::RTrim(flags), Padding::Zeros).text();
    ODE[n] = DESCLOAD(ALAYOUT[31 + n], 31 + n);
    if (ODE[n]) {
      ODE[n]->CTEXT = "DESC";
      ODE[n]->SHOW();
      ODE[n]->DISABLE();
    }
    LCHANGE = true;
    return;
  }
}

void AUCTION::ADDDESC() { ADDDESCFIELD("CCD"); }
void AUCTION::ADDDESC90() { ADDDESCFIELD("CLD"); }
void AUCTION::ADDDESC270() { ADDDESCFIELD("CRD"); }

// With no number or description field selected only the frame is dropped. Otherwise the spec is
// blanked, the control destroyed and its OTN (slot - 23) or ODE (slot - 31) entry cleared; only
// slot 24 repaints the whole card, since the grid draws from it.
void AUCTION::DELETENUM() {
  if (const int slot = selectedField(*this)) {
    ALAYOUT[slot] = std::string(kLongSpecLength, ' ');
    Control* c = elementControl(slot);
    c->DESTROY();
    OSELEDIT = nullptr;
    if (slot == 24 || slot == 25)
      OTN[slot - 23] = nullptr;
    else
      ODE[slot - 31] = nullptr;
    LCHANGE = true;
    if (slot == 24) REPAINT();
  }
  mouseediting::dropFrame(*this);
}

// FONTSELECT starts from the spec's first kFontSpecLength characters; the new spec is its padded
// result followed by columns 52-74 of the old one, and SETFONT also gets column 73.
void AUCTION::NUMFONT() {
  const bool wasChanged = LCHANGE;
  if (!dynamic_cast<FieldPlaceholder*>(OSELEDIT.data())) return;
  LCHANGE = true;
  const int slot = selectedField(*this);
  if (slot == 0) {
    LCHANGE = wasChanged;
    return;
  }
  const std::string font = platform::PadR(FONTSELECT(specPart(ALAYOUT[slot], 1, kFontSpecLength), this), kFontSpecLength);
  static_cast<FieldPlaceholder*>(elementControl(slot))->SETFONT(font, specPart(ALAYOUT[slot], 73, 1));
  ALAYOUT[slot] = font + specPart(ALAYOUT[slot], 52, 23);
  repaintField(*this, slot, true);
}

// Toggles column 74: anything but R becomes R with LROMAN true, R becomes A with LROMAN false.
// Only a TNCONTROL selection in slot 24 or 25 is changed.
void AUCTION::NUMCHANGE() {
  const bool wasChanged = LCHANGE;
  if (!dynamic_cast<TNCONTROL*>(OSELEDIT.data())) return;
  LCHANGE = true;
  const int slot = selectedField(*this);
  if (slot != 24 && slot != 25) {
    LCHANGE = wasChanged;
    return;
  }
  const bool roman = specChar(ALAYOUT[slot], 74) != 'R';
  ALAYOUT[slot] = platform::PadR(specPart(ALAYOUT[slot], 1, 73), 73) + (roman ? "R" : "A");
  OTN[slot - 23]->LROMAN = roman;
  repaintField(*this, slot, true);
}

void AUCTION::NUMBERLEFT() { align(*this, 'L'); }
void AUCTION::NUMBERRIGHT() { align(*this, 'R'); }
void AUCTION::NUMBERCENTER() { align(*this, 'C'); }

// The text is written back only when the dialog returns 1; the dialog is destroyed either way.
void AUCTION::DESCEDIT() {
  auto* field = dynamic_cast<DECONTROL*>(OSELEDIT.data());
  if (!field || selectedField(*this) == 0) return;
  EDITDESC dialog(this, field->CTEXT);
  if (dialog.SHOW() == 1) {
    LCHANGE = true;
    field->CTEXT = dialog.CTEXT;
    REPAINTBOUNDINGBOX(field->BOUNDINGBOX());
    field->REPAINT();
  }
  dialog.DESTROY();
}

// True only when all ten ODE entries hold a control.
bool AUCTION::NODESC() const {
  for (int n = 1; n <= 10; ++n)
    if (!ODE[n]) return false;
  return true;
}
