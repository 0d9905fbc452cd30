#include "platform/gui/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <memory>
#include <utility>

#include "platform/gui/test_seam.h"
#include "platform/gui/widgets_p.h"
#include "platform/gui/window.h"

namespace platform::gui {
namespace {

int beeps = 0;

const char* buttonText(int reply) {
  switch (reply) {
    case BOXREPLYOK: return "OK";
    case BOXREPLYCANCEL: return "Cancel";
    case BOXREPLYABORT: return "Abort";
    case BOXREPLYRETRY: return "Retry";
    case BOXREPLYIGNORE: return "Ignore";
    case BOXREPLYYES: return "Yes";
    case BOXREPLYNO: return "No";
  }
  return "";
}

// The caption a button shows: its text with its mnemonic letter, so that the letter alone or
// with Alt chooses it ("&Yes": Y and Alt+Y). No box has two buttons of one letter.
const char* buttonCaption(int reply) {
  switch (reply) {
    case BOXREPLYOK: return "&OK";
    case BOXREPLYCANCEL: return "&Cancel";
    case BOXREPLYABORT: return "&Abort";
    case BOXREPLYRETRY: return "&Retry";
    case BOXREPLYIGNORE: return "&Ignore";
    case BOXREPLYYES: return "&Yes";
    case BOXREPLYNO: return "&No";
  }
  return "";
}

}  // namespace

std::vector<int> boxReplies(int style) {
  switch (style & 0x0F) {
    case BOXOKCANCEL: return {BOXREPLYOK, BOXREPLYCANCEL};
    case BOXABORTRETRYIGNORE: return {BOXREPLYABORT, BOXREPLYRETRY, BOXREPLYIGNORE};
    case BOXYESNOCANCEL: return {BOXREPLYYES, BOXREPLYNO, BOXREPLYCANCEL};
    case BOXYESNO: return {BOXREPLYYES, BOXREPLYNO};
    case BOXRETRYCANCEL: return {BOXREPLYRETRY, BOXREPLYCANCEL};
    default: return {BOXREPLYOK};
  }
}

std::vector<std::string> boxButtons(int style) {
  std::vector<std::string> out;
  for (int r : boxReplies(style)) out.emplace_back(buttonText(r));
  return out;
}

namespace {

// A box as messageBox shows it, with the reply of each of its buttons.
struct BuiltBox {
  std::unique_ptr<QMessageBox> box;
  std::vector<std::pair<QAbstractButton*, int>> buttons;
  // The reply of the button that ended the box; the last button's when none did.
  int reply() const;
};

BuiltBox buildMessageBox(Window* owner, const std::string& title, const std::string& text, int style) {
  // The box stands in the middle of its owner's window, or of the window the user works in.
  BuiltBox built;
  built.box = std::make_unique<QMessageBox>(anchorWindow(owner));
  QMessageBox& box = *built.box;
  box.setWindowTitle(QString::fromStdString(title));
  box.setText(QString::fromStdString(text));
  switch (style & 0xF0) {
    case BOXICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case BOXICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case BOXICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case BOXICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  const std::vector<int> replies = boxReplies(style);
  // Escape and the close box answer Cancel, or OK in an OK box. Without either the buttons
  // all take the accept role, so that Qt finds no button for Escape and keeps the box open.
  QAbstractButton* escape = nullptr;
  for (int reply : replies) {
    const bool cancels = reply == BOXREPLYCANCEL || (replies.size() == 1 && reply == BOXREPLYOK);
    QPushButton* b = box.addButton(QString::fromLatin1(buttonCaption(reply)),
                                   cancels ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    if (cancels) escape = b;
    built.buttons.emplace_back(b, reply);
  }
  const std::size_t defaultButton = (style & BOXDEFBUTTON2) && built.buttons.size() > 1 ? 1 : 0;
  box.setDefaultButton(static_cast<QPushButton*>(built.buttons[defaultButton].first));
  if (escape) box.setEscapeButton(escape);
  return built;
}

int BuiltBox::reply() const {
  for (const auto& [b, r] : buttons)
    if (box && box->clickedButton() == b) return r;
  return buttons.empty() ? BOXREPLYCANCEL : buttons.back().second;
}

}  // namespace

int messageBox(Window* owner, const std::string& title, const std::string& text, int style) {
  if (auto reply = test::takeBoxAnswer(title, text, style)) return *reply;
  BuiltBox built = buildMessageBox(owner, title, text, style);
  built.box->exec();
  return built.reply();
}

TEXTBOX::TEXTBOX(Window* owner, std::string title, std::string text, int style)
    : owner_(owner), title_(std::move(title)), text_(std::move(text)), style_(style) {}

int TEXTBOX::SHOW() {
  reply_ = messageBox(owner_, title_, text_, style_);
  return reply_;
}

void BEEP() {
  ++beeps;
  if (!test::testMode()) QApplication::beep();
}

void TONE(int, int) { BEEP(); }

int beepCount() { return beeps; }

}  // namespace platform::gui
