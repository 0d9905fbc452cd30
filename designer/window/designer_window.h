#pragma once
// DesignerWindow: what the ticket designer (TICKETS) and the auction card designer (AUCTION) hold
// alike. Both are child windows of the shell in which one ticket or card is composed out of
// element controls on a canvas; each completes this base with the members of its own elements
// and with its own methods. The members keep the names the designers' code uses (OEDIT, ALAYOUT,
// NCARDS, OPRNTR ...), so each designer's methods read them as members of their own.
//
// The element arrays and the slots are 1-based: OEDIT[5] is text block 5, ALAYOUT[24] is slot 24.
// How many text blocks and slots there are is the designer's: the ticket designer has 20 text
// blocks and 42 slots, the auction designer 10 and 41. A member holds no control (a null QPointer)
// while its slot is empty.
//
// Every member that points at a control, menu or window that can be destroyed is a QPointer.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "designer/window/element_controls.h"
#include "designer/window/element_spec.h"
#include "designer/window/popup_menus.h"
#include "platform/gui/data_window.h"
#include "platform/gui/drawing.h"
#include "platform/gui/geometry.h"
#include "platform/imaging/vistrel.h"
#include "tables/formats_seating/format_records.h"
#include "tables/layouts/layout_records.h"
#include "tables/one_based_array.h"

namespace platform::gdi {
class Surface;
}
namespace platform::gui {
class MENU;
}
class STANDARDSHELLWINDOW;

// A decoded picture of the picture library, released when the holder lets it go.
class PictureHandle {
 public:
  PictureHandle() = default;
  explicit PictureHandle(platform::DIBHANDLE h) : h_(h) {}
  ~PictureHandle() { reset(); }
  PictureHandle(const PictureHandle&) = delete;
  PictureHandle& operator=(const PictureHandle&) = delete;
  PictureHandle& operator=(platform::DIBHANDLE h) {
    reset();
    h_ = h;
    return *this;
  }
  platform::DIBHANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != 0; }
  void reset();

 private:
  platform::DIBHANDLE h_ = 0;
};

class DesignerWindow : public platform::gui::OLEDATAWINDOW {
 public:
  bool ISDESTROYED() const { return isDestroyed(); }
  // The shell the designer was opened in (nullptr once the window is destroyed).
  STANDARDSHELLWINDOW* shell() const;

  // --- members the two designers share ---------------------------------------------------------
  std::unique_ptr<platform::gui::LINEOBJECT> OLO;    // stub guide line
  OneBasedArray<QPointer<ICONTROL>> OOLEO{3};         // picture controls of slots 21-23
  OneBasedArray<PictureHandle> PBMAP{3};              // their decoded pictures, owned here
  OneBasedArray<QPointer<DECONTROL>> ODE{10};         // description fields, slots 32-41
  OneBasedArray<QPointer<TNCONTROL>> OTN{3};          // number fields, slots 24, 25 (and 42)
  OneBasedArray<QPointer<MULTILINE>> OEDIT;           // text blocks, slots 1 ..
  QPointer<platform::gui::Control> OSELEDIT;          // the selected element control
  QPointer<ICONTROL> OSELIMAGE;                       // the picture an image popup refers to
  bool LEDLAY = false;                                // select mode and background mode
  bool LTEDIT = false;                                // text mode
  std::optional<platform::gui::Point> OMDPOINT;       // point of the last mouse press
  std::optional<platform::gui::Point> OADPOINT;       // insertion point of new elements
  std::unique_ptr<platform::gui::RECTANGLEOBJECT> ORECT;   // selection frame
  std::unique_ptr<platform::gui::RECTANGLEOBJECT> ORECTT;  // its top (height) handle
  std::unique_ptr<platform::gui::RECTANGLEOBJECT> ORECTR;  // its right (width) handle
  bool LCHANGE = false;                               // changed since loaded or saved
  std::optional<platform::gui::Point> ODRAGORI;       // where the current drag started
  std::optional<platform::gui::Dimension> ORECTSIZ;   // frame size when the drag started
  std::optional<platform::gui::Point> ORECTORI;       // frame origin when the drag started
  int NRECTNUM = 0;                                   // 0 nothing, 1 move, 2 height, 3 width
  LayoutSlots ALAYOUT;                                // ElementSpec slots 1 ..
  FormatSlots APRINTS{kFormatSlots};                  // the format record's 32 values
  long NCARDS = 0;                                    // tickets or cards to print in the run
  long NLEFT = 0;                                     // tickets or cards still to print
  long NTIC = 0;                                      // next number (or seat-list record)
  std::string NSTART;                                 // starting number as typed
  QPointer<IMENU> OIMENU;                             // the image popup of text mode
  QPointer<QObject> OPRNTR;                           // printer job of a running print
  bool LBSBAR = false;                                // bottom scroll bar shown
  bool LRSBAR = false;                                // right scroll bar shown
  int NTOPY = 0;                                      // canvas height (y of its top edge)
  int NENDX = 0;                                      // canvas width (x of its right edge)
  std::string CSTUB;                                  // stub side "L", "R" (or "B")

  // How much larger than the selection frame the box is that dropping the frame repaints: the
  // mode switches repaint 4 more in width and height, the other drops (a press beside the frame,
  // a double click, a deleted element) the frame and its handles, 2 more.
  static constexpr int kModeSwitchRepaint = 4;
  static constexpr int kHandlesRepaint = 2;
  // Destroys the selection frame and the handles there are; with repaint TRUE the window
  // repaints the box at the frame's origin, grown by `grow` in width and height. The designer in
  // front takes the selection's position off the status bar. Nothing without a frame.
  void dropSelectionFrame(bool repaint, int grow = kModeSwitchRepaint);

  // Whether the composition has a background picture: a picture slot (21 to 23) with layer
  // flag "B".
  bool ISBACKGROUND() const;

  // The control of a slot (nullptr when the slot holds no element).
  virtual platform::gui::Control* elementControl(int slot) const = 0;
  // Builds the control of a slot from its spec in the form the composition stores, keeps it in
  // the slot's member and returns it unshown; nullptr for an empty slot.
  virtual platform::gui::Control* loadStoredElement(int slot) = 0;
  // Builds the control of text block n from its slot as the designer holds it (working form),
  // unshown; nullptr for an empty slot.
  virtual MULTILINE* loadWorkingBlock(int n) = 0;

  // The four modes of a designer.
  enum class Mode { Select, Text, Preview, Background };
  // Switches to a mode: the mode shown on the shell's toolbar and status bar (showMode), LEDLAY
  // and LTEDIT set for it, the context menu given (nullptr for none), the selection frame dropped
  // (repainted but in text mode), the element controls shown as the mode has them, the window
  // shown or repainted, and the keyboard focus kept on the canvas when the control that had it is
  // hidden or disabled now. Select mode shows every element disabled, so that the designer's
  // mouse handlers get the mouse, but the background picture, which is hidden; text mode shows
  // the fields and text blocks enabled and hides the pictures; preview mode hides them all (their
  // previews are painted); background mode shows only the background picture, disabled.
  void enterMode(Mode mode, platform::gui::MENU* contextMenu);
  // The toolbar button of this designer's mode: 13121 select, 13122 text, 13123 preview, 13124
  // background; 0 before the first mode.
  int modeButton() const { return modeButton_; }
  // The shell's toolbar and status bar are shared by every designer open in it: each designer
  // keeps its own mode, shows it there when it enters a mode, and shows it again when it becomes
  // the active child, whatever mode another designer left there.
  void showMode(int modeButton);
  // The position-and-size text of the selected element as this designer writes it into the
  // status bar; "" while nothing is selected.
  virtual std::string selectionPositionText() const = 0;
  // The designer that has come to the front shows its mode and the position of its selection
  // (none when it has none) on the status bar, whatever another designer left there.
  void showInFront();
  void ACTIVATE() override;

  // While a designer is open the shell's Selection items of the built-in formats and the auction
  // sheet are disabled and the designer toolbar shows (TAKESHELL). A designer that closes takes
  // its element position off the status bar and gives the rest back only when it is the last one
  // holding them: another designer left open keeps its toolbar, and the one in front shows its
  // mode and its selection's position on the status bar again.
  void takeShell();
  void releaseShell();
  // The close request of a designer (its QUERYCLOSE): DESIGNERMAYCLOSE on its own print run and
  // changes, the designer brought to the front before it is asked whether to save.
  bool mayClose(const std::function<bool()>& save);

  // Text blocks in text mode: the focused visible block becomes the selection; every edit marks
  // the composition changed.
  void EDITFOCUSCHANGE(const platform::gui::FocusEvent& event) override;
  void EDITCHANGE(const platform::gui::ControlEvent& event) override;

  // The number of the text block that is the selection; 0 when the selection is no text block.
  int selectedBlock() const;
  // The alignment commands: the selected text block is rebuilt from its slot with the alignment
  // letter ("L", "C" or "R"; anything else centres), keeping the text it shows, shown (enabled in
  // text mode), focused and still the selection. The composition counts as changed only when a
  // block was rebuilt.
  void changeAlignment(const std::string& letter);
  // The font command: the font dialog opens on the selected text block's font; the block shows
  // the chosen font and colour and its slot stores it. The composition counts as changed only
  // when a text block is selected; the window repaints either way.
  void selectBlockFont();

  // The picture (1-3) the image popup refers to (OSELIMAGE); 0 for none.
  int selectedPicture() const;
  // The picture command: the picture dialog opens on the selected picture's file; the chosen
  // file, when it exists, goes to the picture's slot (its place and layer kept) and its picture
  // to the control, and the composition counts as changed. A name longer than a slot keeps is
  // refused with a message and changes nothing: cut short, it would name another file.
  void chooseSelectedPictureFile();
  // The start of loading picture slot 21-23 from its spec in the given form: the named file,
  // when there is one, decoded into the slot's PBMAP, and the picture control built on it with id
  // idBase + slot, disabled and unshown; nullptr for an empty spec or another slot. The designer
  // adds its tooltip.
  ICONTROL* newPictureControl(const std::string& spec, int slot, CoordForm form, int idBase);
  // The number field of slot from its spec in the given form: the ticket-number placeholder
  // (Roman numerals when the slot says so), id 5000 + slot, disabled and unshown; nullptr for an
  // empty spec. Which slots hold number fields is the designer's to check.
  TNCONTROL* newNumberControl(const std::string& spec, int slot, CoordForm form);
  // Deletes the picture the image popup refers to: its slot blanked, its control destroyed, its
  // decoded picture released, nothing selected and the composition changed. Returns whether it
  // was the background picture; nothing and false when the popup refers to no picture.
  bool deleteSelectedPicture();

  // Destroys every element control (its decoded picture released) and forgets a selection that
  // named one. A designer with more kinds of elements destroys those too.
  virtual void destroyElementControls();

  // Replaces the window's context menu (the old one is released).
  void replaceContextMenu(platform::gui::MENU* menu);

  // The surface of the paint under way (nullptr outside EXPOSE/PAINT); the preview methods
  // draw on it.
  platform::gdi::Surface* paintSurface() const { return paintSurface_; }

 protected:
  DesignerWindow(STANDARDSHELLWINDOW* owner, const platform::gui::DialogTemplate* form, int textBlocks,
                 int layoutSlots);
  platform::gdi::Surface* paintSurface_ = nullptr;
  // Calls fn on each field control there is, in the order the modes treat them: number fields,
  // then description fields; a designer with more kinds of fields adds them.
  virtual void forEachField(const std::function<void(platform::gui::Control&)>& fn);
  // Destroys one element control, forgetting a selection that named it; nothing for nullptr.
  void dropElementControl(platform::gui::Control* c);

 private:
  STANDARDSHELLWINDOW* shell_ = nullptr;
  int modeButton_ = 0;
  bool holdsShell_ = false;
};
