/*
 * Builds dialog windows from a DialogTemplate. The constructor creates a frame and canvas, places
 * the frame against its owner, and buildTemplateControls then makes one control per template entry
 * at its box converted to y-up. A modal SHOW sets running_, clears ended_ and result_, and blocks
 * in the host's exec, or in the test driver, until ENDDIALOG, the close box or onDestroy calls
 * done; result_ carries the value back. Modeless dialogs just show and delete themselves after
 * DESTROY. The bitmap and icon resolvers are process-wide function objects that are consulted
 * while image controls are built.
 */
#include "platform/gui/dialog_window.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QImage>
#include <QRadioButton>

#include "platform/gui/test_seam.h"
#include "platform/gui/widgets_p.h"

namespace platform::gui {
namespace {

// Function-local statics are built on first use, so registering a resolver works whatever the
// order of static initialisation.
ImageResolver& bitmapResolver() {
  static ImageResolver r;
  return r;
}
ImageResolver& iconResolver() {
  static ImageResolver r;
  return r;
}

// Only frames that get a DialogHost come here; the Child frame takes the canvas-only path in the
// constructor.
Qt::WindowFlags frameFlags(DialogFrame frame) {
  switch (frame) {
    case DialogFrame::Resizable:
      return Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
             Qt::WindowCloseButtonHint;
    case DialogFrame::PopupNoCaption:
      return Qt::Dialog | Qt::FramelessWindowHint;
    default:
      return Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  }
}

}  // namespace

void setBitmapResolver(ImageResolver resolver) { bitmapResolver() = std::move(resolver); }
void setIconResolver(ImageResolver resolver) { iconResolver() = std::move(resolver); }
// An unset resolver gives a null QImage rather than calling an empty std::function.
QImage resolveBitmap(std::string_view name) { return bitmapResolver() ? bitmapResolver()(name) : QImage(); }
QImage resolveIcon(std::string_view name) { return iconResolver() ? iconResolver()(name) : QImage(); }

// A Child-frame template is never modal, even when modal is asked for, because it has no QDialog
// to run exec on.
DIALOGWINDOW::DIALOGWINDOW(Window* owner, const DialogTemplate& resource, bool modal)
    : Window(owner),
      resource_(resource),
      units_(dialogBaseUnits(resource.fontFace, resource.fontPoints)),
      modal_(modal && resource.frame != DialogFrame::Child) {
  // Modeless dialogs belong to the layer once shown: they delete themselves after DESTROY.
  setDeleteOnDestroy(!modal_);
  const int width = units_.toPixelsX(resource.cx);
  const int height = units_.toPixelsY(resource.cy);
  const QFont font = dialogFont(resource.fontFace, resource.fontPoints);
  QWidget* ownerWidget = owner ? owner->widget() : nullptr;

  if (resource.frame == DialogFrame::Child) {
    // A Child-frame dialog is a bare canvas on the owner's canvas, like a subform.
    auto* canvas = new CanvasWidget(this, owner ? owner->canvas() : nullptr);
    canvas->setFont(font);
    canvas->resize(width, height);
    canvas->hide();
    setWidgets(canvas, canvas);
  } else {
    // The host is parented to the owner's top-level window, not to the owner's widget itself.
    auto* frame = new DialogHost(this, ownerWidget ? ownerWidget->window() : nullptr,
                                  frameFlags(resource.frame));
    auto* canvas = new CanvasWidget(this, frame);
    frame->canvas = canvas;
    frame->setFont(font);
    frame->setModal(modal_);
    frame->resize(width, height);
    // The canvas fills the frame from its top-left corner at the template size.
    canvas->setGeometry(0, 0, width, height);
    if (resource.frame != DialogFrame::Resizable) frame->setFixedSize(width, height);
    frame->setWindowTitle(QString::fromStdString(std::string(resource.caption)));
    // Place it: at its resource position from the owner's top left, or centred on the owner
    // (on the screen when nothing is shown to stand on); in either case on the screen.
    QWidget* anchor = anchorWindow(owner);
    const QSize size(width, height);
    if (resource.centered || !anchor) {
      frame->move(centreOn(anchor, size));
    } else {
      // The owner's own origin is used only when it is visible and lies inside the anchor window;
      // otherwise the anchor's top-left is used. The template's x and y offsets in pixels are
      // added, and keepOnScreen then keeps the frame on the screen.
      const bool ownerShown = ownerWidget && ownerWidget->isVisible() && ownerWidget->window() == anchor;
      const QPoint topLeft = ownerShown ? ownerWidget->mapToGlobal(QPoint(0, 0)) : anchor->geometry().topLeft();
      frame->move(keepOnScreen(topLeft + QPoint(units_.toPixelsX(resource.x), units_.toPixelsY(resource.y)), size, anchor));
    }
    setWidgets(frame, canvas);
  }
  buildControls();
}

DIALOGWINDOW::~DIALOGWINDOW() = default;

BoundingBox DIALOGWINDOW::dialogUnitsToBox(int x, int y, int cx, int cy) const {
  const int px = units_.toPixelsX(x);
  const int py = units_.toPixelsY(y);
  const int w = units_.toPixelsX(cx);
  const int h = units_.toPixelsY(cy);
  // The flip uses the template height in pixels as the canvas height, the same one
  // buildTemplateControls uses, so dialog boxes and control boxes agree.
  return fromQtRect(QRect(px, py, w, h), units_.toPixelsY(resource_.cy));
}

void DIALOGWINDOW::buildControls() { buildTemplateControls(this, resource_, units_); }

void buildTemplateControls(Window* window, const DialogTemplate& resource, const DialogBaseUnits& units) {
  QButtonGroup* radioGroup = nullptr;
  const int canvasHeight = units.toPixelsY(resource.cy);
  auto* self = window;
  for (const ControlTemplate& t : resource.controls) {
    const BoundingBox box = fromQtRect(QRect(units.toPixelsX(t.x), units.toPixelsY(t.y), units.toPixelsX(t.cx),
                                             units.toPixelsY(t.cy)),
                                       canvasHeight);
    Control* c = nullptr;
    // A group box or a Group-style control closes the current radio group, so radio, radio, group
    // box, radio makes the groups {1, 2} and {3}.
    if (t.kind == ControlKind::GroupBox || (t.styles & style::Group)) radioGroup = nullptr;
    switch (t.kind) {
      case ControlKind::FixedText: c = new FIXEDTEXT(self, t.id, box.origin, box.size, t.align, t.styles); break;
      case ControlKind::Frame: c = new FIXEDTEXT(self, t.id, box.origin, box.size, t.align, t.styles | style::Border); break;
      case ControlKind::GroupBox: c = new GROUPBOX(self, t.id, box.origin, box.size); break;
      case ControlKind::PushButton: c = new PUSHBUTTON(self, t.id, box.origin, box.size, false); break;
      case ControlKind::DefPushButton: c = new PUSHBUTTON(self, t.id, box.origin, box.size, true); break;
      case ControlKind::RadioButton: {
        auto* r = new RADIOBUTTON(self, t.id, box.origin, box.size);
        auto* b = qobject_cast<QRadioButton*>(r->widget());
        // The group is parented to the radio's parent widget, so it is deleted along with the
        // canvas.
        if (!radioGroup) radioGroup = new QButtonGroup(r->widget()->parentWidget());
        // Exclusivity is left to the group (exclusive by default); with auto-exclusive on, every
        // radio button sharing the canvas would exclude the others across groups.
        b->setAutoExclusive(false);
        radioGroup->addButton(b);
        c = r;
        break;
      }
      case ControlKind::CheckBox: c = new CHECKBOX(self, t.id, box.origin, box.size); break;
      case ControlKind::SingleLineEdit: c = new SINGLELINEEDIT(self, t.id, box.origin, box.size, t.styles); break;
      case ControlKind::MultiLineEdit:
      case ControlKind::RichEdit:
        c = new MULTILINEEDIT(self, t.id, box.origin, box.size, t.styles | style::Border);
        break;
      case ControlKind::ListBox: c = new LISTBOX(self, t.id, box.origin, box.size, t.styles); break;
      case ControlKind::ComboBox: c = new COMBOBOX(self, t.id, box.origin, box.size, t.styles); break;
      case ControlKind::Bitmap: {
        auto* b = new FIXEDBITMAP(self, t.id, box.origin, box.size);
        b->IMAGE(resolveBitmap(t.text));
        c = b;
        break;
      }
      case ControlKind::Icon: {
        auto* i = new FIXEDICON(self, t.id, box.origin, box.size);
        i->IMAGE(resolveIcon(t.text));
        c = i;
        break;
      }
      case ControlKind::UpDown: {
        // The form names a horizontal one after its kind, or its template says so.
        const bool horizontal = (t.styles & style::Horizontal) != 0 || t.name.starts_with("HORIZONTALSPINNER");
        c = new UPDOWN(self, t.id, box.origin, box.size, horizontal);
        break;
      }
      case ControlKind::ListView: c = new LISTVIEW(self, t.id, box.origin, box.size, t.styles); break;
      // Skips the naming, caption and show steps below, leaving the place empty.
      case ControlKind::Custom:
        // The window class creates its own control on this place.
        continue;
    }
    // A kind the switch does not cover leaves c null and creates nothing.
    if (!c) continue;
    c->NAME(t.name);
    // For Bitmap and Icon the template text is the resource name already used for the image, not a
    // caption.
    if (t.kind != ControlKind::Bitmap && t.kind != ControlKind::Icon) c->CAPTION(std::string(t.text));
    if (t.styles & style::Disabled) c->DISABLE();
    if (!(t.styles & style::Hidden)) c->SHOW();
  }
}

int DIALOGWINDOW::SHOW(int showState) {
  if (isDestroyed()) return 0;
  if (!modal_) {
    Window::SHOW(showState);
    return 0;
  }
  ended_ = false;
  result_ = 0;
  running_ = true;
  // The guard clears running_ on every return path, including the test driver's.
  struct Running {
    bool& flag;
    ~Running() { flag = false; }
  } running{running_};
  // When the test script drives the dialog, its ENDDIALOG calls set result_.
  if (test::takeDialogDriver(*this)) return result_;
  auto* frame = dynamic_cast<DialogHost*>(widget());
  if (!frame) return 0;
  // If the dialog is deleted during exec, the result is 0 and no member is read.
  QPointer<DIALOGWINDOW> self(this);
  frame->exec();
  return self ? result_ : 0;
}

void DIALOGWINDOW::ENDDIALOG(int result) {
  if (isDestroyed()) return;
  result_ = result;
  ended_ = true;
  // With a QDialog host, done hides it and ends a running exec with the result; a Child-frame
  // dialog is only hidden.
  if (auto* frame = qobject_cast<QDialog*>(widget()))
    frame->done(result);
  else
    HIDE();
}

void DIALOGWINDOW::closeBoxPressed() {
  if (isDestroyed()) return;
  // QUERYCLOSE and CLOSE run window code that may delete the dialog, so the guard is checked after
  // each before touching members.
  QPointer<DIALOGWINDOW> self(this);
  if (!QUERYCLOSE() || !self) return;
  if (modal_) {
    ENDDIALOG(0);
  } else {
    CLOSE();
    if (self) DESTROY();
  }
}

void DIALOGWINDOW::onDestroy() {
  // A modal dialog destroyed while it runs ends first, so its SHOW returns.
  if (running_ && !ended_) {
    ended_ = true;
    if (auto* frame = qobject_cast<QDialog*>(widget())) frame->done(result_);
  }
}

// An unknown id or a control that is not a button does nothing; click emits the same signals a
// user's click would.
void DIALOGWINDOW::clickButton(int id) {
  Control* c = CONTROL(id);
  if (auto* b = c ? qobject_cast<QAbstractButton*>(c->widget()) : nullptr) b->click();
}

void DIALOGWINDOW::setText(int id, const std::string& text) {
  if (Control* c = CONTROL(id)) c->CAPTION(text);
}

}  // namespace platform::gui
