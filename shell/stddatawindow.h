// The browse window of the spare menu: one table shown as a form (the current record) or as a
// table (the records in rows).
#pragma once

#include <memory>
#include <string>

#include "platform/data/dbserver.h"
#include "platform/gui/data_window.h"

class STDDATAWINDOW : public platform::gui::DATAWINDOW {
 public:
  // Opens a server on the file unless one is given (the window then uses that one).
  STDDATAWINDOW(platform::gui::Window* owner, const std::string& fileName, bool readOnly,
                platform::DBSERVER* server = nullptr);
  ~STDDATAWINDOW() override;

  void FILECLOSE();
  // Prints the window's view on the owner's printing device; FALSE when nothing was printed.
  bool FILEPRINT();
  void VIEWFORM();
  void VIEWTABLE();
  bool isFormView() const { return form_; }
  platform::DBSERVER* server() const { return server_; }

  void EXPOSE(platform::gui::ExposeEvent& event) override;
  void CLOSE() override;

 private:
  std::unique_ptr<platform::DBSERVER> owned_;
  platform::DBSERVER* server_ = nullptr;
  bool form_ = true;
};
