#include "platform/gui/control.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QHeaderView>
#include <QVBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMimeData>
#include <algorithm>
#include <limits>

#include "platform/gui/dispatch.h"
#include "platform/gui/menu.h"
#include "platform/gui/widgets_p.h"
#include "platform/gui/window.h"

namespace platform::gui {

namespace {

// One-line edits hold whatever text they are given or the user types or pastes, however long,
// unless told otherwise (LIMITTEXT): Qt's own default would cut every text at 32,767 characters.
constexpr int kNoTextLimit = std::numeric_limits<int>::max();

QWidget* canvasOf(Window* owner) { return owner ? owner->canvas() : nullptr; }

// "&" marks a mnemonic in captions; "&&" is a literal ampersand. A carriage return (with or
// without a line feed) breaks the line.
QString displayText(const std::string& text) {
  QString out;
  const QString in = QString::fromStdString(text);
  for (qsizetype i = 0; i < in.size(); ++i) {
    const QChar c = in[i];
    if (c == u'&') {
      if (i + 1 < in.size() && in[i + 1] == u'&') {
        out += u'&';
        ++i;
      }
      continue;
    }
    if (c == u'\r') {
      out += u'\n';
      if (i + 1 < in.size() && in[i + 1] == u'\n') ++i;
      continue;
    }
    out += c;
  }
  return out;
}

Qt::Alignment qtAlign(TextAlign a) {
  switch (a) {
    case TextAlign::Center: return Qt::AlignHCenter;
    case TextAlign::Right: return Qt::AlignRight;
    default: return Qt::AlignLeft;
  }
}

int compareNoCase(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive);
}

// Reports focus changes of a control's widget to its window.
class FocusWatcher : public QObject {
 public:
  FocusWatcher(QObject* parent, std::function<void(bool)> fn) : QObject(parent), fn_(std::move(fn)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::FocusIn) fn_(true);
    if (e->type() == QEvent::FocusOut) fn_(false);
    return false;
  }

 private:
  std::function<void(bool)> fn_;
};

// A push button that Enter presses while it has the focus, as Space does, whether or not it is the
// dialog's default button (which Enter presses from the dialog's other controls). It is pressed
// once a press of the key: the repeats of a held key press it no more.
class PushButtonWidget : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (isReturnKey(e) && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      if (!e->isAutoRepeat()) click();
      return;
    }
    QPushButton::keyPressEvent(e);
  }
};

class ComboWidget : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> onDrop, onClose;
  void showPopup() override {
    if (onDrop) onDrop();
    QComboBox::showPopup();
  }
  void hidePopup() override {
    QComboBox::hidePopup();
    if (onClose) onClose();
  }
};

class CustomWidget : public QWidget {
 public:
  CustomWidget(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }
  CUSTOMCONTROL* control = nullptr;

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (!control) return;
    QPainter painter(this);
    gdi::PainterSurface surface = canvasSurface(painter, size());
    // A control far larger than the window is painted only where it shows.
    surface.setVisibleArea(e->rect());
    ExposeEvent expose(surface, fromQtRect(e->rect(), height()), height());
    control->EXPOSE(expose);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (control) control->MOUSEBUTTONDOWN(makeMouseEvent(e, height()));
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (control) control->MOUSEBUTTONUP(makeMouseEvent(e, height()));
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (control) control->MOUSEBUTTONDOUBLECLICK(makeMouseEvent(e, height()));
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (control) control->MOUSEMOVE(makeMouseEvent(e, height()));
  }
};

}  // namespace

// --- Control -------------------------------------------------------------------------------------

Control::Control(Window* owner, int id, ControlKind kind, QWidget* widget, Point origin, Dimension size)
    : QObject(owner), owner_(owner), widget_(widget), id_(id), kind_(kind) {
  if (widget_) {
    const int h = widget_->parentWidget() ? widget_->parentWidget()->height() : 0;
    widget_->setGeometry(toQtRect(BoundingBox{origin, size}, h));
    widget_->hide();  // shown by SHOW, as a window system's controls without the visible style
    widget_->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(widget_, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint& p) { showContextMenu(p); });
    widget_->installEventFilter(new FocusWatcher(this, [this](bool got) { notifyFocus(got); }));
  }
  if (owner) owner->addControl(this);
}

void Control::showContextMenu(const QPoint& p) {
  MENU* menu = contextMenu_.data();
  if (!menu || !widget_) return;
  widget_->setFocus(Qt::MouseFocusReason);  // edit commands of the menu act on this control
  QPointer<MENU> guard(menu);
  PREPARECONTEXTMENU(*menu);
  if (!guard || !widget_) return;
  menu->forControl(this);
  Window* target = menu->OWNER() ? menu->OWNER() : owner_.data();
  QWidget* canvas = owner_ ? owner_->canvas() : nullptr;
  if (canvas) {
    Point at = fromQtPoint(widget_->mapTo(canvas, p), canvas->height());
    menu->SHOWASPOPUP(target, &at);
  } else {
    menu->SHOWASPOPUP(target);
  }
}

void Control::OPENCONTEXTMENU() {
  if (widget_) showContextMenu(widget_->rect().center());
}

Control::~Control() {
  if (owner_) owner_->removeControl(this);
  if (widget_) delete widget_.data();
}

Window* Control::OWNER() const { return owner_.data(); }
QWidget* Control::widget() const { return widget_.data(); }
void Control::NAME(std::string_view name) { name_ = upperName(name); }

std::string Control::CAPTION() const {
  if (!widget_) return {};
  return widget_->property("admitronCaption").toString().toStdString();
}

void Control::CAPTION(const std::string& text) {
  if (!widget_) return;
  widget_->setProperty("admitronCaption", QString::fromStdString(text));
  if (auto* l = qobject_cast<QLabel*>(widget_)) l->setText(displayText(text));
  else if (auto* b = qobject_cast<QAbstractButton*>(widget_)) b->setText(QString::fromStdString(text));
  else if (auto* g = qobject_cast<QGroupBox*>(widget_)) g->setTitle(displayText(text));
}

Point Control::ORIGIN() const { return BOUNDINGBOX().origin; }

void Control::ORIGIN(Point origin) {
  if (!widget_) return;
  const int h = widget_->parentWidget() ? widget_->parentWidget()->height() : 0;
  widget_->move(origin.x, h - origin.y - widget_->height());
}

Dimension Control::SIZE() const {
  return widget_ ? Dimension{widget_->width(), widget_->height()} : Dimension{};
}

void Control::SIZE(Dimension size) {
  if (!widget_) return;
  const Point origin = ORIGIN();
  widget_->resize(size.width, size.height);
  ORIGIN(origin);
}

BoundingBox Control::BOUNDINGBOX() const {
  if (!widget_) return {};
  const int h = widget_->parentWidget() ? widget_->parentWidget()->height() : 0;
  return fromQtRect(widget_->geometry(), h);
}

void Control::SHOW() {
  if (widget_) widget_->show();
}
void Control::HIDE() {
  if (widget_) widget_->hide();
}
bool Control::ISVISIBLE() const { return widget_ && !widget_->isHidden(); }
// A disabled control passes the mouse on to its window, as child windows of a window system do.
void Control::ENABLE() {
  if (!widget_) return;
  widget_->setEnabled(true);
  widget_->setAttribute(Qt::WA_TransparentForMouseEvents, kind_ == ControlKind::GroupBox);
}
void Control::DISABLE() {
  if (!widget_) return;
  widget_->setEnabled(false);
  widget_->setAttribute(Qt::WA_TransparentForMouseEvents, mouseThroughWhenDisabled_);
}
bool Control::ISENABLED() const { return widget_ && widget_->isEnabled(); }
void Control::SETFOCUS() {
  if (widget_) widget_->setFocus();
}
bool Control::HASFOCUS() const { return widget_ && widget_->hasFocus(); }

void Control::DESTROY() {
  if (owner_) owner_->removeControl(this);
  if (widget_) {
    widget_->hide();
    widget_->deleteLater();
    widget_ = nullptr;
  }
  deleteLater();
}

void Control::FONT(const QFont& font) {
  if (widget_) widget_->setFont(font);
}
QFont Control::FONT() const { return widget_ ? widget_->font() : QFont(); }

void Control::TEXTCOLOR(const QColor& colour) {
  if (!widget_) return;
  QPalette p = widget_->palette();
  p.setColor(QPalette::WindowText, colour);
  p.setColor(QPalette::Text, colour);
  p.setColor(QPalette::ButtonText, colour);
  widget_->setPalette(p);
}

void Control::TOOLTIP(const std::string& text) {
  if (widget_) widget_->setToolTip(QString::fromStdString(text));
}

void Control::CONTEXTMENU(MENU* menu) { contextMenu_ = menu; }
MENU* Control::CONTEXTMENU() const { return contextMenu_.data(); }

void Control::notifyClick() {
  if (owner_ && !owner_->isDestroyed()) owner_->BUTTONCLICK(ControlEvent{this});
}
void Control::notifyEditChange() {
  if (owner_ && !owner_->isDestroyed()) owner_->EDITCHANGE(ControlEvent{this});
}
void Control::notifyFocus(bool got) {
  if (owner_ && !owner_->isDestroyed()) owner_->EDITFOCUSCHANGE(FocusEvent{this, got});
}
void Control::notifySelect() {
  if (owner_ && !owner_->isDestroyed()) owner_->LISTBOXSELECT(ControlEvent{this});
}

QColor predefinedColour(int n) {
  static const QColor kColours[16] = {
      QColor(0, 0, 0),       QColor(0, 0, 255),     QColor(0, 128, 0),     QColor(0, 128, 128),
      QColor(255, 0, 0),     QColor(128, 0, 128),   QColor(128, 64, 0),    QColor(192, 192, 192),
      QColor(128, 128, 128), QColor(128, 128, 255), QColor(0, 255, 0),     QColor(0, 255, 255),
      QColor(255, 128, 128), QColor(255, 0, 255),   QColor(255, 255, 0),   QColor(255, 255, 255)};
  return (n >= 0 && n < 16) ? kColours[n] : QColor(0, 0, 0);
}

// --- simple controls -----------------------------------------------------------------------------

FIXEDTEXT::FIXEDTEXT(Window* owner, int id, Point origin, Dimension size, TextAlign align, std::uint32_t styles)
    : Control(owner, id, ControlKind::FixedText, new QLabel(canvasOf(owner)), origin, size) {
  auto* l = static_cast<QLabel*>(widget());
  l->setWordWrap(true);
  l->setAlignment(qtAlign(align) | Qt::AlignTop);
  if (styles & style::Border) l->setFrameStyle(QFrame::Box | QFrame::Plain);
}

GROUPBOX::GROUPBOX(Window* owner, int id, Point origin, Dimension size)
    : Control(owner, id, ControlKind::GroupBox, new QGroupBox(canvasOf(owner)), origin, size) {
  widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
}

PUSHBUTTON::PUSHBUTTON(Window* owner, int id, Point origin, Dimension size, bool isDefault)
    : Control(owner, id, isDefault ? ControlKind::DefPushButton : ControlKind::PushButton,
              new PushButtonWidget(canvasOf(owner)), origin, size) {
  auto* b = static_cast<QPushButton*>(widget());
  b->setAutoDefault(false);
  b->setDefault(isDefault);
  QObject::connect(b, &QPushButton::clicked, this, [this] { notifyClick(); });
}

void PUSHBUTTON::CLICK() {
  if (auto* b = qobject_cast<QAbstractButton*>(widget())) b->click();
}

RADIOBUTTON::RADIOBUTTON(Window* owner, int id, Point origin, Dimension size)
    : Control(owner, id, ControlKind::RadioButton, new QRadioButton(canvasOf(owner)), origin, size) {
  QObject::connect(static_cast<QRadioButton*>(widget()), &QRadioButton::clicked, this,
                   [this] { notifyClick(); });
}

bool RADIOBUTTON::PRESSED() const {
  auto* b = qobject_cast<QRadioButton*>(widget());
  return b && b->isChecked();
}

void RADIOBUTTON::PRESSED(bool on) {
  auto* b = qobject_cast<QRadioButton*>(widget());
  if (!b) return;
  if (on) {
    b->setChecked(true);
    return;
  }
  // A window system lets code release every button of a group; Qt's exclusive groups do not.
  QButtonGroup* g = b->group();
  const bool auto_ = b->autoExclusive();
  if (g) g->setExclusive(false);
  b->setAutoExclusive(false);
  b->setChecked(false);
  b->setAutoExclusive(auto_);
  if (g) g->setExclusive(true);
}

void RADIOBUTTON::CLICK() {
  if (auto* b = qobject_cast<QAbstractButton*>(widget())) b->click();
}

CHECKBOX::CHECKBOX(Window* owner, int id, Point origin, Dimension size)
    : Control(owner, id, ControlKind::CheckBox, new QCheckBox(canvasOf(owner)), origin, size) {
  QObject::connect(static_cast<QCheckBox*>(widget()), &QCheckBox::clicked, this, [this] { notifyClick(); });
}

bool CHECKBOX::CHECKED() const {
  auto* b = qobject_cast<QCheckBox*>(widget());
  return b && b->isChecked();
}

void CHECKBOX::CHECKED(bool on) {
  if (auto* b = qobject_cast<QCheckBox*>(widget())) b->setChecked(on);
}

void CHECKBOX::CLICK() {
  if (auto* b = qobject_cast<QAbstractButton*>(widget())) b->click();
}

// --- edits ---------------------------------------------------------------------------------------

SINGLELINEEDIT::SINGLELINEEDIT(Window* owner, int id, Point origin, Dimension size, std::uint32_t styles)
    : Control(owner, id, ControlKind::SingleLineEdit, new QLineEdit(canvasOf(owner)), origin, size) {
  auto* e = static_cast<QLineEdit*>(widget());
  e->setMaxLength(kNoTextLimit);
  QObject::connect(e, &QLineEdit::textChanged, this, [this] { notifyEditChange(); });
  if (styles & style::Number) DIGITSONLY(true);
  if (styles & style::ReadOnly) READONLY(true);
}

std::string SINGLELINEEDIT::CAPTION() const {
  auto* e = qobject_cast<QLineEdit*>(widget());
  return e ? e->text().toStdString() : std::string();
}

void SINGLELINEEDIT::CAPTION(const std::string& text) {
  if (auto* e = qobject_cast<QLineEdit*>(widget())) e->setText(QString::fromStdString(text));
}

bool SINGLELINEEDIT::MODIFIED() const {
  auto* e = qobject_cast<QLineEdit*>(widget());
  return e && e->isModified();
}

void SINGLELINEEDIT::MODIFIED(bool on) {
  if (auto* e = qobject_cast<QLineEdit*>(widget())) e->setModified(on);
}

void SINGLELINEEDIT::LIMITTEXT(int characters) {
  if (auto* e = qobject_cast<QLineEdit*>(widget())) e->setMaxLength(characters > 0 ? characters : kNoTextLimit);
}

void SINGLELINEEDIT::DIGITSONLY(bool on) {
  auto* e = qobject_cast<QLineEdit*>(widget());
  if (!e) return;
  if (on)
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
  else
    e->setValidator(nullptr);
}

void SINGLELINEEDIT::READONLY(bool on) {
  if (auto* e = qobject_cast<QLineEdit*>(widget())) e->setReadOnly(on);
}

void SINGLELINEEDIT::SELECTALL() {
  if (auto* e = qobject_cast<QLineEdit*>(widget())) e->selectAll();
}

void SINGLELINEEDIT::CUT() {
  if (auto* e = qobject_cast<QLineEdit*>(widget())) e->cut();
}
void SINGLELINEEDIT::COPY() {
  if (auto* e = qobject_cast<QLineEdit*>(widget())) e->copy();
}
void SINGLELINEEDIT::PASTE() {
  if (auto* e = qobject_cast<QLineEdit*>(widget())) e->paste();
}
void SINGLELINEEDIT::UNDO() {
  if (auto* e = qobject_cast<QLineEdit*>(widget())) e->undo();
}
void SINGLELINEEDIT::CLEAR() {
  if (auto* e = qobject_cast<QLineEdit*>(widget())) e->del();
}

bool runEditCommand(Control* control, std::string_view name) {
  const std::string key = upperName(name);
  auto run = [&key](auto* edit) {
    if (key == "UNDO") edit->UNDO();
    else if (key == "CUT") edit->CUT();
    else if (key == "COPY") edit->COPY();
    else if (key == "PASTE") edit->PASTE();
    else if (key == "CLEAR") edit->CLEAR();
    else if (key == "SELECTALL") edit->SELECTALL();
    else return false;
    return true;
  };
  if (auto* m = dynamic_cast<MULTILINEEDIT*>(control)) return run(m);
  if (auto* s = dynamic_cast<SINGLELINEEDIT*>(control)) return run(s);
  return false;
}

namespace {
// Texts with a stretch longer than this where no line may break are wrapped anywhere (see CAPTION).
constexpr int kLongestWordWrapped = 4096;

// A text as the edit's document splits it into lines: each line ends at an LF, wherever a CR LF,
// a lone CR, a paragraph separator or a frame mark ended it in the text. (One pass: a text may
// hold millions of lines.)
QString documentLines(const std::string& text) {
  QString t = QString::fromStdString(text);
  QChar* out = t.data();
  const QChar* const end = t.constData() + t.size();
  for (const QChar* in = t.constData(); in != end; ++in) {
    const char16_t c = in->unicode();
    if (c == u'\r' && in + 1 != end && in[1] == u'\n') continue;  // the LF ends the line
    *out++ = (c == u'\r' || c == QChar::ParagraphSeparator || c == 0xFDD0 || c == 0xFDD1) ? QChar(u'\n') : *in;
  }
  t.truncate(out - t.constData());
  return t;
}

// The edit's text as CAPTION gives it, from its document's raw text (or held text, lines ended by
// LF): paragraph and line separators and frame marks end lines; every other character, a no-break
// space too, stays as it is. Lines are separated by CR LF, as the program's texts store them.
std::string captionText(QString lines) {
  for (QChar& c : lines) {
    const char16_t u = c.unicode();
    if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator || u == 0xFDD0 || u == 0xFDD1) c = u'\n';
  }
  const QByteArray utf8 = lines.toUtf8();
  std::string text;
  text.reserve(static_cast<std::size_t>(utf8.size()) + static_cast<std::size_t>(utf8.count('\n')));
  for (const char c : utf8) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

// Whether the text (lines ended by LF) has a stretch longer than kLongestWordWrapped where no
// line may break. A line may break after every LF, so only lines longer than that (with their
// LF) are looked into.
bool hasLongUnbrokenStretch(const QString& text) {
  for (qsizetype from = 0; from < text.size();) {
    qsizetype end = text.indexOf(u'\n', from);
    end = end < 0 ? text.size() : end + 1;
    if (end - from > kLongestWordWrapped) {
      const QString line = text.mid(from, end - from);
      QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, line);
      qsizetype previous = 0;
      for (qsizetype at = breaks.toNextBoundary(); at != -1; at = breaks.toNextBoundary()) {
        if (at - previous > kLongestWordWrapped) return true;
        previous = at;
      }
    }
    from = end;
  }
  return false;
}

// Sets the edit's document to the text (lines ended by LF), every line aligned as the edit's
// current line is.
void setDocumentText(QTextEdit* e, const QString& text) {
  const Qt::Alignment align = e->alignment();
  e->setPlainText(text);
  QTextCursor c(e->document());
  c.select(QTextCursor::Document);
  QTextBlockFormat f;
  f.setAlignment(align);
  c.mergeBlockFormat(f);
  // Text the program sets is no change the user could undo.
  e->document()->clearUndoRedoStacks();
  e->document()->setModified(false);
}
}  // namespace

MULTILINEEDIT::MULTILINEEDIT(Window* owner, int id, Point origin, Dimension size, std::uint32_t styles)
    : Control(owner, id, ControlKind::MultiLineEdit, new QTextEdit(canvasOf(owner)), origin, size),
      scrolls_((styles & style::VScroll) != 0) {
  auto* e = static_cast<QTextEdit*>(widget());
  e->setAcceptRichText(false);
  e->setVerticalScrollBarPolicy(scrolls_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  if (!(styles & style::Border)) e->setFrameStyle(QFrame::NoFrame);
  QObject::connect(e, &QTextEdit::textChanged, this, [this] {
    if (!placing_) notifyEditChange();
  });
  // Held text goes into the document as the edit shows and is drawn, and as the user turns to it.
  e->installEventFilter(this);
  e->viewport()->installEventFilter(this);
  if (styles & style::ReadOnly) READONLY(true);
}

bool MULTILINEEDIT::eventFilter(QObject* watched, QEvent* event) {
  if (holding_) {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Resize:
      case QEvent::FontChange:
        headLength_ = -1;  // the lines it shows change: a new head before it is drawn
        break;
      case QEvent::Paint:
        if (headLength_ < 0) placeHead();
        break;
      case QEvent::FocusIn:
      case QEvent::KeyPress:
      case QEvent::InputMethod:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::DragEnter:
      case QEvent::Drop:
      case QEvent::ContextMenu:
        placeHeldText();
        break;
      default:
        break;
    }
  }
  return Control::eventFilter(watched, event);
}

void MULTILINEEDIT::placeHeldText() const {
  auto* e = qobject_cast<QTextEdit*>(widget());
  if (!holding_ || !e) return;
  holding_ = false;
  headLength_ = -1;
  placing_ = true;
  setDocumentText(e, held_);
  placing_ = false;
  held_ = QString();
}

std::string MULTILINEEDIT::CAPTION() const {
  auto* e = qobject_cast<QTextEdit*>(widget());
  if (!e) return {};
  return captionText(holding_ ? held_ : e->document()->toRawText());
}

void MULTILINEEDIT::CAPTION(const std::string& text) {
  auto* e = qobject_cast<QTextEdit*>(widget());
  if (!e) return;
  QString t = documentLines(text);
  const bool whole = e->hasFocus() || (scrolls_ && e->isVisible());
  if (!whole && !e->document()->isEmpty()) {
    // The text is held (see held_); the document's text goes first, so that nothing is laid out
    // again below.
    placing_ = true;
    setDocumentText(e, QString());
    placing_ = false;
  }
  // A text with a long stretch where no line may break (no blank, or only no-break spaces) is
  // wrapped anywhere: wrapping at word boundaries, the edit looks for a break over the whole
  // stretch again for every line it lays out, which takes minutes for some hundred thousand
  // characters. No line of a box holds such a stretch, so texts of words wrap as they always did.
  e->setWordWrapMode(hasLongUnbrokenStretch(t) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
  if (whole) {
    holding_ = false;
    headLength_ = -1;
    held_ = QString();
    setDocumentText(e, t);
    return;
  }
  held_ = std::move(t);
  holding_ = true;
  headLength_ = -1;
  e->document()->clearUndoRedoStacks();
  e->document()->setModified(false);
  // Text the program sets is a change of the edit's text all the same.
  notifyEditChange();
  if (e->isVisible()) placeHead();
}

bool MULTILINEEDIT::MODIFIED() const {
  auto* e = qobject_cast<QTextEdit*>(widget());
  return e && e->document()->isModified();
}

void MULTILINEEDIT::MODIFIED(bool on) {
  placeHeldText();
  if (auto* e = qobject_cast<QTextEdit*>(widget())) e->document()->setModified(on);
}

void MULTILINEEDIT::ALIGNMENT(TextAlign align) {
  auto* e = qobject_cast<QTextEdit*>(widget());
  if (!e) return;
  // Held text takes the edit's alignment when it goes into the document.
  QTextCursor c(e->document());
  c.select(QTextCursor::Document);
  QTextBlockFormat f;
  f.setAlignment(qtAlign(align));
  c.mergeBlockFormat(f);
  e->setAlignment(qtAlign(align));
}

namespace {
// Lays the document out at the edit's text width and returns its wrapped lines.
std::vector<QString> wrappedLines(QTextEdit* e) {
  QTextDocument* doc = e->document();
  const int width = e->width() - 2 * e->frameWidth();
  if (!e->isVisible() && width > 0) doc->setTextWidth(width);
  doc->size();  // forces the layout
  std::vector<QString> lines;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    QTextLayout* layout = b.layout();
    const QString text = b.text();
    if (!layout || layout->lineCount() == 0) {
      lines.push_back(text);
      continue;
    }
    for (int i = 0; i < layout->lineCount(); ++i) {
      QTextLine line = layout->lineAt(i);
      lines.push_back(text.mid(line.textStart(), line.textLength()));
    }
  }
  return lines;
}
}  // namespace

int MULTILINEEDIT::LINECOUNT() const {
  placeHeldText();
  auto* e = qobject_cast<QTextEdit*>(widget());
  return e ? static_cast<int>(wrappedLines(e).size()) : 0;
}

std::string MULTILINEEDIT::GETLINE(int lineNo) const {
  placeHeldText();
  auto* e = qobject_cast<QTextEdit*>(widget());
  if (!e || lineNo < 1) return {};
  auto lines = wrappedLines(e);
  if (lineNo > static_cast<int>(lines.size())) return {};
  return lines[lineNo - 1].toStdString();
}

namespace {

// The lines of one paragraph as the edit's document wraps it, from its start, until `wanted`
// lines are taken. The paragraph is laid out in windows a few lines long, each window's last two
// lines given up and laid out again with the next one: a line's end depends on the text up to
// the end of the word after it, so the lines kept are those of the whole paragraph, while the
// work stays with the lines taken (a paragraph without a place to break is no longer laid out
// once per line over its whole length). Returns where in the paragraph the last line taken ends
// (its length when every line is taken).
qsizetype paragraphLines(QStringView text, const QFont& font, const QTextOption& option, qreal width, int window,
                         std::size_t wanted, std::vector<std::string>& out) {
  if (text.isEmpty()) {
    out.emplace_back();
    return 0;
  }
  qsizetype start = 0;
  int size = window;
  while (start < text.size() && out.size() < wanted) {
    const bool whole = text.size() - start <= size;
    QTextLayout layout((whole ? text.mid(start) : text.mid(start, size)).toString(), font);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    std::vector<std::pair<int, int>> lines;
    layout.beginLayout();
    // A window never needs more lines than those still wanted and the two it gives up.
    while (lines.size() < wanted - out.size() + 2) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width);
      lines.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    std::size_t keep = lines.size();
    if (!whole) {
      if (lines.size() < 3) {
        size *= 2;  // fewer lines than the window must give: a longer window
        continue;
      }
      keep = lines.size() - 2;
    }
    qsizetype taken = 0;
    for (std::size_t i = 0; i < keep && out.size() < wanted; ++i) {
      out.push_back(layout.text().mid(lines[i].first, lines[i].second).toStdString());
      taken = lines[i].first + lines[i].second;
    }
    start += taken;
    if (whole || taken == 0) break;
  }
  return start;
}

// How the edit's document wraps its lines: its font, its wrap mode, the width it lays its lines
// out in (the edit's text width less the document's margin on both sides), and the length of the
// windows paragraphLines lays a paragraph out in.
struct Wrapping {
  QFont font;
  QTextOption option;
  qreal width = 0;
  int window = 0;
};

Wrapping wrappingOf(const QTextEdit* e) {
  const QTextDocument* doc = e->document();
  Wrapping w{doc->defaultFont(), doc->defaultTextOption()};
  w.width = std::max<qreal>(0, e->width() - 2 * e->frameWidth() - 2 * doc->documentMargin());
  const int perLine = static_cast<int>(w.width / std::max(1, QFontMetrics(w.font).averageCharWidth())) + 1;
  w.window = std::clamp(perLine, 16, 4096) * 8;
  return w;
}

// The first `wanted` lines of a text (lines ended by LF) as the edit's document would wrap it,
// every line aligned as the edit's current line is. Returns where in the text the last of them
// ends (past its LF where its line of the text ends with it).
qsizetype textLines(const QTextEdit* e, QStringView text, std::size_t wanted, std::vector<std::string>& out) {
  Wrapping w = wrappingOf(e);
  w.option.setAlignment(e->alignment());
  qsizetype from = 0;
  while (out.size() < wanted) {
    const qsizetype end = text.indexOf(u'\n', from);
    const QStringView line = end < 0 ? text.mid(from) : text.mid(from, end - from);
    const qsizetype reached = paragraphLines(line, w.font, w.option, w.width, w.window, wanted, out);
    if (end < 0 || reached < line.size()) return from + reached;
    from = end + 1;
  }
  return from;
}

}  // namespace

void MULTILINEEDIT::placeHead() const {
  auto* e = qobject_cast<QTextEdit*>(widget());
  if (!holding_ || !e) return;
  if (scrolls_ || e->hasFocus()) {
    placeHeldText();
    return;
  }
  // The lines the edit's view holds, and a few more as this edit wraps them; then, as the
  // document lays the head out, at least two lines below the view (a head's last lines may wrap
  // otherwise than the whole text's): the head grows until they are there.
  const int lineHeight = std::max(1, QFontMetrics(e->document()->defaultFont()).height());
  const int view = std::max(0, e->height() - 2 * e->frameWidth());
  std::vector<std::string> lines;
  qsizetype head = textLines(e, held_, static_cast<std::size_t>(view / lineHeight + 4), lines);
  for (;;) {
    if (head >= held_.size()) {
      placeHeldText();
      return;
    }
    headLength_ = head;
    placing_ = true;
    setDocumentText(e, held_.left(head));
    placing_ = false;
    const QTextDocument* doc = e->document();
    if (doc->size().height() - 2 * doc->documentMargin() >= view + 2 * lineHeight) return;
    head = std::max<qsizetype>(2 * head, head + 1024);
  }
}

std::vector<std::string> MULTILINEEDIT::LINES(int maxLines) const {
  std::vector<std::string> out;
  auto* e = qobject_cast<QTextEdit*>(widget());
  if (!e || maxLines <= 0) return out;
  const auto wanted = static_cast<std::size_t>(maxLines);
  if (holding_) {
    textLines(e, held_, wanted, out);
    return out;
  }
  const Wrapping w = wrappingOf(e);
  QTextDocument* doc = e->document();
  for (QTextBlock b = doc->begin(); b.isValid() && out.size() < wanted; b = b.next()) {
    QTextOption option = w.option;
    option.setAlignment(b.blockFormat().alignment());
    paragraphLines(b.text(), w.font, option, w.width, w.window, wanted, out);
  }
  return out;
}

int MULTILINEEDIT::FIRSTVISIBLELINE() const {
  placeHeldText();
  auto* e = qobject_cast<QTextEdit*>(widget());
  if (!e) return 1;
  wrappedLines(e);  // lays the document out
  const int top = e->verticalScrollBar()->value();
  int above = 0;
  for (QTextBlock b = e->document()->begin(); b.isValid(); b = b.next()) {
    QTextLayout* layout = b.layout();
    const double blockTop = e->document()->documentLayout()->blockBoundingRect(b).top();
    if (!layout || layout->lineCount() == 0) {
      above += blockTop < top ? 1 : 0;
      continue;
    }
    for (int i = 0; i < layout->lineCount(); ++i)
      if (blockTop + layout->lineAt(i).y() + layout->lineAt(i).height() <= top) ++above;
  }
  return above + 1;
}

void MULTILINEEDIT::SCROLLTOTOP() {
  if (auto* e = qobject_cast<QTextEdit*>(widget())) e->verticalScrollBar()->setValue(0);
}

void MULTILINEEDIT::SELECTALL() {
  placeHeldText();
  if (auto* e = qobject_cast<QTextEdit*>(widget())) e->selectAll();
}
void MULTILINEEDIT::CUT() {
  placeHeldText();
  if (auto* e = qobject_cast<QTextEdit*>(widget())) e->cut();
}
void MULTILINEEDIT::COPY() {
  placeHeldText();
  if (auto* e = qobject_cast<QTextEdit*>(widget())) e->copy();
}
void MULTILINEEDIT::PASTE() {
  placeHeldText();
  if (auto* e = qobject_cast<QTextEdit*>(widget())) e->paste();
}
void MULTILINEEDIT::UNDO() {
  placeHeldText();
  if (auto* e = qobject_cast<QTextEdit*>(widget())) e->undo();
}
void MULTILINEEDIT::CLEAR() {
  placeHeldText();
  if (auto* e = qobject_cast<QTextEdit*>(widget())) e->textCursor().removeSelectedText();
}
void MULTILINEEDIT::READONLY(bool on) {
  if (auto* e = qobject_cast<QTextEdit*>(widget())) e->setReadOnly(on);
}

// --- list and combo boxes ----------------------------------------------------------------------

ListControl::ListControl(Window* owner, int id, ControlKind kind, QWidget* widget, Point origin,
                         Dimension size, bool sorted)
    : Control(owner, id, kind, widget, origin, size), sorted_(sorted) {}

int ListControl::ADDITEM(const std::string& text, const std::string& value) {
  int row = rowCount();
  if (sorted_) {
    row = 0;
    while (row < rowCount() && compareNoCase(rowText(row), text) <= 0) ++row;
  }
  insertRow(row, text, value.empty() ? text : value);
  return row + 1;
}

void ListControl::DELETEITEM(int itemNo) {
  if (itemNo >= 1 && itemNo <= rowCount()) removeRow(itemNo - 1);
}

void ListControl::CLEAR() { clearRows(); }
int ListControl::ITEMCOUNT() const { return rowCount(); }

std::string ListControl::GETITEM(int itemNo) const {
  return (itemNo >= 1 && itemNo <= rowCount()) ? rowText(itemNo - 1) : std::string();
}

std::string ListControl::GETITEMVALUE(int itemNo) const {
  return (itemNo >= 1 && itemNo <= rowCount()) ? rowValue(itemNo - 1) : std::string();
}

int ListControl::CURRENTITEMNO() const { return currentRow() + 1; }

void ListControl::CURRENTITEMNO(int itemNo) {
  setCurrentRow((itemNo >= 1 && itemNo <= rowCount()) ? itemNo - 1 : -1);
}

std::string ListControl::CURRENTITEM() const { return GETITEM(CURRENTITEMNO()); }
std::string ListControl::VALUE() const { return GETITEMVALUE(CURRENTITEMNO()); }

int ListControl::FINDITEM(const std::string& text, bool exact, int startNo) const {
  const QString key = QString::fromStdString(text);
  const int n = rowCount();
  for (int i = std::max(0, startNo); i < n; ++i) {
    const QString item = QString::fromStdString(rowText(i));
    if (exact ? item.compare(key, Qt::CaseInsensitive) == 0 : item.startsWith(key, Qt::CaseInsensitive))
      return i + 1;
  }
  return 0;
}

LISTBOX::LISTBOX(Window* owner, int id, Point origin, Dimension size, std::uint32_t styles)
    : ListControl(owner, id, ControlKind::ListBox, new QListWidget(canvasOf(owner)), origin, size,
                  styles & style::Sorted) {
  auto* l = static_cast<QListWidget*>(widget());
  l->setSelectionMode((styles & style::MultiSelect) ? QAbstractItemView::ExtendedSelection
                                                    : QAbstractItemView::SingleSelection);
  QObject::connect(l, &QListWidget::itemSelectionChanged, this, [this] { notifySelect(); });
  QObject::connect(l, &QListWidget::itemDoubleClicked, this, [this] {
    if (OWNER() && !OWNER()->isDestroyed()) OWNER()->LISTBOXCLICK(ControlEvent{this});
  });
}

std::vector<int> LISTBOX::SELECTEDITEMS() const {
  std::vector<int> out;
  auto* l = qobject_cast<QListWidget*>(widget());
  if (!l) return out;
  for (int i = 0; i < l->count(); ++i)
    if (l->item(i)->isSelected()) out.push_back(i + 1);
  return out;
}

int LISTBOX::rowCount() const {
  auto* l = qobject_cast<QListWidget*>(widget());
  return l ? l->count() : 0;
}
std::string LISTBOX::rowText(int row) const {
  return static_cast<QListWidget*>(widget())->item(row)->text().toStdString();
}
std::string LISTBOX::rowValue(int row) const {
  return static_cast<QListWidget*>(widget())->item(row)->data(Qt::UserRole).toString().toStdString();
}
void LISTBOX::insertRow(int row, const std::string& text, const std::string& value) {
  auto* l = qobject_cast<QListWidget*>(widget());
  if (!l) return;
  QSignalBlocker block(l);
  auto* item = new QListWidgetItem(QString::fromStdString(text));
  item->setData(Qt::UserRole, QString::fromStdString(value));
  l->insertItem(row, item);
}
void LISTBOX::removeRow(int row) {
  auto* l = qobject_cast<QListWidget*>(widget());
  if (!l) return;
  QSignalBlocker block(l);
  delete l->takeItem(row);
}
void LISTBOX::clearRows() {
  auto* l = qobject_cast<QListWidget*>(widget());
  if (!l) return;
  QSignalBlocker block(l);
  l->clear();
}
int LISTBOX::currentRow() const {
  auto* l = qobject_cast<QListWidget*>(widget());
  if (!l) return -1;
  auto sel = l->selectedItems();
  if (sel.isEmpty()) return -1;
  return l->row(l->currentItem() && l->currentItem()->isSelected() ? l->currentItem() : sel.front());
}
void LISTBOX::setCurrentRow(int row) {
  auto* l = qobject_cast<QListWidget*>(widget());
  if (!l) return;
  QSignalBlocker block(l);
  if (row < 0) {
    l->clearSelection();
    l->setCurrentRow(-1);
  } else {
    l->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  }
}

COMBOBOX::COMBOBOX(Window* owner, int id, Point origin, Dimension size, std::uint32_t styles)
    : ListControl(owner, id, ControlKind::ComboBox, new ComboWidget(canvasOf(owner)), origin, size,
                  styles & style::Sorted) {
  auto* c = static_cast<ComboWidget*>(widget());
  c->setEditable(!(styles & style::DropDownList));
  if (c->lineEdit()) c->lineEdit()->setMaxLength(kNoTextLimit);
  c->setInsertPolicy(QComboBox::NoInsert);
  // The given height includes the drop-down list; the box itself is one line high, its top edge
  // staying in place.
  if (c->height() > c->sizeHint().height()) c->resize(c->width(), c->sizeHint().height());
  c->setCurrentIndex(-1);
  QObject::connect(c, &QComboBox::activated, this, [this] { notifySelect(); });
  if (c->isEditable())
    QObject::connect(c, &QComboBox::editTextChanged, this, [this] { notifyEditChange(); });
  c->onDrop = [this] {
    if (OWNER() && !OWNER()->isDestroyed()) OWNER()->COMBOBOXDROPDOWN(ControlEvent{this});
  };
  c->onClose = [this] {
    if (OWNER() && !OWNER()->isDestroyed()) OWNER()->COMBOBOXCLOSEUP(ControlEvent{this});
  };
}

std::string COMBOBOX::CAPTION() const {
  auto* c = qobject_cast<QComboBox*>(widget());
  return c ? c->currentText().toStdString() : std::string();
}

void COMBOBOX::CAPTION(const std::string& text) {
  auto* c = qobject_cast<QComboBox*>(widget());
  if (!c) return;
  if (c->isEditable())
    c->setEditText(QString::fromStdString(text));
  else
    setCurrentRow(c->findText(QString::fromStdString(text), Qt::MatchFixedString));
}

int COMBOBOX::rowCount() const {
  auto* c = qobject_cast<QComboBox*>(widget());
  return c ? c->count() : 0;
}
std::string COMBOBOX::rowText(int row) const {
  return static_cast<QComboBox*>(widget())->itemText(row).toStdString();
}
std::string COMBOBOX::rowValue(int row) const {
  return static_cast<QComboBox*>(widget())->itemData(row).toString().toStdString();
}
void COMBOBOX::insertRow(int row, const std::string& text, const std::string& value) {
  auto* c = qobject_cast<QComboBox*>(widget());
  if (!c) return;
  QSignalBlocker block(c);
  const int current = c->currentIndex();
  const QString edit = c->currentText();
  c->insertItem(row, QString::fromStdString(text), QString::fromStdString(value));
  // Inserting does not choose an item.
  c->setCurrentIndex(current >= row && current >= 0 ? current + 1 : current);
  if (c->isEditable()) c->setEditText(edit);
}
void COMBOBOX::removeRow(int row) {
  auto* c = qobject_cast<QComboBox*>(widget());
  if (!c) return;
  QSignalBlocker block(c);
  c->removeItem(row);
}
void COMBOBOX::clearRows() {
  auto* c = qobject_cast<QComboBox*>(widget());
  if (!c) return;
  QSignalBlocker block(c);
  c->clear();
}
int COMBOBOX::currentRow() const {
  auto* c = qobject_cast<QComboBox*>(widget());
  return c ? c->currentIndex() : -1;
}
void COMBOBOX::setCurrentRow(int row) {
  auto* c = qobject_cast<QComboBox*>(widget());
  if (!c) return;
  QSignalBlocker block(c);
  c->setCurrentIndex(row);
}

// --- list view -------------------------------------------------------------------------------

LISTVIEW::LISTVIEW(Window* owner, int id, Point origin, Dimension size, std::uint32_t styles)
    : Control(owner, id, ControlKind::ListView, new QTreeWidget(canvasOf(owner)), origin, size) {
  auto* t = static_cast<QTreeWidget*>(widget());
  t->setRootIsDecorated(false);
  t->setItemsExpandable(false);
  t->setUniformRowHeights(true);
  t->setColumnCount(0);
  t->header()->setSectionsMovable(false);
  t->header()->setStretchLastSection(false);
  t->setSelectionBehavior(QAbstractItemView::SelectItems);
  MULTISELECT(styles & style::MultiSelect);
  QObject::connect(t, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (OWNER() && !OWNER()->isDestroyed()) OWNER()->LISTVIEWSELECT(ControlEvent{this});
  });
}

int LISTVIEW::columnIndex(std::string_view name) const {
  const std::string key = upperName(name);
  for (std::size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == key) return static_cast<int>(i);
  return -1;
}

void LISTVIEW::ADDCOLUMN(std::string_view name, int widthChars, std::string_view caption) {
  auto* t = qobject_cast<QTreeWidget*>(widget());
  if (!t) return;
  names_.push_back(upperName(name));
  const int column = static_cast<int>(names_.size()) - 1;
  t->setColumnCount(column + 1);
  auto* header = t->headerItem();
  header->setText(column, QString::fromStdString(std::string(caption.empty() ? name : caption)));
  const int average = std::max(1, t->fontMetrics().averageCharWidth());
  t->setColumnWidth(column, widthChars * average);
  fitHeader(column);
}

void LISTVIEW::COLUMNCAPTION(std::string_view name, std::string_view caption) {
  auto* t = qobject_cast<QTreeWidget*>(widget());
  const int column = columnIndex(name);
  if (!t || column < 0) return;
  t->headerItem()->setText(column, QString::fromStdString(std::string(caption)));
  fitHeader(column);
}

void LISTVIEW::fitHeader(int column) {
  auto* t = qobject_cast<QTreeWidget*>(widget());
  if (!t) return;
  // A width in characters is counted in average characters; capitals are wider, so a header
  // such as "FIRSTROW" in eight of them would show cut.
  const int needed = t->header()->sectionSizeHint(column);
  if (needed > t->columnWidth(column)) t->setColumnWidth(column, needed);
}

int LISTVIEW::COLUMNCOUNT() const { return static_cast<int>(names_.size()); }

std::vector<std::string> LISTVIEW::columnNames() const {
  std::vector<std::string> out;
  auto* t = qobject_cast<QTreeWidget*>(widget());
  if (!t) return out;
  for (int visual = 0; visual < COLUMNCOUNT(); ++visual) out.push_back(names_[t->header()->logicalIndex(visual)]);
  return out;
}

int LISTVIEW::ADDITEM(const std::vector<std::pair<std::string, std::string>>& cells) {
  auto* t = qobject_cast<QTreeWidget*>(widget());
  if (!t) return 0;
  auto* item = new QTreeWidgetItem;
  for (const auto& [name, text] : cells)
    if (int column = columnIndex(name); column >= 0) item->setText(column, QString::fromStdString(text));
  QSignalBlocker block(t);
  t->addTopLevelItem(item);
  return t->topLevelItemCount();
}

int LISTVIEW::ITEMCOUNT() const {
  auto* t = qobject_cast<QTreeWidget*>(widget());
  return t ? t->topLevelItemCount() : 0;
}

std::string LISTVIEW::GETITEMTEXT(int itemNo, std::string_view column) const {
  auto* t = qobject_cast<QTreeWidget*>(widget());
  const int c = columnIndex(column);
  if (!t || c < 0 || itemNo < 1 || itemNo > t->topLevelItemCount()) return {};
  return t->topLevelItem(itemNo - 1)->text(c).toStdString();
}

void LISTVIEW::DELETEITEM(int itemNo) {
  auto* t = qobject_cast<QTreeWidget*>(widget());
  if (t && itemNo >= 1 && itemNo <= t->topLevelItemCount()) delete t->takeTopLevelItem(itemNo - 1);
}

void LISTVIEW::DELETEALL() {
  if (auto* t = qobject_cast<QTreeWidget*>(widget())) t->clear();
}

std::vector<int> LISTVIEW::SELECTEDITEMS() const {
  std::vector<int> out;
  auto* t = qobject_cast<QTreeWidget*>(widget());
  if (!t) return out;
  for (int i = 0; i < t->topLevelItemCount(); ++i)
    if (t->topLevelItem(i)->isSelected()) out.push_back(i + 1);
  return out;
}

bool LISTVIEW::ISSELECTED(int itemNo) const {
  auto* t = qobject_cast<QTreeWidget*>(widget());
  return t && itemNo >= 1 && itemNo <= t->topLevelItemCount() && t->topLevelItem(itemNo - 1)->isSelected();
}

void LISTVIEW::SELECTITEM(int itemNo, bool on) {
  auto* t = qobject_cast<QTreeWidget*>(widget());
  if (t && itemNo >= 1 && itemNo <= t->topLevelItemCount()) t->topLevelItem(itemNo - 1)->setSelected(on);
}

void LISTVIEW::MULTISELECT(bool on) {
  if (auto* t = qobject_cast<QTreeWidget*>(widget()))
    t->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void LISTVIEW::FULLROWSELECT(bool on) {
  if (auto* t = qobject_cast<QTreeWidget*>(widget()))
    t->setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void LISTVIEW::HEADERDRAGDROP(bool on) {
  if (auto* t = qobject_cast<QTreeWidget*>(widget())) t->header()->setSectionsMovable(on);
}

// --- pictures, up-down, custom -----------------------------------------------------------------

FIXEDBITMAP::FIXEDBITMAP(Window* owner, int id, Point origin, Dimension size)
    : Control(owner, id, ControlKind::Bitmap, new QLabel(canvasOf(owner)), origin, size) {
  static_cast<QLabel*>(widget())->setScaledContents(true);
}

void FIXEDBITMAP::IMAGE(const QImage& image) {
  if (auto* l = qobject_cast<QLabel*>(widget())) l->setPixmap(QPixmap::fromImage(image));
}

FIXEDICON::FIXEDICON(Window* owner, int id, Point origin, Dimension size)
    : Control(owner, id, ControlKind::Icon, new QLabel(canvasOf(owner)), origin, size) {
  static_cast<QLabel*>(widget())->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void FIXEDICON::IMAGE(const QImage& image) {
  auto* l = qobject_cast<QLabel*>(widget());
  if (!l) return;
  l->setPixmap(QPixmap::fromImage(image));
  // An icon control takes the size of its icon, its top left corner staying where it is.
  if (!image.isNull()) l->resize(image.size());
}

UPDOWN::UPDOWN(Window* owner, int id, Point origin, Dimension size, bool horizontal)
    : Control(owner, id, ControlKind::UpDown, new QWidget(canvasOf(owner)), origin, size), horizontal_(horizontal) {
  QBoxLayout* box = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(widget()))
                               : static_cast<QBoxLayout*>(new QVBoxLayout(widget()));
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  auto* up = new QToolButton(widget());
  auto* down = new QToolButton(widget());
  up->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
  down->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
  up->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  down->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Left (lower) before right, top (higher) above bottom.
  box->addWidget(horizontal ? down : up);
  box->addWidget(horizontal ? up : down);
  QObject::connect(up, &QToolButton::clicked, this, [this] { SPINUP(); });
  QObject::connect(down, &QToolButton::clicked, this, [this] { SPINDOWN(); });
}

void UPDOWN::RANGE(int low, int high) {
  low_ = std::min(low, high);
  high_ = std::max(low, high);
  VALUE(value_);
}

int UPDOWN::VALUE() const { return value_; }

void UPDOWN::VALUE(int value) {
  value_ = std::clamp(value, low_, high_);
  if (buddy_) buddy_->CAPTION(std::to_string(value_));
}

void UPDOWN::BUDDY(SINGLELINEEDIT* edit) {
  buddy_ = edit;
  VALUE(value_);
}

void UPDOWN::SPINUP() {
  if (buddy_) value_ = std::clamp(std::atoi(buddy_->CAPTION().c_str()), low_, high_);
  VALUE(value_ + 1);
  spun();
}

void UPDOWN::SPINDOWN() {
  if (buddy_) value_ = std::clamp(std::atoi(buddy_->CAPTION().c_str()), low_, high_);
  VALUE(value_ - 1);
  spun();
}

void UPDOWN::spun() {
  Window* owner = OWNER();
  if (!owner || owner->isDestroyed()) return;
  if (horizontal_)
    owner->HORIZONTALSPIN(ControlEvent{this});
  else
    owner->VERTICALSPIN(ControlEvent{this});
}

CUSTOMCONTROL::CUSTOMCONTROL(Window* owner, int id, Point origin, Dimension size, std::uint32_t styles)
    : Control(owner, id, ControlKind::Custom, new CustomWidget(canvasOf(owner)), origin, size),
      styles_(styles) {
  static_cast<CustomWidget*>(widget())->control = this;
}

void Control::MOUSETHROUGHWHENDISABLED(bool on) {
  mouseThroughWhenDisabled_ = on;
  if (widget_ && !widget_->isEnabled()) widget_->setAttribute(Qt::WA_TransparentForMouseEvents, on);
}

void CUSTOMCONTROL::REPAINT() {
  if (widget()) widget()->update();
}

}  // namespace platform::gui

namespace platform::gui {

std::string SINGLELINEEDIT::SELECTEDTEXT() const {
  auto* e = qobject_cast<QLineEdit*>(widget());
  return e ? e->selectedText().toStdString() : std::string();
}

bool SINGLELINEEDIT::CANUNDO() const {
  auto* e = qobject_cast<QLineEdit*>(widget());
  return e && e->isUndoAvailable();
}

std::string MULTILINEEDIT::SELECTEDTEXT() const {
  auto* e = qobject_cast<QTextEdit*>(widget());
  if (!e) return {};
  // Qt marks line breaks in a selection with the paragraph separator; the program's texts
  // separate lines by CR LF, as CAPTION gives them.
  QString text = e->textCursor().selectedText();
  text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  return text.toStdString();
}

bool MULTILINEEDIT::CANUNDO() const {
  auto* e = qobject_cast<QTextEdit*>(widget());
  return e && e->document()->isUndoAvailable();
}

bool CLIPBOARD::ISTEXTAVAILABLE() const {
  const QMimeData* data = QGuiApplication::clipboard() ? QGuiApplication::clipboard()->mimeData() : nullptr;
  return data != nullptr && data->hasText() && !data->text().isEmpty();
}

}  // namespace platform::gui
