#include "designer/window/designer_window.h"

#include <QWidget>

#include "designer/window/designer_shell.h"
#include "designer/window/drawing_helpers.h"
#include "designer/window/element_spec.h"
#include "platform/gui/menu.h"
#include "platform/gui/status_bar.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"
#include "shell/standardshellwindow.h"

using namespace platform::gui;

void PictureHandle::reset() {
  if (h_ != 0) platform::DIBDelete(h_);
  h_ = 0;
}

DesignerWindow::DesignerWindow(STANDARDSHELLWINDOW* owner, const DialogTemplate* form, int textBlocks,
                               int layoutSlots)
    : OLEDATAWINDOW(owner, form), OEDIT(textBlocks), ALAYOUT(layoutSlots), shell_(owner) {
  // The canvas takes the keyboard (the context-menu keys, the scrolling keys) and is in the
  // window's tab order, so that Tab and Shift+Tab come back to it.
  if (QWidget* c = canvas()) c->setFocusPolicy(Qt::StrongFocus);
}

STANDARDSHELLWINDOW* DesignerWindow::shell() const { return isDestroyed() ? nullptr : shell_; }

void DesignerWindow::showMode(int modeButton) {
  modeButton_ = modeButton;
  SHOWDESIGNERMODE(shell(), modeButton_);
}

void DesignerWindow::showInFront() {
  if (modeButton_ != 0) showMode(modeButton_);
  if (STANDARDSHELLWINDOW* s = shell())
    if (STATUSBAR* bar = s->STATUSBAR()) bar->CONTROLTEXT(selectionPositionText());
}

void DesignerWindow::ACTIVATE() {
  OLEDATAWINDOW::ACTIVATE();
  showInFront();
}

void DesignerWindow::takeShell() {
  holdsShell_ = true;
  TAKESHELL(shell());
}

void DesignerWindow::releaseShell() {
  STANDARDSHELLWINDOW* s = shell();
  if (!holdsShell_ || !s) return;
  holdsShell_ = false;
  // The position and size of an element of this designer mean nothing any more.
  if (STATUSBAR* bar = s->STATUSBAR()) bar->CONTROLTEXT("");
  for (Window* child : s->children())
    if (auto* other = dynamic_cast<DesignerWindow*>(child); other && other != this && other->holdsShell_) {
      // The designer in front shows its mode and selection again in place of the blanks this
      // one's close left; when this one is in front, the designer the shell brings forward next
      // shows its own.
      auto* active = dynamic_cast<DesignerWindow*>(s->GETACTIVECHILD());
      if (active && active != this) active->showInFront();
      return;
    }
  RELEASESHELL(s);
}

bool DesignerWindow::mayClose(const std::function<bool()>& save) {
  const bool printing = OPRNTR != nullptr;
  // The question whether to save is about the designer the user sees: it comes to the front
  // first (an Exit asks each open designer in turn, the one in front or not).
  if (!printing && LCHANGE && !isDestroyed()) SHOW();
  return DESIGNERMAYCLOSE(shell(), printing, LCHANGE, save);
}

void DesignerWindow::dropSelectionFrame(bool repaint, int grow) {
  if (!ORECT) return;
  BoundingBox box = ORECT->BOUNDINGBOX();
  box.size.width += grow;
  box.size.height += grow;
  ORECT.reset();
  ORECTT.reset();
  ORECTR.reset();
  // The status bar shows the position of the selection of the designer in front: without its
  // frame that one has none. A designer behind leaves the front one's position alone.
  if (STANDARDSHELLWINDOW* s = shell(); s && s->GETACTIVECHILD() == this)
    if (STATUSBAR* bar = s->STATUSBAR()) bar->CONTROLTEXT("");
  if (repaint) REPAINTBOUNDINGBOX(box);
}

bool DesignerWindow::ISBACKGROUND() const {
  for (int slot = 21; slot <= 23; ++slot)
    if (specChar(ALAYOUT[slot], 72) == 'B') return true;
  return false;
}

void DesignerWindow::replaceContextMenu(MENU* menu) {
  if (MENU* old = CONTEXTMENU()) old->deleteLater();
  CONTEXTMENU(menu);
}

void DesignerWindow::forEachField(const std::function<void(Control&)>& fn) {
  forEachControl(OTN, fn);
  forEachControl(ODE, fn);
}

void DesignerWindow::enterMode(Mode mode, MENU* contextMenu) {
  static constexpr int kModeButtons[] = {13121, 13122, 13123, 13124};  // select, text, preview, background
  showMode(kModeButtons[static_cast<int>(mode)]);
  // A control that had the keyboard and is hidden or disabled now would keep it, or leave it to
  // nobody: the canvas takes it back.
  const bool focusHere = canvasHasFocus();
  LEDLAY = mode == Mode::Select || mode == Mode::Background;
  LTEDIT = mode == Mode::Text;
  replaceContextMenu(contextMenu);
  dropSelectionFrame(mode != Mode::Text);
  const auto pictures = [this](bool background) {
    for (int n = 1; n <= OOLEO.size(); ++n) {
      if (!OOLEO[n]) continue;
      if ((specChar(ALAYOUT[20 + n], 72) == 'B') == background)
        showDisabled(*OOLEO[n]);
      else
        OOLEO[n]->HIDE();
    }
  };
  switch (mode) {
    case Mode::Select:
      forEachField(showDisabled);
      pictures(false);
      forEachControl(OEDIT, showDisabled);
      break;
    case Mode::Text:
      forEachField(showEnabled);
      forEachControl(OOLEO, hideControl);
      forEachControl(OEDIT, showEnabled);
      break;
    case Mode::Preview:
      forEachControl(OOLEO, hideControl);
      forEachControl(OEDIT, hideControl);
      forEachField(hideControl);
      break;
    case Mode::Background:
      pictures(true);
      forEachControl(OEDIT, hideControl);
      forEachField(hideControl);
      break;
  }
  if (ISVISIBLE())
    REPAINT();
  else
    SHOW();
  if (focusHere) focusCanvas();
}

void DesignerWindow::EDITFOCUSCHANGE(const platform::gui::FocusEvent& event) {
  OLEDATAWINDOW::EDITFOCUSCHANGE(event);
  if (event.GOTFOCUS() && event.CONTROL() && event.CONTROL()->ISVISIBLE() && !LEDLAY && LTEDIT)
    OSELEDIT = event.CONTROL();
}

void DesignerWindow::EDITCHANGE(const platform::gui::ControlEvent& event) {
  OLEDATAWINDOW::EDITCHANGE(event);
  LCHANGE = true;
}

int DesignerWindow::selectedBlock() const {
  if (!OSELEDIT) return 0;
  for (int n = 1; n <= OEDIT.size(); ++n)
    if (OEDIT[n] && OEDIT[n] == OSELEDIT) return n;
  return 0;
}

void DesignerWindow::changeAlignment(const std::string& letter) {
  const std::string flag = (letter == "L" || letter == "C" || letter == "R") ? letter : "C";
  const int n = selectedBlock();
  if (n == 0) return;
  LCHANGE = true;
  MULTILINE* old = OEDIT[n];
  const std::string text = old->CAPTION();
  ALAYOUT[n] = platform::PadR(specPart(ALAYOUT[n], 1, 71), 71) + flag;
  old->DESTROY();
  MULTILINE* block = loadWorkingBlock(n);
  OEDIT[n] = block;
  if (!block) return;
  block->CAPTION(text);
  block->SHOW();
  if (LTEDIT) block->ENABLE();
  block->SETFOCUS();
  // The focus change makes the rebuilt block the selection in text mode only; the selection must
  // not stay on the destroyed control.
  OSELEDIT = block;
}

void DesignerWindow::selectBlockFont() {
  if (!OSELEDIT) return;
  if (const int n = selectedBlock()) {
    LCHANGE = true;
    const std::string font = platform::PadR(FONTSELECT(specPart(ALAYOUT[n], 1, kFontSpecLength), this), kFontSpecLength);
    OEDIT[n]->FONT(FONTOBJECT(font).screenFont());
    OEDIT[n]->TEXTCOLOR(FontSpec::parse(font).colour());
    ALAYOUT[n] = font + specPart(ALAYOUT[n], 52, 21);
  }
  REPAINT();
}

int DesignerWindow::selectedPicture() const {
  if (!OSELIMAGE) return 0;
  for (int n = 1; n <= 3; ++n)
    if (OOLEO[n] && OOLEO[n] == OSELIMAGE) return n;
  return 0;
}

ICONTROL* DesignerWindow::newPictureControl(const std::string& specText, int slot, CoordForm form, int idBase) {
  constexpr std::uint32_t kPictureStyle = 0x40800020;  // child, border
  const ElementSpec spec(specText);
  if (spec.isEmpty() || slot < 21 || slot > 23) return nullptr;
  const int n = slot - 20;
  const std::string file = spec.fileName();
  const BoundingBox box = spec.controlBox(form, LBSBAR);
  // The slot's previous picture, if any, is released when the new one takes its place.
  PBMAP[n] = (!file.empty() && platform::fileExists(file)) ? platform::DIBCreateFromFile(file) : 0;
  auto* picture = new ICONTROL(this, idBase + slot, box.origin, box.size, kPictureStyle, PBMAP[n].get());
  picture->DISABLE();
  return picture;
}

bool DesignerWindow::deleteSelectedPicture() {
  const int n = selectedPicture();
  if (n == 0) return false;
  const bool background = specChar(ALAYOUT[20 + n], 72) == 'B';
  ALAYOUT[20 + n] = std::string(kShortSpecLength, ' ');
  OOLEO[n]->PBITMAP = 0;
  OOLEO[n]->DESTROY();
  OOLEO[n] = nullptr;
  OSELIMAGE = nullptr;
  OSELEDIT = nullptr;
  LCHANGE = true;
  PBMAP[n].reset();
  return background;
}

void DesignerWindow::dropElementControl(Control* c) {
  if (!c) return;
  if (OSELEDIT == c) OSELEDIT = nullptr;
  if (OSELIMAGE == c) OSELIMAGE = nullptr;
  c->DESTROY();
}

void DesignerWindow::destroyElementControls() {
  for (int n = 1; n <= OEDIT.size(); ++n) dropElementControl(OEDIT[n]), OEDIT[n] = nullptr;
  for (int n = 1; n <= OOLEO.size(); ++n) {
    // The control lets go of its picture before the picture is released.
    if (OOLEO[n]) OOLEO[n]->PBITMAP = 0;
    dropElementControl(OOLEO[n]), OOLEO[n] = nullptr;
    PBMAP[n].reset();
  }
  for (int n = 1; n <= OTN.size(); ++n) dropElementControl(OTN[n]), OTN[n] = nullptr;
  for (int n = 1; n <= ODE.size(); ++n) dropElementControl(ODE[n]), ODE[n] = nullptr;
}

TNCONTROL* DesignerWindow::newNumberControl(const std::string& specText, int slot, CoordForm form) {
  constexpr std::uint32_t kFieldStyle = 0x44800020;  // child, clip siblings, border
  const ElementSpec spec(specText);
  if (spec.isEmpty()) return nullptr;
  const BoundingBox box = spec.controlBox(form, LBSBAR);
  auto* field = new TNCONTROL(this, 5000 + slot, box.origin, box.size, kFieldStyle);
  configurePlaceholder(*field, specText, ALAYOUT[slot]);
  field->LROMAN = specChar(ALAYOUT[slot], 74) == 'R';
  field->TOOLTIP("Ticket number");
  field->DISABLE();
  return field;
}
