// Standard dialogs: folder choice, open and save-as file dialogs, printer setup, and opening a
// web address with the desktop's handler. In test mode each is answered by the script of
// test_seam.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

class QPrinter;

namespace platform::gui {

class Window;

class STANDARDFOLDERDIALOG {
 public:
  STANDARDFOLDERDIALOG(Window* owner, std::string caption, std::string startFolder = {});
  // TRUE when the user chose a folder; RESULT is then the folder's path.
  bool SHOW();
  std::string RESULT() const { return result_; }

 private:
  Window* owner_;
  std::string caption_, start_, result_;
};

class OPENDIALOG {
 public:
  // initial: a file name or pattern ("*.dbf") and optionally a folder before it.
  OPENDIALOG(Window* owner, std::string initial = {});
  void CAPTION(std::string caption) { caption_ = std::move(caption); }
  void SETFILTER(std::vector<std::string> patterns, std::vector<std::string> descriptions);
  void INITIALDIRECTORY(std::string folder) { folder_ = std::move(folder); }
  bool SHOW();
  std::string FILENAME() const { return result_; }
  bool READONLY() const { return readOnly_; }

 private:
  Window* owner_;
  std::string initial_, caption_, folder_, result_;
  std::vector<std::string> patterns_, descriptions_;
  bool readOnly_ = false;
};

class SAVEASDIALOG {
 public:
  SAVEASDIALOG(Window* owner, std::string initial = {});
  void CAPTION(std::string caption) { caption_ = std::move(caption); }
  void SETFILTER(std::vector<std::string> patterns, std::vector<std::string> descriptions);
  void INITIALDIRECTORY(std::string folder) { folder_ = std::move(folder); }
  bool SHOW();
  std::string FILENAME() const { return result_; }

 private:
  Window* owner_;
  std::string initial_, caption_, folder_, result_;
  std::vector<std::string> patterns_, descriptions_;
};

// The printer setup dialog on a printer; TRUE when the user confirmed it.
bool printerSetupDialog(Window* owner, QPrinter& printer);

// Opens a web address with the desktop's handler; the result is not checked by callers.
bool openUrl(const std::string& url);

}  // namespace platform::gui
