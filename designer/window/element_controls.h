#pragma once
// The controls that stand for a composition's elements on a designer canvas, used by both
// designers:
//   MULTILINE  text block: a multi-line edit whose context menu is a TMENU
//   ICONTROL   picture: stretches a decoded picture over its whole area
//   TNCONTROL  number field   } placeholders: a box in the kind's ground colour with a token
//   TSCONTROL  seat field     } ("NUM", "RNUM", "SEC", "ROW") or the description's text, drawn in
//   DECONTROL  description    } the field's font, colour, rotation and alignment
// The element's ElementSpec stays in the designer's ALAYOUT; a control keeps only what it paints.

#include <QPointer>
#include <QString>
#include <cstdint>
#include <string>

#include "platform/gui/control.h"
#include "platform/gui/window.h"
#include "platform/imaging/vistrel.h"

namespace platform::gdi {
class Surface;
}

class TMENU;

// The FontSpec a field placeholder uses while its slot gives none: Arial 10, height -13,
// weight 800, black.
inline constexpr const char* kPlaceholderFontSpec =
    "10-1380000Arial                           000000000";

class MULTILINE : public platform::gui::MULTILINEEDIT {
 public:
  MULTILINE(platform::gui::Window* owner, int id, platform::gui::Point origin, platform::gui::Dimension size,
            std::uint32_t styles = 0);
  ~MULTILINE() override;

  TMENU* textMenu() const;
  // A press gives the block the focus (which makes it the selected block in text mode). A right
  // press then sets its menu: Cut, Copy and Delete only with a selection that is not just white
  // space, Paste only with text on the clipboard, Undo only when the edit can undo.
  void MOUSEBUTTONDOWN(const platform::gui::MouseEvent& event);
  void MOUSEBUTTONUP(const platform::gui::MouseEvent& event) {}
  void PREPARECONTEXTMENU(platform::gui::MENU& menu) override;

  // Takes a text block's look from its spec: the alignment ("R" right, "C" centred, else left),
  // the font and its colour, and the tooltip "Text field <slot>".
  void dress(const std::string& specText, int slot);
};

class ICONTROL : public platform::gui::CUSTOMCONTROL {
 public:
  ICONTROL(platform::gui::Window* owner, int id, platform::gui::Point origin, platform::gui::Dimension size,
           std::uint32_t styles, platform::DIBHANDLE picture);

  platform::DIBHANDLE PBITMAP = 0;  // borrowed from the designer, never freed here
  QPointer<platform::gui::Window> OWN;

  void EXPOSE(platform::gui::ExposeEvent& event) override;
  // Draws the picture stretched over (0, 0) .. the control's outer size on a surface of the
  // control's own client area; nothing without a picture.
  void DRAW(platform::gdi::Surface& surface);
};

// The three placeholders.
class FieldPlaceholder : public platform::gui::CUSTOMCONTROL {
 public:
  std::string CROT = "C";  // rotation letter: "C", "L", "R"
  std::string CFNT;        // FontSpec
  std::string CALIGN;      // "L", "R", anything else centres

  // Stores the FontSpec (the placeholder default when it is blank) and the rotation letter when it
  // is one of "C", "L", "R"; does not repaint.
  void SETFONT(std::string_view fontSpec, std::string_view rotation);

  void EXPOSE(platform::gui::ExposeEvent& event) override;
  // Ground, then the text at the reference point of CROT and CALIGN, on a surface of the
  // control's client area (y up).
  void DRAW(platform::gdi::Surface& surface);

  virtual QColor groundColour() const = 0;
  virtual std::string shownText() const = 0;
  // The shown text as it is measured and drawn.
  virtual QString drawnText() const { return QString::fromStdString(shownText()); }

 protected:
  FieldPlaceholder(platform::gui::Window* owner, int id, platform::gui::Point origin,
                   platform::gui::Dimension size, std::uint32_t styles);
};

// Font, rotation and alignment of a field placeholder built from an ElementSpec: the FontSpec of
// the element's slot in ALAYOUT (which holds the font and kind), the rotation letter (position
// 73: "L", "R", else "C") and the alignment (position 72: "L", "R", else "C") of the spec the
// control is built from.
void configurePlaceholder(FieldPlaceholder& field, std::string_view spec, std::string_view slotSpec);

class TNCONTROL : public FieldPlaceholder {
 public:
  TNCONTROL(platform::gui::Window* owner, int id, platform::gui::Point origin, platform::gui::Dimension size,
            std::uint32_t styles = 0);
  bool LROMAN = false;
  QColor groundColour() const override { return QColor(182, 252, 241); }
  std::string shownText() const override { return LROMAN ? "RNUM" : "NUM"; }
};

class TSCONTROL : public FieldPlaceholder {
 public:
  TSCONTROL(platform::gui::Window* owner, int id, platform::gui::Point origin, platform::gui::Dimension size,
            std::uint32_t styles = 0);
  bool LALPHA = false;
  bool LROW = false;
  QColor groundColour() const override { return QColor(248, 186, 186); }
  std::string shownText() const override { return LROW ? "ROW" : LALPHA ? "SEC" : "NUM"; }
};

class DECONTROL : public FieldPlaceholder {
 public:
  DECONTROL(platform::gui::Window* owner, int id, platform::gui::Point origin, platform::gui::Dimension size,
            std::uint32_t styles = 0);
  std::string CTEXT;
  QColor groundColour() const override { return QColor(245, 249, 185); }
  std::string shownText() const override;
  // Made again only when CTEXT has changed: a description's text may be a memo of a megabyte,
  // painted again and again, and the drawing layer knows a string it has measured before.
  QString drawnText() const override;

 private:
  mutable std::string drawnFrom_;
  mutable QString drawn_;
};
