#include "platform/gui/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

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

int messageBox(Window* owner, const std::string& title, const std::string& text, int style) {
  if (auto reply = test::takeBoxAnswer(title, text, style)) return *reply;

  // The box stands in the middle of its owner's window, or of the window the user works in.
  QMessageBox box(anchorWindow(owner));
  box.setWindowTitle(QString::fromStdString(title));
  box.setText(QString::fromStdString(text));
  switch (style & 0xF0) {
    case BOXICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case BOXICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case BOXICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case BOXICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  std::vector<std::pair<QPushButton*, int>> buttons;
  for (int reply : boxReplies(style)) {
    auto role = (reply == BOXREPLYCANCEL || reply == BOXREPLYNO) ? QMessageBox::RejectRole
                                                                 : QMessageBox::AcceptRole;
    buttons.emplace_back(box.addButton(QString::fromLatin1(buttonText(reply)), role), reply);
  }
  box.setDefaultButton(buttons.front().first);
  // The reply when the box is closed without a button: Cancel where there is one, else the
  // last button (No of a Yes/No box, OK of an OK box).
  int closeReply = buttons.back().second;
  for (auto& [b, r] : buttons)
    if (r == BOXREPLYCANCEL) closeReply = r;
  for (auto& [b, r] : buttons)
    if (r == closeReply) box.setEscapeButton(b);
  box.exec();
  for (auto& [b, r] : buttons)
    if (box.clickedButton() == b) return r;
  return closeReply;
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
