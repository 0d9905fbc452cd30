// Adding elements of every kind, the slot of a control and the tests that keep the popup from
// offering a kind that may not be added.
#include "designer/fields/element_commands.h"

#include "designer/fields/element_slots.h"
#include "designer/mouse/mouse_editing.h"
#include "designer/window/tickets.h"

using platform::gui::Control;

namespace {

// Stores a control in the member array of its slot's kind. Text blocks use slots 1 to 20, so the
// slot is the rank. Picture, seat and description slots are contiguous, so subtracting 20, 25 or
// 31 gives the same rank rankOfSlot would: slot 21 goes to OOLEO[1] and slot 32 to ODE[1]. Number
// fields sit at 24, 25 and 42, so only rankOfSlot yields 1, 2 and 3. A nullptr control stores
// nullptr, which is how removal clears a member.
void setMember(TICKETS& w, int slot, Control* c) {
  switch (kindOfSlot(slot).value_or(ElementKind::TextBlock)) {
    case ElementKind::TextBlock:
      w.OEDIT[slot] = dynamic_cast<MULTILINE*>(c);
      break;
    case ElementKind::Picture:
      w.OOLEO[slot - 20] = dynamic_cast<ICONTROL*>(c);
      break;
    case ElementKind::NumberField:
      w.OTN[rankOfSlot(ElementKind::NumberField, slot)] = dynamic_cast<TNCONTROL*>(c);
      break;
    case ElementKind::SeatField:
      w.OTS[slot - 25] = dynamic_cast<TSCONTROL*>(c);
      break;
    case ElementKind::DescriptionField:
      w.ODE[slot - 31] = dynamic_cast<DECONTROL*>(c);
      break;
  }
}

}  // namespace

// Looks the control up by kind and rank. A slot outside every family gives nullptr.
Control* TICKETS::elementControl(int slot) const {
  const auto kind = kindOfSlot(slot);
  if (!kind) return nullptr;
  const int rank = rankOfSlot(*kind, slot);
  switch (*kind) {
    case ElementKind::TextBlock: return OEDIT[rank].data();
    case ElementKind::Picture: return OOLEO[rank].data();
    case ElementKind::NumberField: return OTN[rank].data();
    case ElementKind::SeatField: return OTS[rank].data();
    case ElementKind::DescriptionField: return ODE[rank].data();
  }
  return nullptr;
}

// Scans the slots from 1 upward and returns the first whose control matches. No slot is numbered
// 0, so 0 means a null control or one that is no element of this window.
int TICKETS::slotOfControl(const Control* control) const {
  if (!control) return 0;
  for (int slot = 1; slot <= kTicketLayoutSlots; ++slot)
    if (elementControl(slot) == control) return slot;
  return 0;
}

// Builds the control from the spec stored in ALAYOUT with the kind's load method, passing stored
// through unchanged, then records it in its member. A failed load leaves the member null.
Control* TICKETS::loadElement(int slot, bool stored) {
  const auto kind = kindOfSlot(slot);
  if (!kind) return nullptr;
  const std::string spec = ALAYOUT[slot];
  Control* c = nullptr;
  switch (*kind) {
    case ElementKind::TextBlock: c = BLOCKLOAD(spec, slot, stored); break;
    case ElementKind::Picture: c = IMAGELOAD(spec, slot, stored); break;
    case ElementKind::NumberField: c = NUMBERLOAD(spec, slot, stored); break;
    case ElementKind::SeatField: c = SEATLOAD(spec, slot, stored); break;
    case ElementKind::DescriptionField: c = DESCLOAD(spec, slot, stored); break;
  }
  setMember(*this, slot, c);
  return c;
}

Control* addElement(TICKETS& w, ElementKind kind, std::string_view flags) {
  const auto at = newElementPosition(w.OADPOINT, w.NENDX, w.NTOPY, w.LBSBAR);
  const auto slot = firstFreeSlot(w.ALAYOUT, kind);
  if (!slot) return nullptr;  // a full family changes nothing, the composition included
  w.ALAYOUT[*slot] = newElementSpec(kind, at, flags);
  // loadElement reads the spec just stored in ALAYOUT, so the spec must be written first.
  Control* c = w.loadElement(*slot);
  if (!c) return nullptr;
  if (auto* d = dynamic_cast<DECONTROL*>(c)) d->CTEXT = "DESC";
  c->SHOW();
  c->DISABLE();  // the adders run in select mode, where every element is a disabled control
  w.LCHANGE = true;
  return c;
}

void TICKETS::ADDTEXTFIELD() { addElement(*this, ElementKind::TextBlock, {}); }
// Returns true whether or not a picture slot was free.
bool TICKETS::ADDIMAGE() {
  addElement(*this, ElementKind::Picture, {});
  return true;
}
// The three rotations of a number field differ only in the middle flag letter: C, L or R. The seat
// and description commands below follow the same pattern, and their last letter is the one shared
// by the three rotations.
void TICKETS::ADDNUMBERFIELD() { addElement(*this, ElementKind::NumberField, "CCA"); }
void TICKETS::ADDNUMBERFIELD90() { addElement(*this, ElementKind::NumberField, "CLA"); }
void TICKETS::ADDNUMBERFIELD270() { addElement(*this, ElementKind::NumberField, "CRA"); }

// The bool argument is not used. Only the flags reach addElement.
void TICKETS::ADDSEATFIELD(const std::string& flags, bool) { addElement(*this, ElementKind::SeatField, flags); }
void TICKETS::ADDSECTION() { ADDSEATFIELD("CCT", false); }
void TICKETS::ADDSECTION90() { ADDSEATFIELD("CLT", true); }
void TICKETS::ADDSECTION270() { ADDSEATFIELD("CRT", true); }
void TICKETS::ADDALPHAROW() { ADDSEATFIELD("CCA", false); }
void TICKETS::ADDALPHAROW90() { ADDSEATFIELD("CLA", true); }
void TICKETS::ADDALPHAROW270() { ADDSEATFIELD("CRA", true); }
void TICKETS::ADDNUMERICSEAT() { ADDSEATFIELD("CCS", false); }
void TICKETS::ADDNUMERICSEAT90() { ADDSEATFIELD("CLS", true); }
void TICKETS::ADDNUMERICSEAT270() { ADDSEATFIELD("CRS", true); }
void TICKETS::ADDNUMERICROW() { ADDSEATFIELD("CCN", false); }
void TICKETS::ADDNUMERICROW90() { ADDSEATFIELD("CLN", true); }
void TICKETS::ADDNUMERICROW270() { ADDSEATFIELD("CRN", true); }

void TICKETS::ADDDESCFIELD(const std::string& flags, bool) {
  addElement(*this, ElementKind::DescriptionField, flags);
}
void TICKETS::ADDDESC() { ADDDESCFIELD("CCD", false); }
void TICKETS::ADDDESC90() { ADDDESCFIELD("CLD", true); }
void TICKETS::ADDDESC270() { ADDDESCFIELD("CRD", true); }

// True when a number field may not be added: either a seat field is present or all three number
// slots are taken. NOSEATNO mirrors this for seat fields and the six seat slots, so the two kinds
// exclude each other.
bool TICKETS::NOTICNO() const {
  for (int n = 1; n <= 6; ++n)
    if (OTS[n]) return true;
  return OTN[1] && OTN[2] && OTN[3];
}

bool TICKETS::NOSEATNO() const {
  for (int n = 1; n <= 3; ++n)
    if (OTN[n]) return true;
  for (int n = 1; n <= 6; ++n)
    if (!OTS[n]) return false;
  return true;
}

// True only when all ten description slots (32 to 41) hold a control, so the family is full.
bool TICKETS::NODESC() const {
  for (int n = 1; n <= 10; ++n)
    if (!ODE[n]) return false;
  return true;
}

void removeElement(TICKETS& w, int slot) {
  Control* c = w.elementControl(slot);
  const auto kind = kindOfSlot(slot);
  if (!c || !kind) return;
  // A slot of blanks of its family's spec length makes slotIsFree true, so firstFreeSlot offers
  // the slot again.
  w.ALAYOUT[slot] = std::string(static_cast<size_t>(slotFamily(*kind).specLength), ' ');
  // The control is destroyed while its member still points to it. setMember then clears that
  // member.
  c->DESTROY();
  setMember(w, slot, nullptr);
  // The selection is cleared whatever it pointed at, because it may have been the destroyed
  // control.
  w.OSELEDIT = nullptr;
  w.LCHANGE = true;
}
