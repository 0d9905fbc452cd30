// Mouse editing of the ticket designer: the double-click selection, the press with its context
// popups, the drag, the release and the size cursors.
#include "designer/mouse/tickets_mouse.h"

#include "designer/fields/element_slots.h"
#include "designer/mouse/mouse_editing.h"
#include "designer/window/popup_menus.h"
#include "designer/window/tickets.h"
#include "resources/cursors.h"
#include "shell/standardshellwindow.h"

using platform::gui::BoundingBox;
using platform::gui::Control;
using platform::gui::MouseEvent;
using platform::gui::Point;

namespace {

// Hit-test order of the double-click: pictures 3, 2, 1, number fields, seat fields,
// descriptions, text blocks.
constexpr int kSelectionOrder[] = {23, 22, 21, 24, 25, 42, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37,
                                   38, 39, 40, 41, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                   15, 16, 17, 18, 19, 20};

bool isLeft(const MouseEvent& e) { return e.button == platform::gui::kButtonLeft; }
bool isRight(const MouseEvent& e) { return e.button == platform::gui::kButtonRight; }

// Releases the window's context menu and leaves it without one.
void releaseContextMenu(TICKETS& w) {
  // The window's pointer is cleared before the menu is queued with deleteLater, so the window no
  // longer refers to it. The deletion itself waits for the event loop.
  if (platform::gui::MENU* menu = w.CONTEXTMENU()) {
    w.CONTEXTMENU(nullptr);
    menu->deleteLater();
  }
}

// Attaches a popup as the window's context menu and shows it, owned by the window.
void attachAndShow(TICKETS& w, platform::gui::MENU* menu) {
  w.CONTEXTMENU(menu);
  menu->SHOWASPOPUP(&w);
}

// Each listed item is disabled while its condition holds and enabled otherwise.
void whiteSpacePopup(TICKETS& w) {
  auto* menu = new DMENU(&w);
  auto state = [menu](std::initializer_list<int> ids, bool disabled) {
    for (int id : ids) disabled ? menu->DISABLEITEM(id) : menu->ENABLEITEM(id);
  };
  // Adding a picture is disabled only when all three picture controls exist. Item 25723 is always
  // enabled.
  state({25700}, w.OOLEO[1] && w.OOLEO[2] && w.OOLEO[3]);
  state({25701}, _OUTOFTEXTOBJECTS2(w));
  state({25703, 25704, 25705}, w.NOTICNO());
  state({25707, 25708, 25709}, w.NODESC());
  state({25712, 25713, 25714, 25716, 25717, 25718, 25720, 25721, 25722}, w.NOSEATNO());
  state({25723}, false);
  attachAndShow(w, menu);
}

void selectionPopup(TICKETS& w) {
  // A slot of no known kind shows no popup.
  const int slot = w.slotOfControl(w.OSELEDIT);
  const auto kind = kindOfSlot(slot);
  if (!kind) return;
  switch (*kind) {
    case ElementKind::Picture:
      attachAndShow(w, mouseediting::picturePopup(w, slot));
      break;
    case ElementKind::NumberField:
      attachAndShow(w, new NMENU(&w));
      break;
    case ElementKind::SeatField: {
      auto* menu = new NMENU(&w);
      // A seat field uses the number-field menu without item 2025.
      menu->DELETEITEM(2025);
      attachAndShow(w, menu);
      break;
    }
    case ElementKind::DescriptionField:
      attachAndShow(w, new DEMENU(&w));
      break;
    case ElementKind::TextBlock: {
      auto* menu = new TDMENU(&w);
      // Item 22640 is enabled only while another text block can still be added and both handle
      // controls exist.
      if (_OUTOFTEXTOBJECTS2(w) || !w.ORECTT || !w.ORECTR)
        menu->DISABLEITEM(22640);
      else
        menu->ENABLEITEM(22640);
      attachAndShow(w, menu);
      break;
    }
  }
}

// The picture control under the press in text mode, pictures 3, 2, 1.
ICONTROL* pictureUnderPress(const TICKETS& w) {
  for (int n : {3, 2, 1})
    if (mouseediting::hits(w.OOLEO[n], *w.OMDPOINT)) return w.OOLEO[n];
  return nullptr;
}

// Rewrites the slot of the selected element from its control in working form; pictures keep
// their slots until the composition is saved. Only text blocks when textOnly.
void rewriteSelectedSlot(TICKETS& w, bool textOnly) {
  const int slot = w.slotOfControl(w.OSELEDIT);
  const auto kind = kindOfSlot(slot);
  // Pictures and slots of no kind are left as they are. Otherwise the slot text is rebuilt from
  // the control's current box in working form, with LBSBAR passed along.
  if (!kind || *kind == ElementKind::Picture) return;
  if (textOnly && *kind != ElementKind::TextBlock) return;
  w.ALAYOUT[slot] =
      ElementSpec(w.ALAYOUT[slot]).withControlBox(w.OSELEDIT->BOUNDINGBOX(), CoordForm::Working, w.LBSBAR).text();
}

}  // namespace

bool _POINTINTEXT2(const TICKETS& w) {
  // Without a press point nothing is hit. Every layout slot except the picture slots is tried.
  if (!w.OMDPOINT) return false;
  for (int slot = 1; slot <= kTicketLayoutSlots; ++slot) {
    if (kindOfSlot(slot) == ElementKind::Picture) continue;
    if (mouseediting::hits(w.elementControl(slot), *w.OMDPOINT)) return true;
  }
  return false;
}

bool _OUTOFTEXTOBJECTS2(const TICKETS& w) {
  // If any of the twenty text-block controls is missing, another block can still be added.
  for (int n = 1; n <= 20; ++n)
    if (!w.OEDIT[n]) return false;
  return true;
}

std::string TICKETS::selectionPositionText() const {
  // Without both a selected element and its frame, the text is empty.
  if (!OSELEDIT || !ORECT) return {};
  return framePositionText(ORECT->BOUNDINGBOX(), formatId(), NENDX, NTOPY);
}

void TICKETS::showFramePosition() {
  if (OSELEDIT && ORECT) mouseediting::setControlText(*this, selectionPositionText());
}

void TICKETS::MOUSEBUTTONDOUBLECLICK(const MouseEvent& event) {
  platform::gui::OLEDATAWINDOW::MOUSEBUTTONDOUBLECLICK(event);
  // Only a left double click in layout mode selects. The current frame is dropped first, so a
  // double click beside every element leaves nothing selected.
  if (!LEDLAY || !isLeft(event)) return;
  mouseediting::dropFrame(*this);
  if (!OMDPOINT) return;
  // The first element hit in kSelectionOrder wins, so a picture lying over a text block is picked
  // before the block.
  for (int slot : kSelectionOrder) {
    Control* c = elementControl(slot);
    if (!mouseediting::hits(c, *OMDPOINT)) continue;
    mouseediting::makeFrame(*this, c->BOUNDINGBOX());
    OSELEDIT = c;
    // The repaint covers the frame and the handles that stand out beyond it.
    REPAINTBOUNDINGBOX(frameRepaintBox(ORECT->BOUNDINGBOX()));
    mouseediting::drawFrame(*this);
    showFramePosition();
    return;
  }
}

void TICKETS::MOUSEBUTTONDOWN(const MouseEvent& event) {
  platform::gui::OLEDATAWINDOW::MOUSEBUTTONDOWN(event);
  // The press point is stored first, because every branch below and the later drag read it.
  // NRECTNUM set back to 0 means no drag until pressOnFrame records a kind, and MOUSEBUTTONUP acts
  // only on a nonzero kind.
  OMDPOINT = event.position;
  OADPOINT = Point{0, NTOPY - 100};
  NRECTNUM = 0;
  // self turns null if the window is destroyed while a popup below runs, and the closing redraw is
  // then skipped.
  QPointer<TICKETS> self(this);
  if (LEDLAY && isLeft(event) && ORECT) {
    mouseediting::pressOnFrame(*this);
    showFramePosition();
  } else if (LEDLAY && isRight(event)) {
    // A right press in layout mode replaces the default OADPOINT set above with the press point.
    OADPOINT = OMDPOINT;
    releaseContextMenu(*this);
    // Background mode offers no white-space popup. The mode is this designer's own: the shell's
    // toolbar shows the mode of whichever designer is active.
    if (!mouseediting::_POINTINIMAGE(*this) && !_POINTINTEXT2(*this) && modeButton() != 13124)
      whiteSpacePopup(*this);
    else if (ORECT && ORECT->BOUNDINGBOX().contains(*OMDPOINT))
      selectionPopup(*this);
  } else if (LTEDIT && isRight(event)) {
    releaseContextMenu(*this);
    // In text mode only a picture under the press gets a menu: OIMENU, bound to that picture.
    if (ICONTROL* picture = pictureUnderPress(*this)) {
      OSELIMAGE = picture;
      picture->CONTEXTMENU(OIMENU);
      if (OIMENU) {
        OIMENU->forControl(picture);
        OIMENU->SHOWASPOPUP();
      }
    }
  } else if (!LEDLAY && !LTEDIT && isRight(event)) {
    // Outside both layout and text mode, a right press shows PMENU.
    releaseContextMenu(*this);
    attachAndShow(*this, new PMENU(this));
  }
  if (self && LEDLAY && ORECT) mouseediting::drawFrame(*this);
}

void TICKETS::MOUSEDRAG(const MouseEvent& event) {
  platform::gui::OLEDATAWINDOW::MOUSEDRAG(event);
  mouseediting::dragStep(*this, event, [this] { showFramePosition(); });
}

void TICKETS::MOUSEBUTTONUP(const MouseEvent& event) {
  platform::gui::OLEDATAWINDOW::MOUSEBUTTONUP(event);
  POINTER(platform::gui::POINTERSTANDARD);
  // This acts only when a drag kind was recorded at the press and the left button is released with
  // an element selected.
  if (LEDLAY && ORECT && NRECTNUM != 0 && isLeft(event) && OSELEDIT) {
    // With neither handle control present, only the typed text is copied and only a text block's
    // slot is rewritten.
    if (!ORECTT && !ORECTR) {
      COPYTEXTFIELD();
      rewriteSelectedSlot(*this, true);
    } else {
      const BoundingBox frame = ORECT->BOUNDINGBOX();
      const BoundingBox old = OSELEDIT->BOUNDINGBOX();
      const BoundingBox element = elementInFrame(frame);
      // NRECTNUM holds a DragKind value. A move takes the element's origin from the frame, and a
      // stretch takes its size.
      if (NRECTNUM == static_cast<int>(DragKind::Move))
        OSELEDIT->ORIGIN(element.origin);
      else
        OSELEDIT->SIZE(element.size);
      // The old box is repainted so that the element's previous place is cleared.
      REPAINTBOUNDINGBOX(old);
      rewriteSelectedSlot(*this, false);
    }
  }
  if (LEDLAY && ORECT) mouseediting::drawFrame(*this);
  // Both are reset, so a later release without a new press rewrites nothing.
  ODRAGORI.reset();
  NRECTNUM = 0;
}

void TICKETS::MOUSEMOVE(const MouseEvent& event) {
  platform::gui::OLEDATAWINDOW::MOUSEMOVE(event);
  // The sizing cursors for the top and right handles are looked up and handed to the shared
  // handler.
  mouseediting::pointerOverHandles(*this, event, resources::cursor("IDC_SIZET"), resources::cursor("IDC_SIZER"));
}

Point TICKETS::keyboardMenuPoint(std::optional<Point> pointer) const {
  // The base window's point is computed first and then adjusted by the shared mouse-editing code.
  return mouseediting::keyboardMenuPoint(*this, platform::gui::OLEDATAWINDOW::keyboardMenuPoint(pointer));
}
