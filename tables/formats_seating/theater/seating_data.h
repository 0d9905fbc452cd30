// SEATINGDATA: the grid subform of the theater setup dialog. It opens the seating table for as
// long as it lives, orders it by theater through the index "tseat.ntx" and shows it in a
// QBROWSER with the column captions and pictures of the setup. A changed cell tells the owner
// dialog that the table holds changes.
#pragma once

#include <memory>
#include <string>

#include "platform/gui/browser/data_browser.h"
#include "platform/gui/data_window.h"
#include "tables/formats_seating/seating.h"
#include "tables/formats_seating/theater/qbrowser.h"

class SEATINGDATA : public platform::gui::DATAWINDOW, public platform::gui::BrowseNotifyTarget {
 public:
  // A given server is used instead of a new one and stays the caller's.
  SEATINGDATA(platform::gui::Window* owner, int controlId, SEATING* server = nullptr);
  ~SEATINGDATA() override;

  void POSTINIT();
  platform::Value NOTIFY(int code, const std::string& description) override;

  QBROWSER* BROWSER() const { return browser_.get(); }
  SEATING* SERVER() const { return server_; }
  bool isOpen() const { return server_ && server_->isOpen(); }

  // Copies the table to a snapshot file; a failed copy leaves no file of that name.
  bool SNAPSHOT(const std::string& file);
  // Replaces the table by the records of a snapshot. The restored table is built beside it and
  // renamed into place, so a snapshot that cannot be read leaves the table as it is. FALSE when
  // the snapshot is missing or the table could not be restored.
  bool PUTBACK(const std::string& file);
  // Closes the table (the grid then shows nothing).
  void CLOSESERVER();

 protected:
  void onDestroy() override;

 private:
  void openOrder();
  void setColumns();
  std::unique_ptr<SEATING> ownServer_;
  SEATING* server_ = nullptr;
  std::unique_ptr<QBROWSER> browser_;
};
