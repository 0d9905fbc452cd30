/*
 * Runs the theater setup dialog around a SEATINGDATA grid subform placed over frame control 100.
 * On opening, POSTINIT copies the table to both snapshot files. The grid then edits the table
 * directly and marks LCHANGE. Push buttons add, delete or edit a block, save, cancel or return. A
 * save retakes seathold.dbf and sets LSAVED; Cancel puts back seatsave.dbf, while Return or
 * closing without saving puts back seathold.dbf. CLOSE does its work once, guarded by closed_.
 */
#include "tables/formats_seating/theater/dlg_theater.h"

#include <QTableView>

#include "platform/gui/message_box.h"
#include "platform/gui/metrics.h"
#include "platform/gui/shell_window.h"
#include "platform/runtime/strings.h"
#include "tables/formats_seating/theater/save_msg.h"
#include "tables/formats_seating/theater/theater_templates.h"
#include "platform/gui/win_status.h"

using namespace platform::gui;

namespace {

// Taken at each opening and never retaken, so it keeps the table as it was when the dialog opened.
constexpr const char* kOpeningSnapshot = "seatsave.dbf";
// Taken at opening and retaken at each effective save, so it holds the last saved state or, before
// any save, the opening state.
constexpr const char* kSavedSnapshot = "seathold.dbf";

// Only an owner that is a shell window with a status bar gets the text; any other owner is left
// alone.
void setOwnerStatus(Window* owner, const std::string& text) {
  if (auto* shell = dynamic_cast<SHELLWINDOW*>(owner))
    if (STATUSBAR* bar = shell->STATUSBAR()) bar->PERMANENTTEXT(text);
}

}  // namespace

DLGTHEATER::DLGTHEATER(Window* owner, int /*controlId*/, SEATING* server)
    : DIALOGWINDOW(owner, theater::kDlgTheater, true) {
  if (Control* note = CONTROL(107)) note->FONT(screenFont("Times New Roman", 10));
  CAPTION("Theater Setup");
  // The subform uses the server passed in; with none it opens a SEATING table of its own.
  data_ = new SEATINGDATA(this, 100, server);
  // Frame control 100 of the template marks the grid area, and the subform takes its origin and
  // size.
  if (Control* place = CONTROL(100)) {
    const BoundingBox box = place->BOUNDINGBOX();
    data_->ORIGIN(box.origin);
    data_->SIZE(box.size);
  }
  data_->SHOW();
  POSTINIT();
}

DLGTHEATER::~DLGTHEATER() {
  // data_ is a QPointer, so it is null once the subform has been deleted and nothing is closed
  // twice through a dangling pointer.
  if (data_) data_->CLOSESERVER();
}

void DLGTHEATER::POSTINIT() {
  setOwnerStatus(OWNER(), "Use arrows, Tab, PgDn, and PgUp to navigate this screen");
  // A table that did not open has been reported; the snapshots of an earlier opening, perhaps
  // the last good copies of it, stay as they are.
  if (!data_ || !data_->isOpen()) return;
  // From here on, Cancel goes back to this state, and an unsaved Return goes back to it until a
  // save replaces seathold.dbf.
  data_->SNAPSHOT(kOpeningSnapshot);
  data_->SNAPSHOT(kSavedSnapshot);
  // The grid starts on the first record in theater order.
  data_->SERVER()->GOTOP();
  data_->BROWSER()->REFRESH();
  if (QTableView* grid = data_->BROWSER()->widget()) grid->setFocus();
}

void DLGTHEATER::BUTTONCLICK(const ControlEvent& event) {
  DIALOGWINDOW::BUTTONCLICK(event);
  const std::string name = platform::Upper(event.NAME());
  // Names are compared in upper case; only controls whose name starts with PUSHBUTTON are handled
  // here.
  if (name.rfind("PUSHBUTTON", 0) != 0) return;
  // An open cell edit ends as with Enter before the button acts.
  if (data_) data_->BROWSER()->ENDEDIT(KEYENTER);
  if (name == "PUSHBUTTON1") addBlock();
  else if (name == "PUSHBUTTON2") deleteBlock();
  else if (name == "PUSHBUTTON3") editBlock();
  else if (name == "PUSHBUTTON4") SAVE();
  else if (name == "PUSHBUTTON5") cancel();
  else if (name == "PUSHBUTTON6") returnToShell();
}

void DLGTHEATER::addBlock() {
  if (!data_ || !data_->isOpen()) return;
  SEATING* server = data_->SERVER();
  server->GOBOTTOM();
  // The new block inherits the theater name of the last record in theater order, or "New Theater"
  // when the table is empty or that name is blank.
  const std::string last = server->Eof() ? std::string() : server->THEATER();
  // A failed append changes nothing, LCHANGE included.
  if (!server->APPEND()) return;
  LCHANGE = true;
  server->THEATER(platform::Trim(last).empty() ? std::string("New Theater") : last);
  // A new block selects both odd and even seats.
  server->ODDEVENALL(std::string("B"));
  server->COMMIT();
  QBROWSER* grid = data_->BROWSER();
  grid->REFRESH();
  grid->SETCOLUMNFOCUS(grid->GETCOLUMN("THEATER"));
  // The keyboard goes to the new row: typing there starts editing its theater name.
  if (QTableView* view = grid->widget()) view->setFocus(Qt::OtherFocusReason);
}

void DLGTHEATER::deleteBlock() {
  TEXTBOX box(this, "Delete selected item?", "Are you sure you want to delete this line item?",
              BOXOKCANCEL + BOXICONQUESTION);
  // Anything but OK leaves the table untouched.
  if (box.SHOW() != BOXREPLYOK) return;
  if (!data_ || !data_->isOpen()) return;
  QBROWSER* grid = data_->BROWSER();
  const long recno = grid->CURRENTRECNO();
  // Record number 0 means the grid has no current record.
  if (recno == 0) return;
  SEATING* server = data_->SERVER();
  server->GOTO(recno);
  server->DELETE();
  // PACK removes the record for good at once; only a snapshot put-back can bring it back.
  server->PACK();
  LCHANGE = true;
  grid->REFRESH();
}

void DLGTHEATER::editBlock() {
  if (!data_) return;
  QBROWSER* grid = data_->BROWSER();
  grid->SETCOLUMNFOCUS(grid->GETCOLUMN("THEATER"));
  grid->EDITCELL();
}

void DLGTHEATER::SAVE() {
  // Without unsaved changes nothing happens and no notice shows.
  if (!LCHANGE || !data_) return;
  SEATING* server = data_->SERVER();
  // The record position is noted before the modal notice and restored after it.
  const long recno = data_->isOpen() ? server->RECNO() : 0;
  {
    // The notice runs modally until its own timer ends it, then is released here, once.
    SAVEMSG notice(this);
    notice.SHOW();
    notice.DESTROY();
  }
  if (data_->isOpen()) server->GOTO(recno);
  LCHANGE = false;
  // A failed snapshot erases seathold.dbf, so a later put-back from it fails and warns. LSAVED is
  // set only for a written copy, while LCHANGE is cleared either way.
  if (data_->SNAPSHOT(kSavedSnapshot)) LSAVED = true;
}

void DLGTHEATER::putBack(const char* snapshot, const char* failureText) {
  // Warns when there is no subform or the put-back failed.
  if (!data_ || !data_->PUTBACK(snapshot)) {
    WARNINGBOX box(this, "Warning", failureText);
    box.SHOW();
    box.DESTROY();
  }
}

void DLGTHEATER::cancel() {
  // An earlier save also counts: Cancel puts back the opening state, so it undoes saves made in
  // this session too.
  if (LSAVED || LCHANGE) {
    TEXTBOX box(this, "Changes have been made", "Abandon changes made this session?", BOXYESNO + BOXICONQUESTION);
    // Answering No keeps the dialog open.
    if (box.SHOW() != BOXREPLYYES) return;
    putBack(kOpeningSnapshot, "Old data could not be restored.");
    box.DESTROY();
  }
  LCHANGE = false;
  ENDDIALOG(0);
}

void DLGTHEATER::returnToShell() {
  // Yes saves; No puts back seathold.dbf, which is the last save or the opening state.
  if (LCHANGE) {
    TEXTBOX box(this, "Changes have been made and not saved", "Save changes before Returning?",
                BOXYESNO + BOXICONQUESTION);
    if (box.SHOW() == BOXREPLYYES) {
      SAVE();
    } else {
      putBack(kSavedSnapshot, "Changes could not be backed out.");
    }
    box.DESTROY();
  }
  LCHANGE = false;
  // Return ends the dialog with 1, Cancel with 0.
  ENDDIALOG(1);
}

bool DLGTHEATER::QUERYCLOSE() {
  // With pending changes the answer becomes true whatever the base returned, so the question never
  // keeps the dialog open.
  bool answer = DIALOGWINDOW::QUERYCLOSE();
  if (LCHANGE) {
    TEXTBOX box(this, "Changes have been made and not saved", "Save changes before Closing?",
                BOXYESNO + BOXICONQUESTION);
    if (box.SHOW() == BOXREPLYYES)
      SAVE();
    else
      putBack(kSavedSnapshot, "Changes could not be backed out.");
    box.DESTROY();
    LCHANGE = false;
    answer = true;
  }
  return answer;
}

void DLGTHEATER::CLOSE() {
  // closed_ makes any later call do nothing.
  if (closed_) return;
  closed_ = true;
  DIALOGWINDOW::CLOSE();
  if (data_) data_->CLOSESERVER();
  // Gives back the owner's status text as WINSTATUS reports it.
  setOwnerStatus(OWNER(), WINSTATUS(OWNER()));
}

// The close box asks as every other way of closing does; the dialog always closes.
void DLGTHEATER::closeBoxPressed() {
  // An open cell edit ends as with Enter before the base class handles the close box.
  if (data_) data_->BROWSER()->ENDEDIT(KEYENTER);
  DIALOGWINDOW::closeBoxPressed();
}

void DLGTHEATER::onDestroy() {
  // The table is closed before the base class tears the window down.
  if (data_) data_->CLOSESERVER();
  DIALOGWINDOW::onDestroy();
}
