#pragma once
// AUCTION: the auction card designer, a child window of the shell in which the one card of the
// fixed 2-up auction sheet "AU01" is composed out of element controls on a canvas the size of the
// card. It is the ticket designer cut down to the card's slots and completed by two folders:
//   auction/designer         construction, layout choice, sizing, stub line, modes, painting,
//                            load and save, mouse editing (auction*.cpp there)
//   auction/fields_printing  the element kinds (load, add, change, delete), the print dialog, the
//                            print command and the auction printer
// It stands on the ticket designer's shared pieces: the ElementSpec codec, the element controls,
// the drawing helpers, the popup menus and the layout dialogs (designer/window).
//
// Slots. ALAYOUT holds 41 ElementSpec slots (1-based): 1-10 text blocks (OEDIT[1..10], ids
// 6001-6010), 21-23 pictures (OOLEO[1..3], ids 6021-6023), 24 and 25 number fields (OTN[1],
// OTN[2], ids 5024, 5025), 32-41 description fields (ODE[1..10], ids 3032-3041); 11-20 and 26-31
// stay empty. OTN[3] exists as a member and is never created. A slot holds the element's
// position as stored in the composition (no margin); the element's control stands 17 pixels
// higher while the window shows a bottom scroll bar (LBSBAR). The member arrays are 1-based:
// OEDIT[5] is text block 5. A member holds no control (a null QPointer) while its slot is empty.
//
// Canvas. The canvas is exactly the card: NENDX x NTOPY design pixels from the format record
// (SWID x SHIG), 17 higher while a bottom scroll bar is shown, whatever the window's frame; the
// window scrolls over it when the shell is smaller. The printer reads the card from the canvas
// with the scroll-bar offset taken off, so what prints does not depend on the window.
//
// Every member that points at a control, menu or printer job that can be destroyed is a QPointer.

#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "designer/window/designer_window.h"
#include "designer/window/element_controls.h"
#include "designer/window/tickets.h"
#include "platform/gui/data_window.h"
#include "platform/gui/drawing.h"
#include "platform/gui/geometry.h"
#include "tables/formats_seating/format_records.h"
#include "tables/layouts/layout_records.h"
#include "tables/one_based_array.h"

namespace platform::gdi {
class Surface;
}
class IMENU;
class STANDARDSHELLWINDOW;

// The current auction format id and layout name, shared by every auction designer window for the
// whole run and separate from the ticket designer's pair: the next designer's layout dialog
// preselects the composition the last one chose.
std::string& AUCTIONFORMATID();
std::string& AUCTIONLAYOUTNAME();

class AUCTION : public DesignerWindow {
 public:
  // --- construction (INIT and POSTINIT) -----------------------------------------------------
  // The layout selection runs inside the constructor: when it is cancelled the window destroys
  // itself (ISDESTROYED() is then TRUE and the caller must not show it; the object is deleted
  // later by the window layer).
  explicit AUCTION(STANDARDSHELLWINDOW* owner);
  ~AUCTION() override;

  // The shell's open-auction command: creates a designer and shows it unless it was cancelled.
  static AUCTION* OPEN(STANDARDSHELLWINDOW& shell);

  // The members are DesignerWindow's: 10 text blocks, 41 slots; OTN[3] is never made and the
  // stub side is "L" or "R".

  // --- auction/designer: layout choice, sizing, closing --------------------------------------
  // Runs "Select an auction template"; FALSE only when it was cancelled. With start FALSE the
  // window is also reloaded with the choice.
  bool SELECTLAYOUT(bool start = false);
  // Sizes the window to the card, loads the composition, makes the stub line and the caption.
  void LOADFORM();
  void REVERSESTUB();
  bool QUERYCLOSE() override;
  void CLOSE() override;
  // The stub line for the current stub side (none unless the format id begins with "AU01").
  void MAKESTUBLINE();

  // --- auction/designer: modes ---------------------------------------------------------------
  void EDITLAYOUT();  // select mode (toolbar 13121)
  void EDITFORM();    // text mode (13122)
  void FORMVIEW();    // preview mode (13123)
  bool EDITBACK();    // background mode (13124); FALSE when refused
  bool ADDBACKGROUND();

  // --- auction/designer: painting -------------------------------------------------------------
  void EXPOSE(platform::gui::ExposeEvent& event) override;
  // Draws the canvas on a y-up surface of the canvas's size (what EXPOSE draws).
  void PAINT(platform::gdi::Surface& surface);
  // The sample number of number field `control` centred in a box of the grid.
  void NUMBERBOX(platform::gui::Control* control, int slot, platform::gui::Point origin, platform::gui::Dimension size);
  // Previews of preview mode, drawn on the paint surface (outside a paint: a repaint of the box).
  void NUMBERSHOW(platform::gui::Control* control, int slot);
  void DESCSHOW(platform::gui::Control* control, int slot);
  void BLOCKSHOW(platform::gui::Control* control, int slot);

  // --- auction/designer: composition save ----------------------------------------------------
  // Asks for a name and writes the composition; FALSE when cancelled, refused or not written.
  bool SAVE();

  // --- auction/designer: mouse editing ---------------------------------------------------------
  void MOUSEBUTTONDOUBLECLICK(const platform::gui::MouseEvent& event) override;
  void MOUSEBUTTONDOWN(const platform::gui::MouseEvent& event) override;
  void MOUSEDRAG(const platform::gui::MouseEvent& event) override;
  void MOUSEBUTTONUP(const platform::gui::MouseEvent& event) override;
  void MOUSEMOVE(const platform::gui::MouseEvent& event) override;
  // A keyboard request for the context menu is a right press on the selection, else at the
  // pointer.
  platform::gui::Point keyboardMenuPoint(std::optional<platform::gui::Point> pointer) const override;

  // ==== auction/fields_printing: element controls ============================================
  // Build an element's control from its spec (stored coordinates, 17 higher with a bottom scroll
  // bar) and return it unshown, or nullptr for an empty spec.
  MULTILINE* BLOCKLOAD(const std::string& spec, int slot);
  ICONTROL* IMAGELOAD(const std::string& spec, int slot);
  TNCONTROL* NUMBERLOAD(const std::string& spec, int slot);
  DECONTROL* DESCLOAD(const std::string& spec, int slot);

  // ==== auction/fields_printing: text blocks ==================================================
  void ADDTEXTFIELD();
  // EDITFOCUSCHANGE and EDITCHANGE: the common base's.
  void LEFT();
  void CENTER();
  void RIGHT();
  void SELECTFONT();
  void DELETEBLOCK();
  void ALLSELECT();
  void CLEAR();
  void SELECTCOPY();
  void COPYTEXTFIELD();

  // ==== auction/fields_printing: pictures ======================================================
  bool ADDIMAGE();
  // Puts a picture element of that spec into the first free picture slot, shown and disabled;
  // FALSE when all three are in use.
  bool placePicture(const std::string& spec);
  void SELECTIMAGE();
  void DELETEIMAGE();
  void SETOVER();
  void SETUNDER();

  // ==== auction/fields_printing: number and description fields ==================================
  void ADDNUMBERFIELD();
  void ADDNUMBERFIELD90();
  void ADDNUMBERFIELD270();
  void ADDDESCFIELD(const std::string& flags);
  void ADDDESC();
  void ADDDESC90();
  void ADDDESC270();
  void DELETENUM();
  void NUMFONT();
  void NUMCHANGE();
  void NUMBERLEFT();
  void NUMBERRIGHT();
  void NUMBERCENTER();
  void DESCEDIT();
  bool NODESC() const;
  static std::string NUMROMAN(long number) { return TICKETS::NUMROMAN(number); }

  // ==== auction/fields_printing: printing =======================================================
  void PRINTIT();
  // Keeps APRINTS slots 28-30 (the print adjustments) in the auction format's record.
  void UPFORMAT();

  // --- helpers of both folders ------------------------------------------------------------------
  // The control of a slot (nullptr when the slot has none) and the slot of a control (0 when it
  // is none of the element controls).
  platform::gui::Control* elementControl(int slot) const override;
  platform::gui::Control* loadStoredElement(int slot) override;
  MULTILINE* loadWorkingBlock(int n) override { return BLOCKLOAD(ALAYOUT[n], n); }
  int controlSlot(const platform::gui::Control* control) const;
  // The canvas as the clamps see it.
  int bottomBarOffset() const { return LBSBAR ? 17 : 0; }
  // Writes the position line of an element box into the shell's status bar.
  void writePosition(const platform::gui::BoundingBox& element);
  // The position line of the selected element's control.
  std::string selectionPositionText() const override;

 private:
  void registerMethods();
  platform::gui::Dimension card_{};  // the card's canvas size from the format record
  friend std::string _LOADFORMA(AUCTION& window, const std::string& formatId, const std::string& layoutName);
};

// Loads the format and a composition into the window: APRINTS from the format record, the element
// controls and slots from the composition record, then preview mode (a name was given) or select
// mode (a new composition, empty name). Returns the format id as given, or "" (changing nothing)
// when no format record has it.
std::string _LOADFORMA(AUCTION& window, const std::string& formatId, const std::string& layoutName);

// Hit tests of the auction designer on its last press point: a visible text block, number field
// or description field; all ten text blocks in use. (A visible picture: the ticket designer's
// mouseediting::_POINTINIMAGE.)
bool _POINTINTEXTA(const AUCTION& window);
bool _OUTOFTEXTOBJECTS(const AUCTION& window);

// Registers the shell's factory for auction designers. Safe to call more than once.
void REGISTERAUCTION();
