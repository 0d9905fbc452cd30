// The mail dialog of the spare menu: a text sent through the desktop's mail client.
#pragma once

#include <string>

#include "platform/gui/dialog_window.h"

// The desktop's mail client program, run with an argument list (never through a shell).
inline constexpr const char* kMailClient = "xdg-email";

class MAILDLG : public platform::gui::DIALOGWINDOW {
 public:
  explicit MAILDLG(platform::gui::Window* owner);
  void POSTINIT();
  void PBSEND();
  void PBCANCEL();
  // TRUE when a mail client is installed.
  bool QUERYKEY() const;
  void RESIZE(const platform::gui::ResizeEvent& event) override;

  // The mail file of the last send ("" before).
  const std::string& mailFile() const { return mailFile_; }

 private:
  std::string mailFile_;
};
