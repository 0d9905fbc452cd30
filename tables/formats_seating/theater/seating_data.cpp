/*
 * Hosts the theater grid. POSTINIT makes the QBROWSER, takes the caller's SEATING server or opens
 * its own, orders it by theater through tseat.ntx and attaches it to the grid with the setup's
 * captions and pictures. SNAPSHOT copies the table to a file and keeps the record position.
 * PUTBACK rebuilds the table from such a file through seatrest.dbf and reopens it in the same
 * steps as POSTINIT. A server made here is owned by ownServer_; a given one is only borrowed.
 */
#include "tables/formats_seating/theater/seating_data.h"

#include <QTableView>

#include "platform/data/workarea.h"
#include "platform/runtime/file_ops.h"
#include "platform/runtime/files.h"
#include "tables/formats_seating/theater/dlg_theater.h"
#include "tables/formats_seating/theater/theater_templates.h"

namespace {

constexpr const char* kOrderFile = "tseat.ntx";
// The table a put-back builds before it takes the place of the seating table.
constexpr const char* kRestoreFile = "seatrest.dbf";

struct ColumnLook {
  const char* field;
  const char* caption;
  const char* picture;
};
// A field with no column in the grid is skipped by setColumns.
constexpr ColumnLook kColumns[] = {
    {"THEATER", "Theater Name", ""},         {"SECTION", "Section block", ""},
    {"FIRSTROW", "First Row", "!!!"},        {"LASTROW", "Last Row", "!!!"},
    {"FIRSTSEAT", "First Seat", ""},         {"LASTSEAT", "Last Seat", ""},
    {"ODDEVENALL", "Odd/Even/Both", "!"},    {"USEROWI", "Use Row 'i'", "L"},
};

}  // namespace

SEATINGDATA::SEATINGDATA(platform::gui::Window* owner, int /*controlId*/, SEATING* server)
    : DATAWINDOW(owner, &theater::kSeatingData), server_(server) {
  POSTINIT();
}

SEATINGDATA::~SEATINGDATA() { CLOSESERVER(); }

void SEATINGDATA::POSTINIT() {
  browser_ = std::make_unique<QBROWSER>(this);
  if (!server_) {
    ownServer_ = std::make_unique<SEATING>();
    server_ = ownServer_.get();
  }
  openOrder();
  // A table that did not open gives the grid no server.
  browser_->USE(isOpen() ? server_ : nullptr);
  setColumns();
}

void SEATINGDATA::openOrder() {
  if (!isOpen()) return;
  // The index is built on THEATER on every call. It is attached only when that succeeds and the
  // server has no order yet, so an order already set is kept.
  if (server_->CREATEINDEX(kOrderFile, "THEATER") && server_->ORDER() == 0) {
    server_->SETINDEX(kOrderFile);
    server_->SETORDER(1);
  }
}

void SEATINGDATA::setColumns() {
  for (const ColumnLook& look : kColumns) {
    if (platform::gui::DATACOLUMN* column = browser_->GETCOLUMN(look.field)) {
      column->PICTURE(look.picture);
      column->CAPTION(look.caption);
    }
  }
  if (QTableView* view = browser_->widget()) view->resizeColumnsToContents();
}

platform::Value SEATINGDATA::NOTIFY(int code, const std::string& /*description*/) {
  if (code == platform::gui::NOTIFYFIELDCHANGE)
    if (auto* dialog = dynamic_cast<DLGTHEATER*>(OWNER())) dialog->LCHANGE = true;
  return {};
}

bool SEATINGDATA::SNAPSHOT(const std::string& file) {
  bool ok = false;
  if (isOpen()) {
    // The current record number is put back after the copy.
    const long recno = server_->RECNO();
    ok = server_->COPYTO(file);
    server_->GOTO(recno);
  }
  // A failed copy leaves no file of that name, so a later PUTBACK from it fails on the missing
  // file.
  if (!ok && platform::fileExists(file)) platform::eraseFile(file);
  return ok;
}

bool SEATINGDATA::PUTBACK(const std::string& file) {
  if (!isOpen() || !platform::fileExists(file)) return false;

  // Build the restored table beside the seating table first.
  const platform::DbStruct structure = server_->DBSTRUCT();
  // seatrest.dbf takes the structure of the open table.
  if (!platform::DBCREATE(kRestoreFile, structure)) {
    platform::eraseFile(kRestoreFile);
    return false;
  }
  bool built = false;
  {
    platform::DBSERVER restored(platform::FILESPEC(kRestoreFile), false, false);
    // Every step must succeed: open the empty copy, append the snapshot's records, commit.
    built = restored.isOpen() && restored.APPENDFROM(file) && restored.COMMIT();
    restored.CLOSE();
  }
  if (!built) {
    platform::eraseFile(kRestoreFile);
    return false;
  }

  // Then put it in the table's place and open the table again.
  const std::string table = server_->fileName();
  // The grid lets go of the server before the table is closed and its file replaced.
  browser_->USE(nullptr);
  server_->CLOSE();
  const bool moved = platform::fileops::renameOver(platform::resolvePath(kRestoreFile), table);
  // On a failed rename the temporary file is removed; the table is still reopened below and FALSE
  // returned.
  if (!moved) platform::eraseFile(kRestoreFile);

  // An owned server is made anew; a borrowed one is reopened on the same file name.
  if (ownServer_) {
    ownServer_.reset();
    ownServer_ = std::make_unique<SEATING>();
    server_ = ownServer_.get();
  } else {
    server_->open(platform::FILESPEC(table), false, false);
  }
  openOrder();
  browser_->USE(isOpen() ? server_ : nullptr);
  setColumns();
  return moved && isOpen();
}

void SEATINGDATA::CLOSESERVER() {
  if (browser_) browser_->USE(nullptr);
  if (server_ && server_->isOpen()) server_->CLOSE();
}

void SEATINGDATA::onDestroy() {
  CLOSESERVER();
  DATAWINDOW::onDestroy();
}
