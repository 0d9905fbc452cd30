// Standard dialogs: folder choice, open and save-as file dialogs, printer setup, and opening a
// web address with the desktop's handler. In test mode each is answered by the script of
// test_seam.h.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPrinter;
class QPrintDialog;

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
  // The dialog's "Open as read-only" choice.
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
  // The extension ("bmp") a name typed without one gets; the question about replacing a file
  // concerns the name with it.
  void DEFAULTEXTENSION(std::string extension) { extension_ = std::move(extension); }
  bool SHOW();
  std::string FILENAME() const { return result_; }

 private:
  Window* owner_;
  std::string initial_, caption_, folder_, result_, extension_;
  std::vector<std::string> patterns_, descriptions_;
};

// What the font dialog starts from and gives back.
struct FontChoice {
  std::string face;        // "" opens the dialog without an initial font
  int height = 0;          // character height in pixels as a font description gives it (negative)
  int sizeTenths = 0;      // set on OK: the chosen size in tenths of a point
  int weight = 400;        // 100..900; 700 is bold
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  int red = 0, green = 0, blue = 0;
  // The sizes the dialog takes, in points.
  int minPoints = 1, maxPoints = 1638;
};

// The font dialog (scalable faces, size, style, underline, strikeout, colour), seeded from the
// choice. TRUE and the choice filled in when the user confirmed it; FALSE leaves it unchanged.
// OK with a size that is no number or lies outside minPoints .. maxPoints says so in a message
// box and keeps the dialog open.
// A face the program names by its Windows name ("Arial") and the user kept comes back under that
// name, not under the face standing in for it.
bool fontDialog(Window* owner, FontChoice& choice);

// The printer setup dialog on a printer; TRUE when the user confirmed it.
bool printerSetupDialog(Window* owner, QPrinter& printer);
// That dialog, made but not shown: it only chooses (printer or PDF file, paper, orientation,
// copies), so it is titled "Print Setup" and its confirming button reads "OK", not "Print". A
// PDF file is looked at without being opened when it is chosen: one that cannot be written
// (pdfFileRefusal) is refused with a message and the dialog stays open; for one that exists the
// user confirms that it is replaced.
std::unique_ptr<QPrintDialog> makePrinterSetupDialog(Window* owner, QPrinter& printer);
// Why `path` cannot be chosen as the PDF file to print to (a folder, a named pipe, a device, a
// read-only file, a missing folder), as the message that says so; "" when it can.
std::string pdfFileRefusal(const std::string& path);

// Opens a web address with the desktop's handler (xdg-open). When no handler can be started,
// or it reports that it could not open the page, the user is told in a message box, at once or
// when the handler ends; FALSE when nothing could be started.
bool openUrl(Window* owner, const std::string& url);

}  // namespace platform::gui
