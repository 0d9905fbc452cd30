// The browse window of the spare menu: one table shown as a form (the current record) or as a
// table (the records in rows). It carries its own main menu, a STANDARDSHELLMENU, which the
// shell shows while the window is active. In the form view PageDown, PageUp, Home and End (and
// the arrow keys) move between records; in the table view a click makes a record current.
#pragma once

#include <memory>
#include <string>

#include "platform/data/dbserver.h"
#include "platform/gui/data_window.h"
#include "platform/runtime/value.h"

class STDDATAWINDOW : public platform::gui::DATAWINDOW {
 public:
  // View styles of VIEWAS.
  static constexpr int FORMVIEW = 1;
  static constexpr int TABLEVIEW = 2;
  // Notification codes of NOTIFY.
  static constexpr int NOTIFYFIELDCHANGE = 1;
  static constexpr int NOTIFYRECORDCHANGE = 2;

  // Opens a server on the file unless one is given (the window then uses that one).
  STDDATAWINDOW(platform::gui::Window* owner, const std::string& fileName, bool readOnly,
                platform::DBSERVER* server = nullptr);
  ~STDDATAWINDOW() override;

  void FILECLOSE();
  // Prints the window's view on the owner's printing device; FALSE when nothing was printed.
  bool FILEPRINT();
  void VIEWFORM();
  void VIEWTABLE();
  void VIEWAS(int style);
  bool isFormView() const { return form_; }
  platform::DBSERVER* server() const { return server_; }

  // A notification of the window's data: a record change first deactivates the embedded
  // objects; then the window shows the new state.
  platform::Value NOTIFY(int code, const std::string& description = {});
  // Embedded objects: this platform has none, so these keep only their effect on the owner.
  void DEACTIVATEALLOLEOBJECTS();
  void OLEINPLACEACTIVATE();
  void OLEINPLACEDEACTIVATE();

  void EXPOSE(platform::gui::ExposeEvent& event) override;
  void CLOSE() override;
  void DEACTIVATE() override;
  void MOUSEBUTTONDOWN(const platform::gui::MouseEvent& event) override;
  bool KEYDOWN(const platform::gui::KeyEvent& event) override;

 private:
  // Moves to another record: n records on (negative back), or the first or the last.
  void move(long n);
  void moveToEnd(bool last);
  // The rows of the table view: the records shown, from the first shown one down.
  int firstShownRow() const;
  std::unique_ptr<platform::DBSERVER> owned_;
  platform::DBSERVER* server_ = nullptr;
  bool form_ = true;
};
