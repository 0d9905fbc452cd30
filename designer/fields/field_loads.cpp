// The load methods of the element kinds: each builds the control of one slot from its spec,
// disabled and not shown, at the spec's position in the form the stored flag says.
#include "designer/window/drawing_helpers.h"
#include "designer/window/tickets.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"

using namespace platform::gui;

namespace {

constexpr std::uint32_t kFieldStyle = 0x44800020;    // child, clip siblings, border

CoordForm formOf(bool stored) { return stored ? CoordForm::Stored : CoordForm::Working; }

}  // namespace

// Returns nullptr for an empty spec or a slot outside 1 .. 20; the control gets id 6000 + slot.
MULTILINE* TICKETS::BLOCKLOAD(const std::string& specText, int slot, bool stored) {
  const ElementSpec spec(specText);
  if (spec.isEmpty() || slot < 1 || slot > 20) return nullptr;
  const BoundingBox box = spec.controlBox(formOf(stored), LBSBAR);
  auto* block = new MULTILINE(this, 6000 + slot, box.origin, box.size, style::WantReturn);
  // From a stored spec, the slot is rewritten in working form: the control's origin is converted
  // back to working coordinates, its size is kept with the FontSpec and character 72, and it is
  // blank padded. The control is still dressed from the text as passed in.
  if (stored) {
    const Point working = fromControlPosition(box.origin, CoordForm::Working, LBSBAR);
    ALAYOUT[slot] = ElementSpec::compose(specPart(ALAYOUT[slot], 1, kFontSpecLength), working.x, working.y,
                                         box.size.width, box.size.height, specPart(ALAYOUT[slot], 72, 1),
                                         Padding::Blanks)
                        .text();
  }
  block->dress(specText, slot);
  return block;
}

ICONTROL* TICKETS::IMAGELOAD(const std::string& specText, int slot, bool stored) {
  ICONTROL* picture = newPictureControl(specText, slot, formOf(stored), 4000);
  // The tooltip numbers pictures from 1, so slot 22 shows "Image 2 - " followed by the spec's file
  // name.
  if (picture) picture->TOOLTIP("Image " + std::to_string(slot - 20) + " - " + ElementSpec(specText).fileName());
  return picture;
}

TNCONTROL* TICKETS::NUMBERLOAD(const std::string& specText, int slot, bool stored) {
  // Only slots 24, 25 and 42 take a number field; any other slot gives nullptr.
  if (!(slot == 24 || slot == 25 || slot == 42)) return nullptr;
  return newNumberControl(specText, slot, formOf(stored));
}

TSCONTROL* TICKETS::SEATLOAD(const std::string& specText, int slot, bool stored) {
  const ElementSpec spec(specText);
  if (spec.isEmpty() || slot < 26 || slot > 31) return nullptr;
  const BoundingBox box = spec.controlBox(formOf(stored), LBSBAR);
  auto* field = new TSCONTROL(this, 3000 + slot, box.origin, box.size, kFieldStyle);
  configurePlaceholder(*field, specText, ALAYOUT[slot]);
  // Flag character 74 chooses the seat kind: 'A' an alphabetic row, 'N' a numeric row, 'T' a
  // section (alphabetic, no row), and any other flag, such as 'S', a seat number.
  const char kind = specChar(ALAYOUT[slot], 74);
  field->LALPHA = kind == 'A' || kind == 'T';
  field->LROW = kind == 'A' || kind == 'N';
  field->TOOLTIP(field->LROW ? "Theater row" : kind == 'T' ? "Theater section" : "Seat number");
  field->DISABLE();
  return field;
}

DECONTROL* TICKETS::DESCLOAD(const std::string& specText, int slot, bool stored) {
  const ElementSpec spec(specText);
  // Built like SEATLOAD for slots 32 .. 41, without a kind flag.
  if (spec.isEmpty() || slot < 32 || slot > 41) return nullptr;
  const BoundingBox box = spec.controlBox(formOf(stored), LBSBAR);
  auto* field = new DECONTROL(this, 3000 + slot, box.origin, box.size, kFieldStyle);
  configurePlaceholder(*field, specText, ALAYOUT[slot]);
  field->TOOLTIP("Description");
  field->DISABLE();
  return field;
}
