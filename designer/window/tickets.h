#pragma once
// TICKETS: the ticket designer, a child window of the shell in which one ticket of one sheet
// format is composed out of element controls placed on a canvas the size of the ticket.
//
// How the class is put together
// -----------------------------
// TICKETS is declared once, here, with every member its methods share. Several subsystems
// complete it, each in its own folder and its own .cpp files:
//   designer/window   construction, layout choice, sizing, modes, painting, fonts, load and save,
//                     closing (tickets*.cpp in this folder)
//   designer/fields   the element kinds: load, show, add, delete and change methods
//   designer/mouse    the mouse handlers (selection frame, move, stretch, context popups)
//   printing          the print command and the format update of a print run
//   seat list         the rebuild of SEATLIST.DBF for a theater run
// A subsystem declares its methods in its own marked section of the class below and defines
// them in its folder. Members are public: the subsystems read and write them as the design has
// them do.
//
// Commands by name. Menu items, toolbar buttons and popups name the method they run ("SAVE",
// "ADDIMAGE"). TICKETS keeps one class-wide table from such names to commands; a subsystem
// registers its commands from its own .cpp file with REGISTERCOMMAND, in a registration
// function that runs once at program start:
//   designer/window and designer/fields: REGISTERTICKETS() (tickets.cpp), which also calls
//     REGISTERTICKETFIELDCOMMANDS() of designer/fields; TICKETS' constructor runs it once
//   printing: its own registration function, called at start-up by the program (app/main.cpp)
//     and by its tests
// A name nobody registered does nothing, as the routing of commands says.
//
// Slots. ALAYOUT holds the 42 ElementSpec slots (1-based, designer/window/element_spec.h for the
// layout and the three coordinate forms): 1-20 text blocks (OEDIT[1..20], ids 6001-6020), 21-23
// pictures (OOLEO[1..3], ids 4021-4023), 24 and 25 number fields 1 and 2 (OTN[1], OTN[2], ids
// 5024, 5025), 26-31 seat fields (OTS[1..6], ids 3026-3031), 32-41 description fields
// (ODE[1..10], ids 3032-3041), 42 number field 3 (OTN[3], id 5042). The member arrays are 1-based
// too: OEDIT[5] is text block 5. A member holds no control (a null QPointer) while its slot is
// empty. APRINTS holds the 32 values of the current format record (tables/formats_seating).
//
// Every member that points at a control, menu or window that can be destroyed is a QPointer.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "designer/window/designer_window.h"
#include "designer/window/element_controls.h"
#include "designer/window/element_spec.h"
#include "designer/window/popup_menus.h"
#include "platform/gui/data_window.h"
#include "platform/gui/drawing.h"
#include "platform/gui/geometry.h"
#include "platform/imaging/vistrel.h"
#include "tables/formats_seating/format_records.h"
#include "tables/formats_seating/seat_list.h"
#include "tables/layouts/layout_records.h"
#include "tables/one_based_array.h"

namespace platform::gdi {
class Surface;
}
class STANDARDSHELLWINDOW;

// The current ticket format id and layout name, shared by every ticket designer window: the
// next designer starts with the layout name the previous one left. Each window keeps its own
// copy of both as well (formatId(), layoutName()), which its saves and print runs use, so that
// one of several open designers never writes under another one's format.
std::string& TICKETFORMATID();
std::string& TICKETLAYOUTNAME();

class TICKETS : public DesignerWindow {
 public:
  // --- construction (INIT and POSTINIT) -----------------------------------------------------
  // The shell passes itself and a format argument such as "T3012"; the first four characters
  // are the format id ("T301" when empty). The layout selection runs inside the constructor:
  // when it is cancelled the window destroys itself (ISDESTROYED() is then TRUE and the caller
  // must not show it; the object is deleted later by the window layer).
  TICKETS(STANDARDSHELLWINDOW* owner, const std::string& formatArg);
  ~TICKETS() override;

  // Creates, and shows unless it was cancelled, a designer for the shell's Selection commands.
  static TICKETS* OPEN(STANDARDSHELLWINDOW& shell, const std::string& formatArg);

  // The format id and layout name this window shows.
  const std::string& formatId() const { return formatId_; }
  const std::string& layoutName() const { return layoutName_; }

  // --- members of its own (the shared ones are DesignerWindow's) ------------------------------
  std::unique_ptr<platform::gui::LINEOBJECT> OLO1;  // second guide line of "T661" and "T662"
  OneBasedArray<QPointer<TSCONTROL>> OTS{6};         // seat fields, slots 26-31
  std::unique_ptr<platform::gui::RECTANGLEOBJECT> OOUTLINE;  // page or ticket outline

  // --- designer/window: layout choice, sizing, closing ---------------------------------------
  // Runs the layout selection; TRUE when a layout (or a new one) was chosen. With start FALSE
  // the window is also reloaded with the choice.
  bool SELECTLAYOUT(bool start = false);
  // Sizes and places the window against the shell, loads the composition, makes the outline
  // and guide lines and sets the caption.
  void LOADFORM();
  bool QUERYCLOSE() override;
  void CLOSE() override;
  // Makes OLO, OLO1 and OOUTLINE for the format id and CSTUB (the load step and the stub
  // reversal); clears those the format has none of.
  void MAKEGUIDES();

  // --- designer/window: modes ----------------------------------------------------------------
  void EDITLAYOUT();  // select mode (toolbar 13121)
  void EDITFORM();    // text mode (13122)
  void FORMVIEW();    // preview mode (13123)
  bool EDITBACK();    // background mode (13124); FALSE when it stopped before changing anything
  // Number fields, seat fields, description fields.
  void forEachField(const std::function<void(platform::gui::Control&)>& fn) override;

  // --- designer/window: painting -------------------------------------------------------------
  void EXPOSE(platform::gui::ExposeEvent& event) override;
  // Draws the whole canvas on a y-up surface of the canvas's size: picture layers, field
  // previews, selection frame, outline and guides (what EXPOSE draws).
  void PAINT(platform::gdi::Surface& surface);

  // --- designer/window: composition I/O and fonts --------------------------------------------
  // Asks for a name and writes the composition; FALSE when cancelled, refused or not written.
  bool SAVE();
  // The font command on the selected text block (toolbar 13110, text popup 22352).
  void SELECTFONT();

  // --- by-name commands ------------------------------------------------------------------------
  static void REGISTERCOMMAND(std::string_view name, std::function<void(TICKETS&)> command);
  bool HASMETHOD(std::string_view name) const override;
  bool CALLMETHOD(std::string_view name) override;

  // ==== designer/fields: element kinds ========================================================
  // Defined in designer/fields. Load methods build an element's control from its slot's spec
  // (stored TRUE: stored-form coordinates) and return it unshown, or nullptr for an empty spec.
  MULTILINE* BLOCKLOAD(const std::string& spec, int slot, bool stored = false);
  ICONTROL* IMAGELOAD(const std::string& spec, int slot, bool stored = false);
  TNCONTROL* NUMBERLOAD(const std::string& spec, int slot, bool stored = false);
  TSCONTROL* SEATLOAD(const std::string& spec, int slot, bool stored = false);
  DECONTROL* DESCLOAD(const std::string& spec, int slot, bool stored = false);
  // Previews of preview mode, drawn on the paint surface (outside a paint: a repaint of the box).
  void BLOCKSHOW(platform::gui::Control* control, int slot);
  void NUMBERSHOW(platform::gui::Control* control, int slot);
  void SEATSHOW(platform::gui::Control* control, int slot);
  void DESCSHOW(platform::gui::Control* control, int slot);
  // The Roman numeral of 1 .. 3998, else "".
  static std::string NUMROMAN(long number);
  // Background picture: adding an empty one (whether there is one: DesignerWindow::ISBACKGROUND).
  bool ADDBACKGROUND();
  // Text blocks in text mode (the focus and change handlers EDITFOCUSCHANGE and EDITCHANGE are
  // the common base's): the alignment commands rebuild the selected block.
  void LEFT();
  void CENTER();
  void RIGHT();
  // Adders (the select-mode popup): a new element at the insertion point OADPOINT, placed by
  // the placement rule, in the first free slot of its kind, shown and disabled. Nothing happens
  // when the kind has no free slot. The seat commands and ADDDESC* pass their flags
  // (characters 72-74) to ADDSEATFIELD and ADDDESCFIELD; the rotated flag is not used.
  void ADDTEXTFIELD();
  bool ADDIMAGE();
  void ADDNUMBERFIELD();
  void ADDNUMBERFIELD90();
  void ADDNUMBERFIELD270();
  void ADDSEATFIELD(const std::string& flags, bool rotated = false);
  void ADDSECTION();
  void ADDSECTION90();
  void ADDSECTION270();
  void ADDALPHAROW();
  void ADDALPHAROW90();
  void ADDALPHAROW270();
  void ADDNUMERICSEAT();
  void ADDNUMERICSEAT90();
  void ADDNUMERICSEAT270();
  void ADDNUMERICROW();
  void ADDNUMERICROW90();
  void ADDNUMERICROW270();
  void ADDDESCFIELD(const std::string& flags, bool rotated = false);
  void ADDDESC();
  void ADDDESC90();
  void ADDDESC270();
  // What the select-mode popup may not offer: a number field (all three exist, or a seat field
  // does), a seat field (all six exist, or a number field does), a description (all ten exist).
  bool NOTICNO() const;
  bool NOSEATNO() const;
  bool NODESC() const;
  // Text blocks: delete the selected one; clear or select its selected text (text mode).
  void DELETEBLOCK();
  void CLEAR();
  void ALLSELECT();
  // Duplicating the selected text block: SELECTCOPY turns the frame into a duplicate frame
  // without handles; COPYTEXTFIELD (called by the mouse release) makes the copy where it was
  // dropped.
  void SELECTCOPY();
  void COPYTEXTFIELD();
  // Pictures (OSELIMAGE): choose its file, delete it, put it over or beneath the background.
  void SELECTIMAGE();
  void DELETEIMAGE();
  void SETOVER();
  void SETUNDER();
  // Number, seat and description fields (OSELEDIT): delete, font, alignment; the Arabic/Roman
  // toggle of number fields; the text of description fields.
  void DELETENUM();
  void NUMFONT();
  void NUMBERLEFT();
  void NUMBERRIGHT();
  void NUMBERCENTER();
  void NUMCHANGE();
  void DESCEDIT();
  // Moves the stub to the other side and rebuilds the guide lines.
  void REVERSESTUB();
  // The control of a slot's member (nullptr when the slot holds no element), and the slot whose
  // member holds a control (0 for none: each control sits in one member only).
  platform::gui::Control* elementControl(int slot) const override;
  int slotOfControl(const platform::gui::Control* control) const;
  // Builds the control of a slot from the slot's spec with the load method of its kind and
  // keeps it in the slot's member (unshown); nullptr for an empty slot. The element spec is in working
  // form, or in stored form when stored is TRUE (loadStoredElement).
  platform::gui::Control* loadElement(int slot, bool stored = false);
  platform::gui::Control* loadStoredElement(int slot) override { return loadElement(slot, true); }
  MULTILINE* loadWorkingBlock(int n) override { return BLOCKLOAD(ALAYOUT[n], n); }

  // ==== designer/mouse: mouse editing =========================================================
  // Select and background mode: a double-click selects the element under the press point; a
  // press on the selection starts a move or a stretch, which the drag carries out and the
  // release applies; a right press opens the popup of the white space or of the selection. The
  // pointer shows the size cursors over the handles.
  void MOUSEBUTTONDOWN(const platform::gui::MouseEvent& event) override;
  void MOUSEBUTTONUP(const platform::gui::MouseEvent& event) override;
  void MOUSEBUTTONDOUBLECLICK(const platform::gui::MouseEvent& event) override;
  void MOUSEDRAG(const platform::gui::MouseEvent& event) override;
  void MOUSEMOVE(const platform::gui::MouseEvent& event) override;
  // A keyboard request for the context menu is a right press on the selection, else at the
  // pointer.
  platform::gui::Point keyboardMenuPoint(std::optional<platform::gui::Point> pointer) const override;
  // The position-and-size text of the selection frame in the shell's status bar.
  void showFramePosition();
  std::string selectionPositionText() const override;

  // ==== printing: the print command ===========================================================
  // Defined in printing. One whole print run: the raffle or (with a seat field) the theater print
  // dialog, then printer jobs until no ticket is left or the abort box cancels the run.
  void PRINTIT();
  // Stores APRINTS slots 28-30 (the saved adjustments) in this window's format record; tells the
  // user when the record is gone.
  void UPFORMAT();

  // ==== seat list: theater runs ================================================================
  // Rebuilds SEATLIST.DBF from the chosen seating blocks; the number of seats. `goOn` is asked now
  // and then while the seats are written and may stop the rebuild (0 seats, the table unchanged).
  // The list stays held in runSeats until the print command ends; asked again for the same
  // blocks (the dialog's Print, then the print command) it is the same list.
  long SEATLIST(const std::vector<SeatBlock>& blocks, const SeatListGoOn& goOn = {});
  // The seat list of the theater run under way, from which its jobs read their seats.
  RunSeatList runSeats;

 private:
  void applyFormatArg(const std::string& formatArg);
  void destroyElementControls() override;
  std::string formatId_;
  std::string layoutName_;
  friend std::string _LOADFORM2(TICKETS& window, const std::string& formatId, const std::string& layoutName);
};

// Loads a format and a composition into the window: APRINTS from the format record, the
// element controls and slots from the composition record, then preview mode (a stored
// composition) or select mode (a new one, empty name). Returns the format id as given, or ""
// (changing nothing) when no format record has it.
std::string _LOADFORM2(TICKETS& window, const std::string& formatId, const std::string& layoutName);

// Registers the designer's commands by name and the shell's factory for ticket designers.
// Safe to call more than once.
void REGISTERTICKETS();
// Registers the element commands of designer/fields (called by REGISTERTICKETS).
void REGISTERTICKETFIELDCOMMANDS();
