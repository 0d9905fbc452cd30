// Mouse editing of the auction designer: a double click selects the element under the last press
// point, a press starts a move or a stretch of the selection, drops it or opens the popup that
// fits the mode and the target, a drag moves or stretches the frame within the card's margins,
// the release applies it to the element, and the pointer shows the size cursors over the handles.
#include <QCursor>

#include "auction/designer/auction.h"
#include "designer/mouse/mouse_editing.h"
#include "designer/window/element_spec.h"
#include "designer/window/popup_menus.h"
#include "resources/cursors.h"
#include "shell/standardshellwindow.h"

using namespace platform::gui;

namespace {

bool hits(const Control* c, const std::optional<Point>& p) {
  return c && p && c->ISVISIBLE() && c->BOUNDINGBOX().contains(*p);
}

// The element controls in the order a double click tests them: pictures 3, 2, 1, number fields,
// descriptions, text blocks.
std::vector<Control*> hitOrder(const AUCTION& w) {
  std::vector<Control*> order;
  for (int n = 3; n >= 1; --n) order.push_back(w.OOLEO[n]);
  order.push_back(w.OTN[1]);
  order.push_back(w.OTN[2]);
  for (int n = 1; n <= 10; ++n) order.push_back(w.ODE[n]);
  for (int n = 1; n <= 10; ++n) order.push_back(w.OEDIT[n]);
  return order;
}

// Shows a popup built for the window as its context menu, at the pointer.
void showPopup(AUCTION& w, MENU* popup) {
  w.replaceContextMenu(popup);
  popup->SHOWASPOPUP(&w);
}

}  // namespace

bool _POINTINTEXTA(const AUCTION& w) {
  for (int n = 1; n <= 10; ++n)
    if (hits(w.OEDIT[n], w.OMDPOINT)) return true;
  if (hits(w.OTN[1], w.OMDPOINT) || hits(w.OTN[2], w.OMDPOINT)) return true;
  for (int n = 1; n <= 10; ++n)
    if (hits(w.ODE[n], w.OMDPOINT)) return true;
  return false;
}

bool _OUTOFTEXTOBJECTS(const AUCTION& w) {
  for (int n = 1; n <= 10; ++n)
    if (!w.OEDIT[n]) return false;
  return true;
}

// --- selection -------------------------------------------------------------------------------

void AUCTION::MOUSEBUTTONDOUBLECLICK(const MouseEvent& event) {
  OLEDATAWINDOW::MOUSEBUTTONDOUBLECLICK(event);
  const bool wasChanged = LCHANGE;
  if (!LEDLAY || !event.ISLEFTBUTTON()) return;
  LCHANGE = true;
  mouseediting::dropFrame(*this);
  Control* hit = nullptr;
  for (Control* c : hitOrder(*this))
    if (hits(c, OMDPOINT)) {
      hit = c;
      break;
    }
  if (hit) {
    mouseediting::makeFrame(*this, hit->BOUNDINGBOX());
    OSELEDIT = hit;
    REPAINTBOUNDINGBOX(frameRepaintBox(ORECT->BOUNDINGBOX()));
  } else {
    LCHANGE = wasChanged;
  }
  if (OSELEDIT && ORECT) writePosition(OSELEDIT->BOUNDINGBOX());
}

void AUCTION::MOUSEBUTTONDOWN(const MouseEvent& event) {
  OLEDATAWINDOW::MOUSEBUTTONDOWN(event);
  OMDPOINT = event.POSITION();
  OADPOINT = Point{0, NTOPY - 100};
  NRECTNUM = 0;

  if (LEDLAY && ORECT && event.ISLEFTBUTTON()) {
    mouseediting::pressOnFrame(*this);
    if (OSELEDIT && ORECT) writePosition(OSELEDIT->BOUNDINGBOX());
  } else if (LEDLAY && event.ISRIGHTBUTTON()) {
    OADPOINT = OMDPOINT;
    replaceContextMenu(nullptr);
    // Background mode (this designer's own, whatever the shared toolbar shows) offers no
    // white-space popup.
    const bool whiteSpace = !mouseediting::_POINTINIMAGE(*this) && !_POINTINTEXTA(*this) && modeButton() != 13124;
    if (whiteSpace) {
      auto* popup = new DAMENU(this);
      if (OOLEO[1] && OOLEO[2] && OOLEO[3]) popup->DISABLEITEM(3738);
      if (_OUTOFTEXTOBJECTS(*this)) popup->DISABLEITEM(3739);
      if (NODESC())
        for (int id : {3741, 3742, 3743}) popup->DISABLEITEM(id);
      if (OTN[1] && OTN[2])
        for (int id : {3745, 3746, 3747}) popup->DISABLEITEM(id);
      showPopup(*this, popup);
    } else if (ORECT && OSELEDIT && ORECT->BOUNDINGBOX().contains(*OMDPOINT)) {
      const int slot = controlSlot(OSELEDIT);
      if (slot >= 21 && slot <= 23) {
        showPopup(*this, mouseediting::picturePopup(*this, slot));
      } else if (slot == 24 || slot == 25) {
        showPopup(*this, new NMENU(this));
      } else if (slot >= 32 && slot <= 41) {
        showPopup(*this, new DEMENU(this));
      } else {
        auto* popup = new TDMENU(this);
        if (_OUTOFTEXTOBJECTS(*this) || (!ORECTT && !ORECTR)) popup->DISABLEITEM(22640);
        showPopup(*this, popup);
      }
    }
  } else if (!LEDLAY && LTEDIT && event.ISRIGHTBUTTON()) {
    replaceContextMenu(nullptr);
    for (int n = 3; n >= 1; --n) {
      if (!hits(OOLEO[n], OMDPOINT)) continue;
      OSELIMAGE = OOLEO[n];
      OOLEO[n]->CONTEXTMENU(OIMENU);
      if (OIMENU) OIMENU->SHOWASPOPUP(this);
      break;
    }
  } else if (!LEDLAY && !LTEDIT && event.ISRIGHTBUTTON()) {
    replaceContextMenu(nullptr);
    showPopup(*this, new PMENU(this));
  }
  // The frame and its handles stay drawn (the paint draws them in select and background mode).
}

// --- moving and stretching -----------------------------------------------------------------------

void AUCTION::MOUSEDRAG(const MouseEvent& event) {
  OLEDATAWINDOW::MOUSEDRAG(event);
  mouseediting::dragStep(*this, event, [this] {
    if (OSELEDIT) writePosition(elementInFrame(ORECT->BOUNDINGBOX()));
  });
}

namespace {

// Rewrites a text block's, number field's or description field's slot from its control, in the
// stored form; pictures keep their slot until the composition is saved.
void rewriteSlot(AUCTION& w, Control* control) {
  const int slot = w.controlSlot(control);
  if (slot == 0 || (slot >= 21 && slot <= 23)) return;
  w.ALAYOUT[slot] =
      ElementSpec(w.ALAYOUT[slot]).withControlBox(control->BOUNDINGBOX(), CoordForm::Working, w.LBSBAR).text();
}

}  // namespace

void AUCTION::MOUSEBUTTONUP(const MouseEvent& event) {
  OLEDATAWINDOW::MOUSEBUTTONUP(event);
  POINTER(POINTERSTANDARD);
  if (LEDLAY && ORECT && NRECTNUM != 0 && event.ISLEFTBUTTON()) {
    if (!ORECTT && !ORECTR) {
      COPYTEXTFIELD();
      if (dynamic_cast<MULTILINE*>(OSELEDIT.data())) rewriteSlot(*this, OSELEDIT);
    } else if (OSELEDIT) {
      const BoundingBox old = OSELEDIT->BOUNDINGBOX();
      const BoundingBox element = elementInFrame(ORECT->BOUNDINGBOX());
      if (NRECTNUM == static_cast<int>(DragKind::Move))
        OSELEDIT->ORIGIN(element.origin);
      else
        OSELEDIT->SIZE(element.size);
      REPAINTBOUNDINGBOX(old);
      rewriteSlot(*this, OSELEDIT);
    }
  }
  if (LEDLAY && ORECT) REPAINTBOUNDINGBOX(frameRepaintBox(ORECT->BOUNDINGBOX()));
  ODRAGORI.reset();
  NRECTNUM = 0;
}

void AUCTION::MOUSEMOVE(const MouseEvent& event) {
  OLEDATAWINDOW::MOUSEMOVE(event);
  mouseediting::pointerOverHandles(*this, event, resources::cursor("IDC_SIZET"), resources::cursor("IDC_SIZER"));
}

Point AUCTION::keyboardMenuPoint(std::optional<Point> pointer) const {
  return mouseediting::keyboardMenuPoint(*this, OLEDATAWINDOW::keyboardMenuPoint(pointer));
}
