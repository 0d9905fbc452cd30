/*
 * Shows one table in a child window of the shell, either as a form of one record's fields or as a
 * table of rows, and moves the current record by keys or a click. The window borrows a database
 * server passed in, or opens and owns one for the file. Painting and paging move that server's
 * record pointer themselves and put it back afterwards. Record changes come back through NOTIFY,
 * which repaints, and printing copies the painted view onto one page through the shell's printing
 * device.
 */
#include "shell/stddatawindow.h"

#include <QFont>
#include <QPointer>
#include <QWidget>

#include "platform/gui/drawing.h"
#include "platform/gui/message_box.h"
#include "platform/gui/metrics.h"
#include "platform/gui/toolbar.h"
#include "platform/printing/printer.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/strings.h"
#include "shell/standardshellmenu.h"
#include "shell/standardshellwindow.h"

using namespace platform::gui;

namespace {

constexpr int kLine = 18;    // pixels per text line
constexpr int kMargin = 8;   // around the text
constexpr int kColumn = 110; // width of a column of the table view

// Key codes the form view moves by.
constexpr int kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36, kUp = 38, kDown = 40;

// The browse window's print: one page with the window's view as the screen shows it.
class BrowsePrint : public platform::printing::PRINTER {
 public:
  BrowsePrint(Window* window, platform::printing::PRINTINGDEVICE* device)
      : PRINTER("Browse Database", device), window_(window) {}
  bool PRINTEREXPOSE(platform::printing::PrinterExposeEvent&) override {
    // The page is painted by the window's own paintOnPage; nothing is drawn if the window is gone.
    if (window_ && HANDLE()) window_->paintOnPage(*HANDLE());
    return false;
  }

 private:
  QPointer<Window> window_;
};

// Turns field values into display text: strings lose trailing blanks, logicals show T or F, whole
// numbers show no decimals and other numbers four, and dates go through DToC. Any other kind shows
// empty.
std::string shown(const platform::Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return platform::RTrim(*s);
  if (const auto* b = std::get_if<bool>(&v)) return *b ? "T" : "F";
  if (const auto* d = std::get_if<double>(&v)) return platform::Trim(platform::Str(*d, 20, *d == static_cast<long long>(*d) ? 0 : 4));
  if (const auto* dt = std::get_if<platform::Date>(&v)) return platform::DToC(*dt);
  return {};
}

}  // namespace

STDDATAWINDOW::STDDATAWINDOW(Window* owner, const std::string& fileName, bool readOnly, platform::DBSERVER* server)
    : DATAWINDOW(owner) {
  setOwnMenu(new STANDARDSHELLMENU(this));
  if (server) {
    // A server passed in is borrowed, so owned_ stays empty and the caption shows its alias.
    server_ = server;
    CAPTION("Browse Database: " + server->ALIAS());
  } else {
    // Otherwise the window opens and owns a server for the file, passing the inverse of the
    // exclusive setting and the read-only flag.
    owned_ = std::make_unique<platform::DBSERVER>(platform::FILESPEC(fileName), !platform::SetExclusive(), readOnly);
    server_ = owned_.get();
    CAPTION("Browse Database: " + fileName);
  }
  if (QWidget* c = canvas()) c->setFocusPolicy(Qt::StrongFocus);
  method("FILECLOSE", [this] { FILECLOSE(); });
  method("FILEPRINT", [this] { FILEPRINT(); });
  method("VIEWFORM", [this] { VIEWFORM(); });
  method("VIEWTABLE", [this] { VIEWTABLE(); });
}

STDDATAWINDOW::~STDDATAWINDOW() = default;

void STDDATAWINDOW::FILECLOSE() {
  // The server is closed whether borrowed or owned, before the window ends.
  if (server_) server_->CLOSE();
  ENDWINDOW();
}

bool STDDATAWINDOW::FILEPRINT() {
  auto* shell = dynamic_cast<STANDARDSHELLWINDOW*>(OWNER());
  // Printing needs the owning shell's device; without it or without a canvas, nothing is tried.
  platform::printing::PRINTINGDEVICE* device = shell ? shell->PRINTER() : nullptr;
  if (!device || !canvas()) return false;
  BrowsePrint job(this, device);
  if (!job.ISVALID()) return false;  // the printing layer has said why
  bool printed = job.START();
  job.DESTROY();
  // A PDF file is complete now, or removed when it could not be written whole.
  const platform::printing::PdfOutcome file = device->ENDRUN();
  std::string why = job.error();
  // A file that could not be written turns a started print into a failure, with the file's error
  // as the reason.
  if (printed && !file.error.empty()) {
    printed = false;
    why = file.error;
  }
  if (!printed) WARNINGBOX(this, "Printer", "The window could not be printed. " + why).SHOW();
  return printed;
}

void STDDATAWINDOW::CLOSE() {
  if (server_) server_->CLOSE();
}

void STDDATAWINDOW::VIEWFORM() { VIEWAS(FORMVIEW); }
void STDDATAWINDOW::VIEWTABLE() { VIEWAS(TABLEVIEW); }

void STDDATAWINDOW::VIEWAS(int style) {
  DEACTIVATEALLOLEOBJECTS();
  // Object deactivation still runs for a style other than the two views, which is then ignored.
  if (style != FORMVIEW && style != TABLEVIEW) return;
  form_ = style == FORMVIEW;
  REPAINT();
}

platform::Value STDDATAWINDOW::NOTIFY(int code, const std::string& /*description*/) {
  if (code == NOTIFYRECORDCHANGE) DEACTIVATEALLOLEOBJECTS();
  if (code == NOTIFYRECORDCHANGE || code == NOTIFYFIELDCHANGE) REPAINT();
  return {};
}

void STDDATAWINDOW::DEACTIVATEALLOLEOBJECTS() {
  // No control of this platform is an embedded object; the shell's client area needs no
  // readjusting either.
}

void STDDATAWINDOW::OLEINPLACEACTIVATE() {
  if (auto* shell = dynamic_cast<SHELLWINDOW*>(OWNER()))
    if (TOOLBAR* bar = shell->TOOLBAR()) bar->HIDE();
}

void STDDATAWINDOW::OLEINPLACEDEACTIVATE() {
  if (auto* shell = dynamic_cast<SHELLWINDOW*>(OWNER()))
    if (TOOLBAR* bar = shell->TOOLBAR()) bar->SHOW();
}

void STDDATAWINDOW::DEACTIVATE() {
  DEACTIVATEALLOLEOBJECTS();
  DATAWINDOW::DEACTIVATE();
}

void STDDATAWINDOW::MOUSEBUTTONDOWN(const MouseEvent& event) {
  DEACTIVATEALLOLEOBJECTS();
  if (QWidget* c = canvas()) c->setFocus(Qt::MouseFocusReason);
  if (form_ || !server_ || !server_->isOpen() || !event.ISLEFTBUTTON()) return;
  // A click on a row of the table view makes its record current.
  const int fromTop = canvasHeight() - 1 - event.position.y;
  const int row = (fromTop - kMargin) / kLine - 1;  // below the header line
  if (fromTop < kMargin + kLine || row < 0) return;
  const long keep = server_->RECNO();
  server_->GOTOP();
  // The server counts from the top to the clicked row; an empty table or a row past the end
  // restores the old record.
  if (server_->Eof() || !server_->SKIP(firstShownRow() + row) || server_->Eof()) {
    server_->GOTO(keep);
    return;
  }
  if (server_->RECNO() != keep) NOTIFY(NOTIFYRECORDCHANGE);
}

bool STDDATAWINDOW::KEYDOWN(const KeyEvent& event) {
  if (!server_ || !server_->isOpen()) return false;
  switch (event.key) {
    // Page keys move one record, as the arrows do.
    case kPageDown:
    case kDown: move(1); return true;
    case kPageUp:
    case kUp: move(-1); return true;
    case kHome: moveToEnd(false); return true;
    case kEnd: moveToEnd(true); return true;
  }
  return false;
}

void STDDATAWINDOW::move(long n) {
  const long keep = server_->RECNO();
  // At end of file nothing moves; a skip past either end is pulled back to the last or first
  // record, and only a real change of record notifies.
  if (server_->Eof()) return;
  server_->SKIP(n);
  if (server_->Eof()) server_->GOBOTTOM();
  if (server_->BOF()) server_->GOTOP();
  if (server_->RECNO() != keep) NOTIFY(NOTIFYRECORDCHANGE);
}

void STDDATAWINDOW::moveToEnd(bool last) {
  const long keep = server_->RECNO();
  if (last)
    server_->GOBOTTOM();
  else
    server_->GOTOP();
  if (server_->RECNO() != keep) NOTIFY(NOTIFYRECORDCHANGE);
}

int STDDATAWINDOW::firstShownRow() const {
  // The table view starts at the top and scrolls by whole pages so the current record shows.
  const int rows = std::max(1, (CANVASAREA().size.height - kMargin) / kLine - 1);
  if (!server_ || !server_->isOpen() || server_->Eof()) return 0;
  const long current = server_->RECNO();
  int position = 0;
  // The position is found by walking from the first record, after which the pointer is put back.
  for (server_->GOTOP(); !server_->Eof() && server_->RECNO() != current; server_->SKIP()) ++position;
  server_->GOTO(current);
  return position / rows * rows;
}

void STDDATAWINDOW::EXPOSE(ExposeEvent& event) {
  platform::gdi::Surface* dc = event.SURFACE();
  event.fillBox(CANVASAREA(), Qt::white);
  if (!server_ || !server_->isOpen()) return;
  const QFont font = screenFont("MS Sans Serif", 8);
  const int height = CANVASAREA().size.height;
  // Each text is centred in its line, the lines counted from the top of the canvas.
  auto write = [&](int x, int top, const std::string& text) {
    if (text.empty()) return;
    TEXTOBJECT object(Point{x, 0}, text, font);
    const int textHeight = object.BOUNDINGBOX().size.height;
    TEXTOBJECT(Point{x, height - top - kLine + (kLine - textHeight) / 2}, text, font).draw(*dc, PEN());
  };
  if (form_) {
    write(kMargin, kMargin, server_->Eof() ? std::string("No record")
                                           : "Record " + std::to_string(server_->RECNO()) + " of " +
                                                 std::to_string(server_->RECCOUNT()));
    for (int i = 1; i <= server_->FCOUNT(); ++i) {
      // Field i sits half a line below the start of line i, and its value starts 104 pixels right
      // of its name.
      const int top = kMargin + i * kLine + kLine / 2;
      write(kMargin, top, server_->FieldName(i));
      write(kMargin + 104, top, server_->Eof() ? std::string() : shown(server_->FIELDGET(i)));
    }
    return;
  }
  // The table view walks the server from its first shown row; the current record is kept to mark
  // its row and to restore it afterwards.
  const long keep = server_->RECNO();
  const int first = firstShownRow();
  int x = kMargin;
  for (int i = 1; i <= server_->FCOUNT(); ++i, x += kColumn) write(x, kMargin, server_->FieldName(i));
  int top = kMargin + kLine;
  server_->GOTOP();
  if (first > 0) server_->SKIP(first);
  // Rows stop at end of file or once a line's top reaches the canvas height.
  for (; !server_->Eof() && top < height; server_->SKIP(), top += kLine) {
    if (server_->RECNO() == keep)  // the current record
      event.fillBox(BoundingBox{Point{kMargin - 4, height - top - kLine}, Dimension{kColumn * server_->FCOUNT(), kLine}},
                    QColor(204, 228, 247));
    x = kMargin;
    for (int i = 1; i <= server_->FCOUNT(); ++i, x += kColumn) write(x, top, shown(server_->FIELDGET(i)));
  }
  // The pointer is put back so painting never changes the current record.
  server_->GOTO(keep);
}
