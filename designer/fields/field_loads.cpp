// The load methods of the element kinds: each builds the control of one slot from its spec,
// disabled and not shown, at the spec's position in the form the stored flag says.
#include "designer/window/drawing_helpers.h"
#include "designer/window/tickets.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"

using namespace platform::gui;

namespace {

constexpr std::uint32_t kPictureStyle = 0x40800020;  // child, border
constexpr std::uint32_t kFieldStyle = 0x44800020;    // child, clip siblings, border

CoordForm formOf(bool stored) { return stored ? CoordForm::Stored : CoordForm::Working; }

}  // namespace

MULTILINE* TICKETS::BLOCKLOAD(const std::string& specText, int slot, bool stored) {
  const ElementSpec spec(specText);
  if (spec.isEmpty() || slot < 1 || slot > 20) return nullptr;
  const BoundingBox box = spec.controlBox(formOf(stored), LBSBAR);
  auto* block = new MULTILINE(this, 6000 + slot, box.origin, box.size, style::WantReturn);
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
  const ElementSpec spec(specText);
  if (spec.isEmpty() || slot < 21 || slot > 23) return nullptr;
  const int n = slot - 20;
  const std::string file = spec.fileName();
  const BoundingBox box = spec.controlBox(formOf(stored), LBSBAR);
  PBMAP[n] = (!file.empty() && platform::fileExists(file)) ? platform::DIBCreateFromFile(file) : 0;
  auto* picture = new ICONTROL(this, 4000 + slot, box.origin, box.size, kPictureStyle, PBMAP[n].get());
  picture->TOOLTIP("Image " + std::to_string(n) + " - " + file);
  picture->DISABLE();
  return picture;
}

TNCONTROL* TICKETS::NUMBERLOAD(const std::string& specText, int slot, bool stored) {
  const ElementSpec spec(specText);
  if (spec.isEmpty() || !(slot == 24 || slot == 25 || slot == 42)) return nullptr;
  const BoundingBox box = spec.controlBox(formOf(stored), LBSBAR);
  auto* field = new TNCONTROL(this, 5000 + slot, box.origin, box.size, kFieldStyle);
  configurePlaceholder(*field, specText, ALAYOUT[slot]);
  field->LROMAN = specChar(ALAYOUT[slot], 74) == 'R';
  field->TOOLTIP("Ticket number");
  field->DISABLE();
  return field;
}

TSCONTROL* TICKETS::SEATLOAD(const std::string& specText, int slot, bool stored) {
  const ElementSpec spec(specText);
  if (spec.isEmpty() || slot < 26 || slot > 31) return nullptr;
  const BoundingBox box = spec.controlBox(formOf(stored), LBSBAR);
  auto* field = new TSCONTROL(this, 3000 + slot, box.origin, box.size, kFieldStyle);
  configurePlaceholder(*field, specText, ALAYOUT[slot]);
  const char kind = specChar(ALAYOUT[slot], 74);
  field->LALPHA = kind == 'A' || kind == 'T';
  field->LROW = kind == 'A' || kind == 'N';
  field->TOOLTIP(field->LROW ? "Theater row" : kind == 'T' ? "Theater section" : "Seat number");
  field->DISABLE();
  return field;
}

DECONTROL* TICKETS::DESCLOAD(const std::string& specText, int slot, bool stored) {
  const ElementSpec spec(specText);
  if (spec.isEmpty() || slot < 32 || slot > 41) return nullptr;
  const BoundingBox box = spec.controlBox(formOf(stored), LBSBAR);
  auto* field = new DECONTROL(this, 3000 + slot, box.origin, box.size, kFieldStyle);
  configurePlaceholder(*field, specText, ALAYOUT[slot]);
  field->TOOLTIP("Description");
  field->DISABLE();
  return field;
}
