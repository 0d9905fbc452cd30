// Test seam of the window layer. A test scripts, in order, the answers of the message boxes
// and the driving of the modal dialogs that the code under test will show; the layer takes the
// next script entry each time and records what was shown. In test mode (environment
// ADMITRON_TEST_MODE=1, or setTestMode(true)) a modal box or dialog without a script entry
// throws ModalWithoutScript instead of waiting for a user, and popup menus are recorded
// instead of shown.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class QPrinter;

namespace platform::gui {
class DIALOGWINDOW;
struct FontChoice;
}

namespace platform::gui::test {

bool testMode();
void setTestMode(bool on);

// A modal box or dialog appeared with no script entry for it, or of another kind than the next
// entry, or a scripted dialog was not ended by its driver.
class ModalWithoutScript : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

struct BoxRecord {
  std::string title;
  std::string text;
  int style = 0;
  std::vector<std::string> buttons;
  int reply = 0;
};

// The next message box answers with this reply (a reply its buttons cannot give throws); with
// whileShown, that runs first, while the box is up, so a test can look at what the user sees
// behind it.
void answerBox(int reply, std::function<void()> whileShown = {});
// The next modal dialog runs the driver after it is built and shown; the driver acts as the user
// (setting controls, clicking buttons) and must end the dialog. When resource is given, the
// dialog must be built from the template of that name.
void driveDialog(std::function<void(DIALOGWINDOW&)> driver, std::string resource = {});
// The next folder, open or save-as dialog returns this path, or is cancelled (nullopt).
void answerFileDialog(std::optional<std::string> path, bool readOnly = false);
// The next printer setup dialog is confirmed (true) or cancelled.
void answerPrinterSetup(bool accept);
// The next printer setup dialog runs the driver on the printer settings it shows; the driver
// changes them as the user would and returns TRUE for OK, FALSE for Cancel.
void answerPrinterSetup(std::function<bool(QPrinter&)> driver);
// The next font dialog runs the driver with the choice it was seeded with; the driver changes
// it as the user would and returns TRUE for OK, FALSE for Cancel (the choice is then restored).
void answerFontDialog(std::function<bool(FontChoice&)> driver);

// Script entries not yet used.
std::size_t pending();
// Clears the script and every record.
void reset();

const std::vector<BoxRecord>& boxes();
// Template names of the modal dialogs shown, in order.
const std::vector<std::string>& dialogs();

struct PopupItem {
  int id = 0;
  std::string name;
  std::string caption;
  bool enabled = true;
  bool checked = false;
  bool separator = false;
  int depth = 0;  // 0 for the popup's own items, 1 for items of a submenu, ...
};
struct PopupRecord {
  std::vector<PopupItem> items;
};
// The next popup menu chooses the item of this command id (recorded all the same).
void choosePopupItem(int id);
const std::vector<PopupRecord>& popups();

const std::vector<std::string>& openedUrls();
// Web addresses are only recorded in test mode; with a launcher program set (until reset) they
// are also handed to that program instead of the desktop's, so a test sees what a user sees
// when opening a page fails.
void useUrlLauncher(const std::string& program);

// --- used by the layer -----------------------------------------------------------------------
struct Answer;
// Returns the reply for a box, recording it; nullopt outside test mode when there is no script.
std::optional<int> takeBoxAnswer(const std::string& title, const std::string& text, int style);
// Runs the driver for a dialog; FALSE outside test mode when there is no script.
bool takeDialogDriver(DIALOGWINDOW& dialog);
struct FileAnswer {
  std::optional<std::string> path;
  bool readOnly = false;
};
std::optional<FileAnswer> takeFileAnswer(const char* kind);
std::optional<bool> takePrinterAnswer(QPrinter* printer = nullptr);
std::optional<bool> takeFontAnswer(FontChoice& choice);
// For a popup: records it; returns the id to choose (0 for none) when recorded, nullopt when
// the popup should be shown for real.
std::optional<int> recordPopup(PopupRecord record);
void recordUrl(const std::string& url);
// The launcher a test set, or "" when web addresses are only recorded.
std::string urlLauncher();

}  // namespace platform::gui::test
