/*
 * Keeps one process-wide script of expected modal interactions, and records of what the layer
 * showed. Tests append entries with answerBox, driveDialog and the other answer functions. Each
 * take function consumes the front entry only when it is of its own kind; otherwise it reports the
 * mismatch and throws ModalWithoutScript. Popup choices sit in their own queue, so they never have
 * to line up with modal entries. With an empty script, the take functions return nullopt or FALSE
 * outside test mode, so the layer shows the real thing; in test mode they throw.
 */
#include "platform/gui/test_seam.h"

#include <QPrinter>

#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <variant>

#include "platform/gui/dialog_window.h"
#include "platform/gui/dispatch.h"
#include "platform/gui/message_box.h"
#include "platform/gui/standard_dialogs.h"

namespace platform::gui::test {
namespace {

// The reply must be one of the replies boxReplies gives for the box's style. whileShown may be
// empty.
struct BoxEntry {
  int reply;
  std::function<void()> whileShown;
};
// An empty resource accepts any dialog. Otherwise the name must match the dialog's template name,
// compared through upperName.
struct DialogEntry {
  std::function<void(DIALOGWINDOW&)> driver;
  std::string resource;
};
struct FileEntry {
  FileAnswer answer;
};
// accept is the answer when there is no driver or no printer; entries made with a driver carry
// true.
struct PrinterEntry {
  bool accept;
  std::function<bool(QPrinter&)> driver;
};
struct FontEntry {
  std::function<bool(FontChoice&)> driver;
};
using Entry = std::variant<BoxEntry, DialogEntry, FileEntry, PrinterEntry, FontEntry>;

// All state lives in one function-local static built on first use, so every test in the process
// shares one script until reset.
struct State {
  std::deque<Entry> script;
  std::deque<int> popupChoices;
  std::vector<BoxRecord> boxes;
  std::vector<std::string> dialogs;
  std::vector<PopupRecord> popups;
  std::vector<std::string> urls;
  std::string urlLauncher;
  int mode = -1;  // -1: not yet read from the environment
};

State& state() {
  static State s;
  return s;
}

// The cases follow the alternative order of Entry, so adding or reordering alternatives must keep
// them in step.
const char* kindOf(const Entry& e) {
  switch (e.index()) {
    case 0: return "a message box";
    case 1: return "a modal dialog";
    case 2: return "a file or folder dialog";
    case 3: return "a printer setup dialog";
    default: return "a font dialog";
  }
}

// Says why on stderr too: thrown inside a Qt event handler, the exception may end the process.
[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "test seam: %s\n", message.c_str());
  throw ModalWithoutScript(message);
}

[[noreturn]] void mismatch(const Entry& expected, const std::string& shown) {
  fail(std::string("the script expected ") + kindOf(expected) + ", but " + shown + " was shown");
}

}  // namespace

// The environment is read only once and cached in mode; after that, or after setTestMode, the
// variable is not looked at again. Only the exact value "1" turns test mode on.
bool testMode() {
  State& s = state();
  if (s.mode < 0) {
    const char* env = std::getenv("ADMITRON_TEST_MODE");
    s.mode = (env && std::string(env) == "1") ? 1 : 0;
  }
  return s.mode == 1;
}

void setTestMode(bool on) { state().mode = on ? 1 : 0; }

void answerBox(int reply, std::function<void()> whileShown) {
  state().script.push_back(BoxEntry{reply, std::move(whileShown)});
}

void driveDialog(std::function<void(DIALOGWINDOW&)> driver, std::string resource) {
  state().script.push_back(DialogEntry{std::move(driver), std::move(resource)});
}

void answerFileDialog(std::optional<std::string> path, bool readOnly) {
  state().script.push_back(FileEntry{FileAnswer{std::move(path), readOnly}});
}

void answerPrinterSetup(bool accept) { state().script.push_back(PrinterEntry{accept, {}}); }
void answerPrinterSetup(std::function<bool(QPrinter&)> driver) {
  state().script.push_back(PrinterEntry{true, std::move(driver)});
}

void answerFontDialog(std::function<bool(FontChoice&)> driver) {
  state().script.push_back(FontEntry{std::move(driver)});
}

std::size_t pending() { return state().script.size() + state().popupChoices.size(); }

// Test mode survives a reset, so a mode set by setTestMode carries over to the next test.
void reset() {
  State& s = state();
  const int mode = s.mode;
  s = State{};
  s.mode = mode;
}

const std::vector<BoxRecord>& boxes() { return state().boxes; }
const std::vector<std::string>& dialogs() { return state().dialogs; }
void choosePopupItem(int id) { state().popupChoices.push_back(id); }
const std::vector<PopupRecord>& popups() { return state().popups; }
const std::vector<std::string>& openedUrls() { return state().urls; }

std::optional<int> takeBoxAnswer(const std::string& title, const std::string& text, int style) {
  State& s = state();
  const std::string shown = "the message box \"" + title + "\" (\"" + text + "\")";
  if (s.script.empty()) {
    if (testMode()) fail(shown + " was shown without a script");
    return std::nullopt;
  }
  // A copy, so the entry stays valid after pop_front.
  Entry entry = s.script.front();
  if (!std::holds_alternative<BoxEntry>(entry)) mismatch(entry, shown);
  // The entry is consumed before whileShown runs, so a box shown from within whileShown takes the
  // next entry, not this one.
  s.script.pop_front();
  const int reply = std::get<BoxEntry>(entry).reply;
  if (const auto& whileShown = std::get<BoxEntry>(entry).whileShown) whileShown();
  // This check comes after whileShown: a reply the style has no button for fails even though
  // whileShown already ran, and no record is made.
  const auto replies = boxReplies(style);
  if (std::find(replies.begin(), replies.end(), reply) == replies.end())
    fail("the script answers " + std::to_string(reply) + " to " + shown +
                             ", which has no such button");
  s.boxes.push_back(BoxRecord{title, text, style, boxButtons(style), reply});
  return reply;
}

bool takeDialogDriver(DIALOGWINDOW& dialog) {
  State& s = state();
  const std::string name(dialog.resource().name);
  const std::string shown = "the dialog \"" + name + "\"";
  if (s.script.empty()) {
    if (testMode()) fail(shown + " was shown modally without a script");
    return false;
  }
  Entry entry = s.script.front();
  if (!std::holds_alternative<DialogEntry>(entry)) mismatch(entry, shown);
  auto& d = std::get<DialogEntry>(entry);
  if (!d.resource.empty() && upperName(d.resource) != upperName(name))
    fail("the script expected the dialog \"" + d.resource + "\", but " + shown +
                             " was shown");
  s.script.pop_front();
  s.dialogs.push_back(name);
  // Shown first, so the driver acts on a visible dialog as a user would.
  if (QWidget* w = dialog.widget()) w->show();
  if (d.driver) d.driver(dialog);
  // The driver must end or destroy the dialog, since nothing else closes it here.
  if (!dialog.isEnded() && !dialog.isDestroyed())
    fail("the script of " + shown + " did not end it");
  return true;
}

std::optional<FileAnswer> takeFileAnswer(const char* kind) {
  State& s = state();
  const std::string shown = std::string("the ") + kind + " dialog";
  if (s.script.empty()) {
    if (testMode()) fail(shown + " was shown without a script");
    return std::nullopt;
  }
  Entry entry = s.script.front();
  if (!std::holds_alternative<FileEntry>(entry)) mismatch(entry, shown);
  s.script.pop_front();
  // For file dialogs, dialogs() lists the kind string the caller passed.
  s.dialogs.push_back(kind);
  return std::get<FileEntry>(entry).answer;
}

std::optional<bool> takePrinterAnswer(QPrinter* printer) {
  State& s = state();
  const std::string shown = "the printer setup dialog";
  if (s.script.empty()) {
    if (testMode()) fail(shown + " was shown without a script");
    return std::nullopt;
  }
  Entry entry = s.script.front();
  if (!std::holds_alternative<PrinterEntry>(entry)) mismatch(entry, shown);
  s.script.pop_front();
  s.dialogs.push_back("printer setup");
  const PrinterEntry& answer = std::get<PrinterEntry>(entry);
  // The driver runs only when a printer was passed. Without one, a driver entry answers with its
  // accept flag, which is true.
  if (answer.driver && printer) return answer.driver(*printer);
  return answer.accept;
}

std::optional<bool> takeFontAnswer(FontChoice& choice) {
  State& s = state();
  const std::string shown = "the font dialog";
  if (s.script.empty()) {
    if (testMode()) fail(shown + " was shown without a script");
    return std::nullopt;
  }
  Entry entry = s.script.front();
  if (!std::holds_alternative<FontEntry>(entry)) mismatch(entry, shown);
  s.script.pop_front();
  s.dialogs.push_back("font");
  // The driver edits a copy, so a Cancel leaves the caller's choice untouched even if the driver
  // changed fields. An entry without a driver counts as Cancel.
  FontChoice copy = choice;
  const bool ok = std::get<FontEntry>(entry).driver ? std::get<FontEntry>(entry).driver(copy) : false;
  if (ok) choice = copy;
  return ok;
}

// Outside test mode, a popup is recorded only when a choice is queued. In test mode it always is,
// answering 0 (nothing chosen) when the queue is empty.
std::optional<int> recordPopup(PopupRecord record) {
  State& s = state();
  if (!testMode() && s.popupChoices.empty()) return std::nullopt;
  s.popups.push_back(std::move(record));
  if (s.popupChoices.empty()) return 0;
  const int id = s.popupChoices.front();
  s.popupChoices.pop_front();
  return id;
}

void recordUrl(const std::string& url) { state().urls.push_back(url); }
void useUrlLauncher(const std::string& program) { state().urlLauncher = program; }
std::string urlLauncher() { return state().urlLauncher; }

}  // namespace platform::gui::test
