/*
 * Builds, sizes, guides and closes the ticket designer, and routes its commands by name. The
 * constructor registers the commands, takes the format id from its argument and runs the layout
 * selection. It then reads the canvas size into NENDX and NTOPY and calls LOADFORM. LOADFORM fits
 * the window to the shell, loads the composition through _LOADFORM2 and draws the guides with
 * MAKEGUIDES. The shared TICKETFORMATID and TICKETLAYOUTNAME are rewritten on each accepted
 * selection and each load, while the window keeps its own formatId_ and layoutName_.
 */
#include "designer/window/tickets.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "designer/window/designer_shell.h"
#include "designer/window/layout_dialogs.h"
#include "designer/window/popup_menus.h"
#include "designer/window/unreadable_pictures.h"
#include "platform/gui/win_status.h"
#include "platform/gui/dispatch.h"
#include "platform/gui/message_box.h"
#include "platform/gui/metrics.h"
#include "platform/gui/status_bar.h"
#include "platform/gui/toolbar.h"
#include "platform/runtime/strings.h"
#include "resources/templates.h"
#include "shell/shell_extensions.h"
#include "shell/shell_rules.h"
#include "shell/standardshellwindow.h"

using namespace platform::gui;
using platform::Trim;

// --- shared values -------------------------------------------------------------------------

std::string& TICKETFORMATID() {
  // A function-local static is created on first use, so callers in other files never see it before
  // it is initialized.
  static std::string id;
  return id;
}

std::string& TICKETLAYOUTNAME() {
  static std::string name;
  return name;
}

namespace {

// Formats whose window is made 17 pixels narrower than their canvas when it fits the shell.
bool narrowedFormat(const std::string& id) {
  return id == "T102" || id == "T602" || id == "T502" || id == "T302" || id == "T001";
}

const DialogTemplate* ticketsForm() { return resources::findDialog("Tickets"); }

}  // namespace

// --- construction ----------------------------------------------------------------------------

TICKETS::TICKETS(STANDARDSHELLWINDOW* owner, const std::string& formatArg)
    : DesignerWindow(owner, ticketsForm(), 20, kTicketLayoutSlots) {
  // The call_once part runs only for the first window. The factory registration inside
  // REGISTERTICKETS runs again on every call.
  REGISTERTICKETS();
  BACKGROUND(QColor(255, 255, 255));
  MAXIMIZEBOX(false);
  BORDER(true);
  // The window stays hidden until OPEN shows it, so a window cancelled during construction never
  // appears.
  HIDE();

  applyFormatArg(formatArg);
  if (TICKETLAYOUTNAME().empty()) TICKETLAYOUTNAME() = "Default";
  layoutName_ = TICKETLAYOUTNAME();
  // Ids beginning "T66" get "B" and all others get "L". MAKEGUIDES treats only "R" as reversed, so
  // both values start with the guides on the unreversed side.
  CSTUB = formatId_.substr(0, 3) == "T66" ? "B" : "L";
  CAPTION("Ticket - ");

  // On any failure the window destroys itself here, and OPEN sees ISDESTROYED and returns nullptr.
  if (!designerTablesOpen() || !SELECTLAYOUT(true)) {
    DESTROY();
    return;
  }
  const auto canvas = designerCanvas(shell(), formatId_);
  if (!canvas) {
    DESTROY();
    return;
  }
  // The canvas size goes into NTOPY and NENDX as raw values, which LOADFORM then trims to the
  // client area and scroll bars.
  NTOPY = static_cast<int>(canvas->height);
  NENDX = static_cast<int>(canvas->width);
  LEDLAY = false;
  OIMENU = new IMENU(this);
  takeShell();
  LOADFORM();
}

TICKETS::~TICKETS() = default;

// A destroyed window is not deleted here; the caller only gets nullptr.
TICKETS* TICKETS::OPEN(STANDARDSHELLWINDOW& shell, const std::string& formatArg) {
  auto* window = new TICKETS(&shell, formatArg);
  if (window->ISDESTROYED()) return nullptr;
  window->SHOW();
  return window;
}


void TICKETS::applyFormatArg(const std::string& formatArg) {
  // The argument is cut to at most four characters: "T3012" gives "T301", while "T3" stays "T3".
  std::string id = platform::PadR(formatArg, std::min(platform::Len(formatArg), 4));
  // An empty or all-blank argument falls back to "T301".
  if (Trim(id).empty()) id = "T301";
  formatId_ = id;
  TICKETFORMATID() = id;
}

bool TICKETS::SELECTLAYOUT(bool start) {
  ::SELECTLAYOUT dialog(this, formatId_, "Select a Ticket layout", formatId_.substr(0, 3), layoutName_);
  const int result = dialog.SHOW();
  if (result == 1) {
    formatId_ = Trim(dialog.FID);
    layoutName_ = Trim(dialog.LDE);
    TICKETFORMATID() = formatId_;
    TICKETLAYOUTNAME() = layoutName_;
    dialog.DESTROY();
    // At start the constructor calls LOADFORM itself, so only a later selection reloads here.
    if (!start) LOADFORM();
    return true;
  }
  dialog.DESTROY();
  // A non-zero result other than 1 still counts as chosen, but it leaves the ids and the window
  // unchanged. Only 0 reports a cancel.
  return result != 0;
}

// --- sizing and loading ------------------------------------------------------------------------

void TICKETS::LOADFORM() {
  STANDARDSHELLWINDOW* s = shell();
  const Dimension area = s ? s->CANVASAREA().size : Dimension{NENDX, NTOPY};
  const int frameWidth = 2 * kBorderWidth;
  const int frameHeight = 2 * kBorderWidth + kCaptionHeight;

  // Width: a canvas wider than the shell scrolls sideways.
  int w = 0;
  // A canvas wider than the shell area makes the window as wide as the area. NTOPY grows by the
  // bar height so that the bottom bar does not cover the canvas.
  if (NENDX > area.width) {
    w = area.width;
    LBSBAR = true;
    NTOPY += kScrollBarSize;
  } else {
    LBSBAR = false;
    w = NENDX;
  }
  // Height: a canvas taller than the shell scrolls up and down.
  int h = 0;
  int c = 0;
  if (NTOPY > area.height) {
    // The stored height drops the frame and any bottom bar. Without scrolling, the five listed
    // formats lose kScrollBarSize of width instead.
    c = NTOPY - frameHeight - (LBSBAR ? kScrollBarSize : 0);
    h = area.height;
    LRSBAR = true;
    NTOPY = c;
  } else {
    LRSBAR = false;
    h = NTOPY;
    if (narrowedFormat(formatId_)) w -= kScrollBarSize;
  }
  SIZE(Dimension{w, h});

  const int clientWidth = w - frameWidth - (LRSBAR ? kScrollBarSize : 0);
  const int clientHeight = h - frameHeight - (LBSBAR ? kScrollBarSize : 0);
  // The window is centred where it fits. For example, with an area 1000 wide and w = 800, x =
  // (1000 - 800) / 2 = 100; a window as wide as the area sits at 0.
  ORIGIN(Point{clientWidth < area.width ? (area.width - w) / 2 : 0, h < area.height ? (area.height - h) / 2 : 0});

  // With a bottom scroll bar the canvas keeps the format's whole width, whatever NENDX becomes.
  const int formatWidth = NENDX;
  // With no bars the canvas becomes exactly the client area. With a right bar NENDX loses 23; with
  // only a bottom bar the height becomes the client height.
  if (!LBSBAR && !LRSBAR) {
    NENDX = clientWidth;
    NTOPY = clientHeight;
  } else {
    if (LRSBAR) NENDX -= 23;
    if (!LRSBAR) NTOPY = clientHeight;
  }
  // The canvas takes its size now, before the controls are placed on it by their distance from
  // its bottom edge; when it is larger than the client area, the window scrolls over it.
  const int canvasWidth = LBSBAR ? std::max(NENDX, formatWidth) : NENDX;
  // The canvas is never smaller than the client area in either direction.
  CANVASSIZE(Dimension{std::max(canvasWidth, clientWidth), std::max(NTOPY, clientHeight)});

  // _LOADFORM2 returns "" when no format record matches. The caption then stays as it was, and
  // CLOSE will not reopen anything.
  const std::string loaded = _LOADFORM2(*this, formatId_, layoutName_);
  formatId_ = loaded;
  TICKETFORMATID() = loaded;
  OOUTLINE.reset();
  MAKEGUIDES();
  if (!formatId_.empty())
    CAPTION("Ticket " + Trim(platform::asString(APRINTS[31])) + "  -  " + Trim(layoutName_));
  WARNUNREADABLEPICTURES(this, designerPictureFiles(*this));
}

void TICKETS::MAKEGUIDES() {
  OLO.reset();
  OLO1.reset();
  OOUTLINE.reset();
  const BoundingBox client = CANVASAREA();
  // Guides run over the whole canvas, which may be larger than the client area.
  const int L = 0, B = 0;
  const Dimension canvas = CANVASSIZE();
  // The right and top extents take the largest of the client area, NENDX/NTOPY and the canvas, so
  // guides cross everything that can scroll into view.
  const int R = std::max({client.right(), NENDX, canvas.width}), T = std::max({client.top(), NTOPY, canvas.height});
  const bool right = CSTUB == "R";
  auto vertical = [&](int x) { return std::make_unique<LINEOBJECT>(Point{x, B}, Point{x, T}); };
  auto across = [&](int y) { return std::make_unique<LINEOBJECT>(Point{L, y}, Point{R, y}); };
  auto outline = [&](int width, int height) {
    auto r = std::make_unique<RECTANGLEOBJECT>(Point{L + 50, B + 50}, Dimension{width, height});
    r->BRUSH(platform::gui::BRUSH{BRUSHHOLLOW});
    return r;
  };
  const std::string& id = formatId_;
  // Vertical guides sit a fixed distance from the left edge, or the same distance from NENDX when
  // reversed; for "T301" that is x = 282 or NENDX - 282. Horizontal guides use the y-up origin,
  // e.g. NTOPY - 238 normally and 238 reversed for "T102".
  if (id == "T101") {
    OLO = vertical(right ? NENDX - 235 : 235);
  } else if (id == "T501") {
    OOUTLINE = outline(720, 240);
    // The outline starts at x = 50. Its divider sits at 50 + 240 = 290, or at 50 + 720 - 240 = 530
    // when reversed.
    const int x = right ? L + 50 + 720 - 240 : L + 50 + 240;
    OLO = std::make_unique<LINEOBJECT>(Point{x, B + 50}, Point{x, B + 50 + 240});
  } else if (id == "T601") {
    OLO = vertical(right ? NENDX - 255 : 255);
  } else if (id == "T603") {
    OLO = vertical(right ? NENDX - 350 : 350);
  } else if (id == "T661") {
    OLO1 = vertical(NENDX - 260);
    OLO = vertical(260);
  } else if (id == "T301") {
    OLO = vertical(right ? NENDX - 282 : 282);
  } else if (id == "T102") {
    OLO = across(right ? B + 238 : NTOPY - 238);
  } else if (id == "T502") {
    OOUTLINE = outline(240, 720);
    const int y = right ? B + 50 + 240 : B + 50 + 720 - 240;
    OLO = std::make_unique<LINEOBJECT>(Point{L + 50, y}, Point{L + 50 + 240, y});
  } else if (id == "T602") {
    OLO = across(right ? B + 258 : NTOPY - 258);
  } else if (id == "T604") {
    OLO = across(right ? B + 350 : NTOPY - 350);
  } else if (id == "T662") {
    OLO1 = across(B + 268);
    OLO = across(NTOPY - 268);
  } else if (id == "T302") {
    OLO = across(right ? B + 282 : NTOPY - 282);
  } else if (id == "C901" || id == "C902") {
    // The outline leaves a 50-pixel margin on every side of the client area. Ids not listed keep
    // no guides, since all three were reset above.
    OOUTLINE = outline(client.size.width - 100, client.size.height - 100);
  }
}

void TICKETS::destroyElementControls() {
  DesignerWindow::destroyElementControls();
  // OTS belongs to this class alone, so it is dropped here after the base has handled the shared
  // members.
  for (int n = 1; n <= OTS.size(); ++n) dropElementControl(OTS[n]), OTS[n] = nullptr;
}

// --- closing -----------------------------------------------------------------------------------

bool TICKETS::QUERYCLOSE() {
  // The base check always runs first. Closing needs both the base and mayClose, which may save, to
  // agree.
  const bool base = OLEDATAWINDOW::QUERYCLOSE();
  return mayClose([this] { return SAVE(); }) && base;
}

void TICKETS::CLOSE() {
  OLEDATAWINDOW::CLOSE();
  releaseShell();
  for (int n = 1; n <= OOLEO.size(); ++n)
    if (OOLEO[n]) {
      // The selection pointer is cleared so it never refers to a destroyed picture.
      if (OSELIMAGE == OOLEO[n]) OSELIMAGE = nullptr;
      OOLEO[n]->DESTROY();
      OOLEO[n] = nullptr;
    }
  // The shell and format id are copied before DESTROY so the reopen step does not read the
  // window's members afterwards. The QPointer reads as null if the shell is gone.
  QPointer<STANDARDSHELLWINDOW> owner = shell();
  const std::string formatId = formatId_;
  DESTROY();
  // Nothing is reopened while the shell quits, after it is gone, or when no format was loaded.
  if (!owner || owner->LQUITING || formatId.empty()) return;
  const std::string_view command = REOPENCOMMAND(formatId);
  if (!command.empty()) owner->OPENBYNAME(command, platform::RTrim(formatId));
}

// --- commands by name ----------------------------------------------------------------------

namespace {

std::map<std::string, std::function<void(TICKETS&)>>& commandTable() {
  static std::map<std::string, std::function<void(TICKETS&)>> table;
  return table;
}

}  // namespace

void TICKETS::REGISTERCOMMAND(std::string_view name, std::function<void(TICKETS&)> command) {
  // A second registration under the same name replaces the first.
  commandTable()[upperName(name)] = std::move(command);
}

bool TICKETS::HASMETHOD(std::string_view name) const {
  return commandTable().count(upperName(name)) != 0 || OLEDATAWINDOW::HASMETHOD(name);
}

bool TICKETS::CALLMETHOD(std::string_view name) {
  const auto it = commandTable().find(upperName(name));
  if (it == commandTable().end()) return OLEDATAWINDOW::CALLMETHOD(name);
  // Re-registering its own name would otherwise destroy the function while it runs.
  const auto command = it->second;  // a command may register others
  command(*this);
  return true;
}

void REGISTERTICKETS() {
  static std::once_flag once;
  // The by-name commands are entered once per program, however many windows are constructed.
  std::call_once(once, [] {
    TICKETS::REGISTERCOMMAND("EDITLAYOUT", [](TICKETS& t) { t.EDITLAYOUT(); });
    TICKETS::REGISTERCOMMAND("EDITFORM", [](TICKETS& t) { t.EDITFORM(); });
    TICKETS::REGISTERCOMMAND("FORMVIEW", [](TICKETS& t) { t.FORMVIEW(); });
    TICKETS::REGISTERCOMMAND("EDITBACK", [](TICKETS& t) { t.EDITBACK(); });
    TICKETS::REGISTERCOMMAND("SAVE", [](TICKETS& t) { t.SAVE(); });
    TICKETS::REGISTERCOMMAND("SELECTFONT", [](TICKETS& t) { t.SELECTFONT(); });
    REGISTERTICKETFIELDCOMMANDS();
  });
  REGISTERTICKETSFACTORY([](STANDARDSHELLWINDOW& shell, const std::string& formatArg) {
    TICKETS::OPEN(shell, formatArg);
  });
}
