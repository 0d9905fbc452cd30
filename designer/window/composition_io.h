#pragma once
// What the two designers share of loading and saving a composition: their element controls as
// the composition table's load and save see them, and the save command's flow.

#include <functional>
#include <optional>
#include <string>

#include "designer/window/designer_window.h"
#include "designer/window/element_spec.h"
#include "tables/layouts/layout_records.h"

// The element controls of a designer as the composition table's load and save see them.
// storedForm is the form in which the composition stores an element's geometry, computed from
// the element's control; with everyElementTakesText FALSE a text block takes its stored text
// only when its control was built.
class DesignerElements : public LayoutElements {
 public:
  DesignerElements(DesignerWindow& window, CoordForm storedForm, bool everyElementTakesText)
      : w_(window), storedForm_(storedForm), everyElementTakesText_(everyElementTakesText) {}

  bool buildElement(int slot) override;
  void setElementText(int slot, const std::string& text) override;
  bool elementPresent(int slot) const override { return w_.elementControl(slot) != nullptr; }
  std::string storedSpec(int slot) const override;
  std::string elementText(int slot) const override;

 private:
  DesignerWindow& w_;
  CoordForm storedForm_;
  bool everyElementTakesText_;
};

// The save command: text the composition table cannot hold is refused before the user is asked
// for a name; the save dialog (its title, the name it proposes) asks for one; beforeWrite, when
// given, runs once the name is chosen; then the composition is written under the format id, and
// a failed write is told. Clears LCHANGE and returns the name given on success; nullopt when
// refused, cancelled or not written.
std::optional<std::string> saveComposition(DesignerWindow& window, LayoutDesigner designer,
                                           const std::string& formatId, const std::string& title,
                                           const std::string& proposedName, DesignerElements& elements,
                                           const std::function<void()>& beforeWrite = {});

// The load of a format and a composition into a designer: the format's values are read first
// (when they cannot be, nothing is touched: Loaded::Nothing); then every slot is emptied, every
// element control destroyed, the selection frame dropped, the format's values taken and the
// window repainted. A blank format id or composition name stops there (Loaded::FormatOnly);
// otherwise the composition is loaded, and when it is found its stub side is taken and the
// designer counts as unchanged (Loaded::Composition). The caller then switches mode.
enum class Loaded { Nothing, FormatOnly, Composition };
Loaded loadComposition(DesignerWindow& window, LayoutDesigner designer, const std::string& formatId,
                       const std::string& layoutName, DesignerElements& elements);

// The mode a load leaves a designer in: select mode when only the format was taken, preview mode
// (the window shown first when showFirst and it is hidden) when a composition was loaded. Returns
// the format id, or "" when nothing was loaded.
template <class Designer>
std::string enterLoadedMode(Designer& window, Loaded loaded, const std::string& formatId, bool showFirst) {
  switch (loaded) {
    case Loaded::Nothing:
      return {};
    case Loaded::FormatOnly:
      window.EDITLAYOUT();
      break;
    case Loaded::Composition:
      if (showFirst && !window.ISVISIBLE()) window.SHOW();
      window.FORMVIEW();
      break;
  }
  return formatId;
}
