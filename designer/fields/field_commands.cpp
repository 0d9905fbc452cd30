// The commands of number, seat and description fields (delete, font, alignment, the
// Arabic/Roman toggle), the stub side, and the registration of every element command by name:
// the popups and the toolbar run them on the designer that owns them.
#include <set>

#include "designer/fields/element_commands.h"
#include "designer/fields/element_slots.h"
#include "designer/mouse/mouse_editing.h"
#include "designer/window/drawing_helpers.h"
#include "designer/window/layout_dialogs.h"
#include "designer/window/tickets.h"
#include "platform/runtime/strings.h"

namespace {

// The selected number, seat or description field and its slot.
struct SelectedField {
  FieldPlaceholder* control = nullptr;
  int slot = 0;
};

// Gives an empty SelectedField (null control, slot 0) unless the selection is a FieldPlaceholder
// in a slot of the number, seat or description family.
SelectedField selectedField(const TICKETS& w) {
  auto* control = dynamic_cast<FieldPlaceholder*>(w.OSELEDIT.data());
  const int slot = w.slotOfControl(control);
  const auto kind = kindOfSlot(slot);
  if (!control || !kind || *kind == ElementKind::TextBlock || *kind == ElementKind::Picture) return {};
  return {control, slot};
}

// Repaints the window area under the field's box, then the control itself.
void repaintField(TICKETS& w, FieldPlaceholder* c) {
  w.REPAINTBOUNDINGBOX(c->BOUNDINGBOX());
  c->REPAINT();
}

// The control's CALIGN and its slot are both set, so the control's drawing and the stored layout
// agree.
void alignField(TICKETS& w, char a) {
  const SelectedField f = selectedField(w);
  if (!f.control) return;
  w.LCHANGE = true;
  f.control->CALIGN = std::string(1, a);
  std::string& slot = w.ALAYOUT[f.slot];
  // The spec is blank padded up to kShortSpecLength - 1 characters and the alignment goes at
  // position kShortSpecLength. The two characters after it are kept, so the rotation and the
  // field's flag survive.
  slot = platform::PadR(slot, kShortSpecLength - 1) + a + specPart(slot, kShortSpecLength + 1, 2);
  repaintField(w, f.control);
}

}  // namespace

// The frame is dropped even when no field is selected.
void TICKETS::DELETENUM() {
  if (const SelectedField f = selectedField(*this); f.control) removeElement(*this, f.slot);
  mouseediting::dropFrame(*this);
}

// The current FontSpec, the first kFontSpecLength characters, seeds the font dialog. The control
// gets the result together with rotation character 73, and the slot keeps everything after the
// FontSpec up to kLongSpecLength. LCHANGE is set before the dialog, whatever it returns.
void TICKETS::NUMFONT() {
  const SelectedField f = selectedField(*this);
  if (!f.control) return;
  LCHANGE = true;
  std::string& slot = ALAYOUT[f.slot];
  const std::string font = FONTSELECT(specPart(slot, 1, kFontSpecLength), this);
  f.control->SETFONT(font, specPart(slot, 73, 1));
  slot = platform::PadR(font, kFontSpecLength) + specPart(slot, kFontSpecLength + 1, kLongSpecLength - kFontSpecLength);
  repaintField(*this, f.control);
}

void TICKETS::NUMBERLEFT() { alignField(*this, 'L'); }
void TICKETS::NUMBERRIGHT() { alignField(*this, 'R'); }
void TICKETS::NUMBERCENTER() { alignField(*this, 'C'); }

// Only a number field toggles. Flag character 74 'R' becomes 'A', and any other flag, blank
// included, becomes 'R'. LROMAN follows, and NUMBERSHOW then samples "No. MM" for 'R'.
void TICKETS::NUMCHANGE() {
  auto* control = dynamic_cast<TNCONTROL*>(OSELEDIT.data());
  const int slot = slotOfControl(control);
  if (!control || kindOfSlot(slot) != ElementKind::NumberField) return;
  LCHANGE = true;
  std::string& spec = ALAYOUT[slot];
  const bool roman = specChar(spec, 74) == 'R';
  spec = platform::PadR(spec, kLongSpecLength - 1) + (roman ? "A" : "R");
  control->LROMAN = !roman;
  repaintField(*this, control);
}

void TICKETS::DESCEDIT() {
  // A QPointer, because the control can be destroyed while the modal dialog runs; it then reads
  // null and the edit is dropped.
  QPointer<DECONTROL> field = dynamic_cast<DECONTROL*>(OSELEDIT.data());
  if (!field) return;
  EDITDESC dialog(this, field->CTEXT);
  // Only a dialog result of 1 takes the new text.
  if (dialog.SHOW() != 1 || !field) return;
  LCHANGE = true;
  field->CTEXT = dialog.CTEXT;
  repaintField(*this, field);
}

// The stub side flips between "L" and "R"; "B" stays, and any other value becomes "L".
void TICKETS::REVERSESTUB() {
  if (CSTUB != "B") CSTUB = CSTUB == "L" ? "R" : "L";
  LCHANGE = true;
  // Formats without stub guides keep what the load built (the page outline of custom formats).
  static const std::set<std::string> withGuides = {"T101", "T102", "T301", "T302", "T501", "T502",
                                                   "T601", "T602", "T603", "T604", "T661", "T662"};
  if (withGuides.count(formatId())) MAKEGUIDES();
  REPAINT();
}

// Each table name is a command string, and its registered callable runs the member on whatever
// TICKETS it is given.
void REGISTERTICKETFIELDCOMMANDS() {
  using C = void (TICKETS::*)();
  static const std::pair<const char*, C> commands[] = {
      {"ADDTEXTFIELD", &TICKETS::ADDTEXTFIELD},
      {"ADDNUMBERFIELD", &TICKETS::ADDNUMBERFIELD},
      {"ADDNUMBERFIELD90", &TICKETS::ADDNUMBERFIELD90},
      {"ADDNUMBERFIELD270", &TICKETS::ADDNUMBERFIELD270},
      {"ADDSECTION", &TICKETS::ADDSECTION},
      {"ADDSECTION90", &TICKETS::ADDSECTION90},
      {"ADDSECTION270", &TICKETS::ADDSECTION270},
      {"ADDALPHAROW", &TICKETS::ADDALPHAROW},
      {"ADDALPHAROW90", &TICKETS::ADDALPHAROW90},
      {"ADDALPHAROW270", &TICKETS::ADDALPHAROW270},
      {"ADDNUMERICSEAT", &TICKETS::ADDNUMERICSEAT},
      {"ADDNUMERICSEAT90", &TICKETS::ADDNUMERICSEAT90},
      {"ADDNUMERICSEAT270", &TICKETS::ADDNUMERICSEAT270},
      {"ADDNUMERICROW", &TICKETS::ADDNUMERICROW},
      {"ADDNUMERICROW90", &TICKETS::ADDNUMERICROW90},
      {"ADDNUMERICROW270", &TICKETS::ADDNUMERICROW270},
      {"ADDDESC", &TICKETS::ADDDESC},
      {"ADDDESC90", &TICKETS::ADDDESC90},
      {"ADDDESC270", &TICKETS::ADDDESC270},
      {"DELETEBLOCK", &TICKETS::DELETEBLOCK},
      {"CLEAR", &TICKETS::CLEAR},
      {"ALLSELECT", &TICKETS::ALLSELECT},
      {"SELECTCOPY", &TICKETS::SELECTCOPY},
      {"COPYTEXTFIELD", &TICKETS::COPYTEXTFIELD},
      {"SELECTIMAGE", &TICKETS::SELECTIMAGE},
      {"DELETEIMAGE", &TICKETS::DELETEIMAGE},
      {"SETOVER", &TICKETS::SETOVER},
      {"SETUNDER", &TICKETS::SETUNDER},
      {"DELETENUM", &TICKETS::DELETENUM},
      {"NUMFONT", &TICKETS::NUMFONT},
      {"NUMBERLEFT", &TICKETS::NUMBERLEFT},
      {"NUMBERRIGHT", &TICKETS::NUMBERRIGHT},
      {"NUMBERCENTER", &TICKETS::NUMBERCENTER},
      {"NUMCHANGE", &TICKETS::NUMCHANGE},
      {"DESCEDIT", &TICKETS::DESCEDIT},
      {"REVERSESTUB", &TICKETS::REVERSESTUB},
      {"LEFT", &TICKETS::LEFT},
      {"CENTER", &TICKETS::CENTER},
      {"RIGHT", &TICKETS::RIGHT},
  };
  // The init-capture copies the member pointer into each lambda, since a structured binding cannot
  // be captured before C++20.
  for (const auto& [name, method] : commands)
    TICKETS::REGISTERCOMMAND(name, [method = method](TICKETS& w) { (w.*method)(); });
  TICKETS::REGISTERCOMMAND("ADDIMAGE", [](TICKETS& w) { w.ADDIMAGE(); });
}
