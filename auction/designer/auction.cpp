// The auction designer's life: construction with the layout choice, fitting the window to the
// card, the stub line, the close request and closing (which opens a fresh designer unless the
// program is quitting), and the methods that menus and the toolbar reach by name. Activation is
// the common base's (DesignerWindow).
#include "auction/designer/auction.h"

#include <algorithm>

#include "auction/designer/auction_geometry.h"
#include "designer/mouse/selection_frame.h"
#include "designer/window/designer_shell.h"
#include "designer/window/layout_dialogs.h"
#include "designer/window/popup_menus.h"
#include "designer/window/unreadable_pictures.h"
#include "platform/gui/win_status.h"
#include "platform/gui/menu.h"
#include "platform/gui/message_box.h"
#include "platform/gui/metrics.h"
#include "platform/gui/status_bar.h"
#include "platform/gui/toolbar.h"
#include "platform/runtime/strings.h"
#include "shell/shell_extensions.h"
#include "shell/standardshellwindow.h"

using namespace platform::gui;
using platform::Trim;

// --- shared values -------------------------------------------------------------------------

std::string& AUCTIONFORMATID() {
  // A function-local static gives one string for the whole run, built on first call. The
  // constructor sets it to "AU01" every time a designer is made.
  static std::string id;
  return id;
}

// It starts empty. The first designer sets it to "Default", and later designers keep whatever the
// last layout dialog chose.
std::string& AUCTIONLAYOUTNAME() {
  static std::string name;
  return name;
}

namespace {

// The empty form the window is made from: a child window with its own font.
constexpr DialogTemplate kAuctionForm{"Auction", "", 19, 19, 83, 81, "MS Sans Serif", 8, DialogFrame::Child, false, {}};

// Only the first four characters are compared. substr on a shorter id returns the whole id, so ""
// or "AU0" simply gives false.
bool isAuctionFormat(std::string_view id) { return id.substr(0, 4) == "AU01"; }

}  // namespace

// --- construction ----------------------------------------------------------------------------

AUCTION::AUCTION(STANDARDSHELLWINDOW* owner) : DesignerWindow(owner, &kAuctionForm, 10, kAuctionLayoutSlots) {
  CAPTION("Auction");
  registerMethods();

  // POSTINIT
  BACKGROUND(QColor(255, 255, 255));
  BORDER(true);
  MAXIMIZEBOX(false);
  HIDE();
  AUCTIONFORMATID() = "AU01";
  if (AUCTIONLAYOUTNAME().empty()) AUCTIONLAYOUTNAME() = "Default";
  CSTUB = "L";
  CAPTION("Auction sheet - ");

  // SELECTLAYOUT gets start TRUE so it does not load before card_ is known. On failure the window
  // destroys itself, and OPEN sees that through ISDESTROYED.
  if (!designerTablesOpen() || !SELECTLAYOUT(true)) {
    DESTROY();
    return;
  }
  const auto canvas = designerCanvas(shell(), AUCTIONFORMATID());
  if (!canvas) {
    DESTROY();
    return;
  }
  // card_ is kept so that every LOADFORM can restart NENDX and NTOPY from the bare card.
  card_ = Dimension{static_cast<int>(canvas->width), static_cast<int>(canvas->height)};
  NTOPY = card_.height;
  NENDX = card_.width;
  LEDLAY = false;
  OIMENU = new IMENU(this);
  takeShell();
  LOADFORM();
}

AUCTION::~AUCTION() {
  // deleteLater defers deletion to the event loop. The QPointer checks skip a menu that is already
  // gone.
  if (OIMENU) OIMENU->deleteLater();
  if (MENU* menu = CONTEXTMENU()) menu->deleteLater();
}

AUCTION* AUCTION::OPEN(STANDARDSHELLWINDOW& shell) {
  auto* window = new AUCTION(&shell);
  // A window that destroyed itself in its constructor is neither shown nor returned.
  if (window->ISDESTROYED()) return nullptr;
  window->SHOW();
  return window;
}


bool AUCTION::SELECTLAYOUT(bool start) {
  // The id is copied before the dialog, which preselects it and receives its first three
  // characters, here "AU0".
  const std::string id = AUCTIONFORMATID();
  ::SELECTLAYOUT dialog(this, id, "Select an auction template", id.substr(0, std::min<size_t>(3, id.size())),
                        AUCTIONLAYOUTNAME());
  const int result = dialog.SHOW();
  // Result 0 means cancel. Result 1 adopts the trimmed format id and layout name. Any other result
  // keeps the current pair and still counts as success.
  if (result == 0) {
    dialog.DESTROY();
    return false;
  }
  if (result == 1) {
    AUCTIONFORMATID() = Trim(dialog.FID);
    AUCTIONLAYOUTNAME() = Trim(dialog.LDE);
    dialog.DESTROY();
    // Only a later menu call reloads here. The constructor loads once itself at the end.
    if (!start) LOADFORM();
    return true;
  }
  dialog.DESTROY();
  return true;
}

// --- sizing and loading ------------------------------------------------------------------------

void AUCTION::LOADFORM() {
  STANDARDSHELLWINDOW* s = shell();
  // Without a shell, the window is fitted to the current canvas size.
  const Dimension area = s ? s->CANVASAREA().size : Dimension{NENDX, NTOPY};
  const int frameWidth = 2 * kBorderWidth;
  const int frameHeight = 2 * kBorderWidth + kCaptionHeight;

  // The canvas is the card; the window around it is as large as the shell allows and scrolls
  // over the rest. A bottom scroll bar adds its height to the canvas, under the card. Every load
  // starts from the card, so a reload sizes the window as the first load did.
  NENDX = card_.width;
  NTOPY = card_.height;
  // For example, a card 1000 x 700 in an area 900 x 800 exceeds 900 with its frame, so the bottom
  // bar is shown and NTOPY becomes 717. The right bar is then needed only if 717 plus the frame
  // and the bar height exceeds 800. The bottom bar is decided first because its height feeds the
  // right-bar test.
  LBSBAR = NENDX + frameWidth > area.width;
  if (LBSBAR) NTOPY += auction::kBottomBar;
  LRSBAR = NTOPY + frameHeight + (LBSBAR ? kScrollBarSize : 0) > area.height;
  const int w = std::min(area.width, NENDX + frameWidth + (LRSBAR ? kScrollBarSize : 0));
  const int h = std::min(area.height, NTOPY + frameHeight + (LBSBAR ? kScrollBarSize : 0));
  CANVASSIZE(Dimension{NENDX, NTOPY});
  SIZE(Dimension{w, h});
  // A window smaller than the area is centred in it. A window that fills an axis starts at 0 on
  // that axis.
  ORIGIN(Point{w < area.width ? (area.width - w) / 2 : 0, h < area.height ? (area.height - h) / 2 : 0});
  SHOW();

  // A missing format record turns the id into "". The stub line and the caption are then skipped,
  // because "" fails the AU01 test and the emptiness check.
  AUCTIONFORMATID() = _LOADFORMA(*this, AUCTIONFORMATID(), AUCTIONLAYOUTNAME());
  MAKESTUBLINE();
  if (!AUCTIONFORMATID().empty())
    CAPTION("Auction sheet " + Trim(platform::asString(APRINTS[31])) + "  -  " + Trim(AUCTIONLAYOUTNAME()));
  WARNUNREADABLEPICTURES(this, designerPictureFiles(*this));
}

void AUCTION::MAKESTUBLINE() {
  if (!isAuctionFormat(AUCTIONFORMATID())) return;
  const auction::Line line = auction::stubLine(NENDX, NTOPY, CSTUB);
  // The new line object replaces the old one, which unique_ptr frees.
  OLO = std::make_unique<LINEOBJECT>(line.from, line.to);
}

void AUCTION::REVERSESTUB() {
  // Any side other than "L" becomes "L".
  CSTUB = CSTUB == "L" ? "R" : "L";
  LCHANGE = true;
  MAKESTUBLINE();
  REPAINT();
}

// --- closing -----------------------------------------------------------------------------------

bool AUCTION::QUERYCLOSE() {
  // The base check runs first and always. mayClose then runs whatever the base answered, and may
  // call SAVE.
  const bool base = OLEDATAWINDOW::QUERYCLOSE();
  return mayClose([this] { return SAVE(); }) && base;
}

void AUCTION::CLOSE() {
  OLEDATAWINDOW::CLOSE();
  releaseShell();
  // The picture members are 1-based. OSELIMAGE is cleared before the picture it points to is
  // destroyed, and each slot's bitmap is dropped along with it.
  for (int n = 1; n <= OOLEO.size(); ++n) {
    if (!OOLEO[n]) continue;
    if (OSELIMAGE == OOLEO[n]) OSELIMAGE = nullptr;
    OOLEO[n]->DESTROY();
    OOLEO[n] = nullptr;
    PBMAP[n].reset();
  }
  // The owner is taken as a QPointer before DESTROY, so the reopen is skipped if the shell is
  // gone.
  QPointer<STANDARDSHELLWINDOW> owner = shell();
  DESTROY();
  // Closing an auction designer opens a fresh one unless the shell is quitting.
  if (owner && !owner->LQUITING) owner->OPENAUCTION();
}

// --- helpers ---------------------------------------------------------------------------------

Control* AUCTION::elementControl(int slot) const {
  // Slot 33 maps to ODE[2], and slot 22 maps to OOLEO[2]. Slots 11-20 and 26-31 map to no control.
  if (slot >= 1 && slot <= 10) return OEDIT[slot];
  if (slot >= 21 && slot <= 23) return OOLEO[slot - 20];
  if (slot == 24 || slot == 25) return OTN[slot - 23];
  if (slot >= 32 && slot <= 41) return ODE[slot - 31];
  return nullptr;
}

Control* AUCTION::loadStoredElement(int slot) {
  const std::string spec = ALAYOUT[slot];
  // The member is set to whatever the loader returns, so an empty spec leaves the member null.
  if (slot >= 1 && slot <= 10) return OEDIT[slot] = BLOCKLOAD(spec, slot);
  if (slot >= 21 && slot <= 23) return OOLEO[slot - 20] = IMAGELOAD(spec, slot);
  if (slot == 24 || slot == 25) return OTN[slot - 23] = NUMBERLOAD(spec, slot);
  if (slot >= 32 && slot <= 41) return ODE[slot - 31] = DESCLOAD(spec, slot);
  return nullptr;
}

int AUCTION::controlSlot(const Control* control) const {
  if (!control) return 0;
  // The search stops at the first match. A null control, or one that is not an element, gives 0.
  for (int slot : {24, 25})
    if (elementControl(slot) == control) return slot;
  for (int slot = 32; slot <= 41; ++slot)
    if (elementControl(slot) == control) return slot;
  for (int slot = 21; slot <= 23; ++slot)
    if (elementControl(slot) == control) return slot;
  for (int slot = 1; slot <= 10; ++slot)
    if (elementControl(slot) == control) return slot;
  return 0;
}

void AUCTION::writePosition(const BoundingBox& element) {
  // Without a shell or a status bar, nothing is written.
  if (STANDARDSHELLWINDOW* s = shell())
    if (STATUSBAR* bar = s->STATUSBAR()) bar->CONTROLTEXT(pixelPositionText(element));
}

std::string AUCTION::selectionPositionText() const {
  // The text is empty unless an element is selected and a frame exists.
  return OSELEDIT && ORECT ? pixelPositionText(OSELEDIT->BOUNDINGBOX()) : std::string();
}

// --- commands by name ----------------------------------------------------------------------

void AUCTION::registerMethods() {
  // Menus and the toolbar reach these commands by name. Here SELECTLAYOUT runs with start FALSE,
  // so a choice reloads the window.
  method("SELECTLAYOUT", [this] { SELECTLAYOUT(); });
  method("LOADFORM", [this] { LOADFORM(); });
  method("SAVE", [this] { SAVE(); });
  method("REVERSESTUB", [this] { REVERSESTUB(); });
  method("EDITLAYOUT", [this] { EDITLAYOUT(); });
  method("EDITFORM", [this] { EDITFORM(); });
  method("FORMVIEW", [this] { FORMVIEW(); });
  method("EDITBACK", [this] { EDITBACK(); });
  method("ADDBACKGROUND", [this] { ADDBACKGROUND(); });
  method("ADDTEXTFIELD", [this] { ADDTEXTFIELD(); });
  method("DELETEBLOCK", [this] { DELETEBLOCK(); });
  method("SELECTCOPY", [this] { SELECTCOPY(); });
  method("COPYTEXTFIELD", [this] { COPYTEXTFIELD(); });
  method("SELECTFONT", [this] { SELECTFONT(); });
  method("LEFT", [this] { LEFT(); });
  method("CENTER", [this] { CENTER(); });
  method("RIGHT", [this] { RIGHT(); });
  method("ALLSELECT", [this] { ALLSELECT(); });
  method("CLEAR", [this] { CLEAR(); });
  method("ADDIMAGE", [this] { ADDIMAGE(); });
  method("SELECTIMAGE", [this] { SELECTIMAGE(); });
  method("DELETEIMAGE", [this] { DELETEIMAGE(); });
  method("SETOVER", [this] { SETOVER(); });
  method("SETUNDER", [this] { SETUNDER(); });
  method("ADDNUMBERFIELD", [this] { ADDNUMBERFIELD(); });
  method("ADDNUMBERFIELD90", [this] { ADDNUMBERFIELD90(); });
  method("ADDNUMBERFIELD270", [this] { ADDNUMBERFIELD270(); });
  method("ADDDESC", [this] { ADDDESC(); });
  method("ADDDESC90", [this] { ADDDESC90(); });
  method("ADDDESC270", [this] { ADDDESC270(); });
  method("DELETENUM", [this] { DELETENUM(); });
  method("NUMFONT", [this] { NUMFONT(); });
  method("NUMCHANGE", [this] { NUMCHANGE(); });
  method("NUMBERLEFT", [this] { NUMBERLEFT(); });
  method("NUMBERRIGHT", [this] { NUMBERRIGHT(); });
  method("NUMBERCENTER", [this] { NUMBERCENTER(); });
  method("DESCEDIT", [this] { DESCEDIT(); });
  method("PRINTIT", [this] { PRINTIT(); });
  method("UPFORMAT", [this] { UPFORMAT(); });
}

void REGISTERAUCTION() {
  // The factory discards OPEN's result, so a cancelled designer leaves nothing behind for the
  // shell.
  REGISTERAUCTIONFACTORY([](STANDARDSHELLWINDOW& shell) { AUCTION::OPEN(shell); });
}
