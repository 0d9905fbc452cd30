// Message boxes by Windows box style codes: the low four bits choose the buttons, the next
// four the icon (17 = OK/Cancel with the stop icon, 35 = Yes/No/Cancel with the question mark,
// 36 = Yes/No with the question mark). The first button is the default one (Enter presses it),
// or the second with BOXDEFBUTTON2 added (289 = OK/Cancel with the question mark, Cancel the
// default). SHOW returns the reply code of the button pressed.
// In test mode the answer comes from the script of test_seam.h.
#pragma once

#include <string>
#include <vector>

namespace platform::gui {

class Window;

// Buttons.
constexpr int BOXOK = 0;
constexpr int BOXOKCANCEL = 1;
constexpr int BOXABORTRETRYIGNORE = 2;
constexpr int BOXYESNOCANCEL = 3;
constexpr int BOXYESNO = 4;
constexpr int BOXRETRYCANCEL = 5;
// Icons.
constexpr int BOXICONSTOP = 16;
constexpr int BOXICONQUESTION = 32;
constexpr int BOXICONEXCLAMATION = 48;
constexpr int BOXICONINFORMATION = 64;
// The default button: the second instead of the first (a box with one button keeps its own).
constexpr int BOXDEFBUTTON2 = 256;
// Replies.
constexpr int BOXREPLYOK = 1;
constexpr int BOXREPLYCANCEL = 2;
constexpr int BOXREPLYABORT = 3;
constexpr int BOXREPLYRETRY = 4;
constexpr int BOXREPLYIGNORE = 5;
constexpr int BOXREPLYYES = 6;
constexpr int BOXREPLYNO = 7;

// The replies of the buttons of a style, in the order they are shown.
std::vector<int> boxReplies(int style);
// The button texts of a style ("OK", "Cancel", "Yes", "No", ...).
std::vector<std::string> boxButtons(int style);

// Shows a box and returns the reply. Escape and the close box end a box with Cancel where it
// has one, and an OK box with OK; in a box with neither (Yes/No, Abort/Retry/Ignore) they do
// nothing: one of its buttons must be chosen. Each button answers to its underlined letter,
// alone or with Alt (Y and Alt+Y for Yes).
int messageBox(Window* owner, const std::string& title, const std::string& text, int style = BOXOK);

class TEXTBOX {
 public:
  TEXTBOX(Window* owner, std::string title, std::string text, int style = BOXOK);
  virtual ~TEXTBOX() = default;
  void TYPE(int style) { style_ = style; }
  int TYPE() const { return style_; }
  int SHOW();
  void DESTROY() {}
  int REPLY() const { return reply_; }

 private:
  Window* owner_;
  std::string title_, text_;
  int style_;
  int reply_ = 0;
};

class WARNINGBOX : public TEXTBOX {
 public:
  WARNINGBOX(Window* owner, std::string title, std::string text)
      : TEXTBOX(owner, std::move(title), std::move(text), BOXOK + BOXICONEXCLAMATION) {}
};
class ERRORBOX : public TEXTBOX {
 public:
  ERRORBOX(Window* owner, std::string title, std::string text)
      : TEXTBOX(owner, std::move(title), std::move(text), BOXOK + BOXICONSTOP) {}
};
class INFOBOX : public TEXTBOX {
 public:
  INFOBOX(Window* owner, std::string title, std::string text)
      : TEXTBOX(owner, std::move(title), std::move(text), BOXOK + BOXICONINFORMATION) {}
};

// The refusal sound. Counted, so tests can see that input was refused.
void BEEP();
// A tone of a frequency (Hz) and duration (ms); this platform sounds the refusal sound.
void TONE(int frequency, int milliseconds);
int beepCount();

}  // namespace platform::gui
