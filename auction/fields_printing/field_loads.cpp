// The controls of the auction card's elements, each built from its ElementSpec at the stored
// position (17 higher while the window shows a bottom scroll bar) and returned unshown. The slot
// itself is left as it is.
#include "auction/designer/auction.h"
#include "designer/window/drawing_helpers.h"
#include "designer/window/element_spec.h"
#include "platform/runtime/files.h"

using namespace platform::gui;

namespace {

constexpr std::uint32_t kFieldStyle = 0x44800020;    // child, clip siblings, border

}  // namespace

MULTILINE* AUCTION::BLOCKLOAD(const std::string& specText, int slot) {
  const ElementSpec spec(specText);
  if (spec.isEmpty() || slot < 1 || slot > 10) return nullptr;
  const BoundingBox box = spec.controlBox(CoordForm::Working, LBSBAR);
  auto* block = new MULTILINE(this, 6000 + slot, box.origin, box.size, style::WantReturn);
  block->dress(specText, slot);
  return block;
}

ICONTROL* AUCTION::IMAGELOAD(const std::string& specText, int slot) {
  ICONTROL* picture = newPictureControl(specText, slot, CoordForm::Working, 6000);
  if (!picture) return nullptr;
  const int n = slot - 20;
  picture->TOOLTIP(n == 3 ? "Image 3 - " + ElementSpec(specText).fileName() : "Image " + std::to_string(n));
  return picture;
}

TNCONTROL* AUCTION::NUMBERLOAD(const std::string& specText, int slot) {
  if (!(slot == 24 || slot == 25)) return nullptr;
  return newNumberControl(specText, slot, CoordForm::Working);
}

DECONTROL* AUCTION::DESCLOAD(const std::string& specText, int slot) {
  const ElementSpec spec(specText);
  if (spec.isEmpty() || slot < 32 || slot > 41) return nullptr;
  const BoundingBox box = spec.controlBox(CoordForm::Working, LBSBAR);
  auto* field = new DECONTROL(this, 3000 + slot, box.origin, box.size, kFieldStyle);
  configurePlaceholder(*field, specText, ALAYOUT[slot]);
  field->TOOLTIP("Description");
  field->DISABLE();
  return field;
}
