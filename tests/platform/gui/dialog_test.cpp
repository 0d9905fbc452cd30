// Dialogs built from templates in dialog units, and the layer's bottom-left, y-up coordinates.
// Resource tables list only the fields they need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QRadioButton>
#include <QTest>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>

#include "gui_fixture.h"
#include "platform/gui/data_window.h"
#include "platform/gui/dialog_window.h"
#include "platform/gui/message_box.h"
#include "platform/gui/metrics.h"
#include "platform/gui/shell_window.h"

using namespace platform::gui;
using guitest::GuiTest;

namespace {

using K = ControlKind;

// A printer-settings-like form: two radio groups, each started by a group box, with check
// boxes and buttons; 263 x 104 dialog units of the 8-point dialog font (base units 6 x 13).
constexpr std::array kControls{
    ControlTemplate{100, K::GroupBox, "GROUPBOX1", "First group", 10, 5, 102, 43},
    ControlTemplate{101, K::RadioButton, "RADIOBUTTON1", "One", 20, 18, 80, 11},
    ControlTemplate{102, K::RadioButton, "RadioButton2", "Two", 20, 29, 80, 11},
    ControlTemplate{103, K::PushButton, "PUSHBUTTON1", "&Update", 44, 83, 54, 13},
    ControlTemplate{104, K::PushButton, "PUSHBUTTON2", "&Cancel", 162, 83, 53, 13},
    ControlTemplate{105, K::GroupBox, "GROUPBOX2", "Second group", 147, 5, 102, 43},
    ControlTemplate{106, K::RadioButton, "RADIOBUTTON3", "Three", 157, 18, 82, 11},
    ControlTemplate{107, K::RadioButton, "RADIOBUTTON4", "Four", 157, 29, 83, 11},
    ControlTemplate{108, K::CheckBox, "CHECKBOX1", "Check", 20, 54, 108, 11},
    ControlTemplate{109, K::FixedText, "FIXEDTEXT1", "A && B\rsecond line", 0, 91, 263, 13, TextAlign::Center},
    ControlTemplate{110, K::Icon, "", "LOGO", 17, 12, 21, 20},
};
constexpr DialogTemplate kForm{"PrintSetDlg", "Printer Setup", 0, 0, 263, 104, "MS Shell Dlg", 8,
                               DialogFrame::Modal, true, kControls};

class Form : public DIALOGWINDOW {
 public:
  explicit Form(Window* owner = nullptr) : DIALOGWINDOW(owner, kForm) {
    method("PUSHBUTTON1", [this] { ENDDIALOG(1); });
  }
  std::vector<std::string> clicks;
  void BUTTONCLICK(const ControlEvent& e) override {
    clicks.push_back(e.NAME());
    DIALOGWINDOW::BUTTONCLICK(e);
  }
};

TEST(Metrics, FixedFontsAndDialogUnits) {
  EXPECT_EQ(pointsToPixels(8), 11);
  EXPECT_EQ(pointsToPixels(10), 13);
  EXPECT_EQ(substituteFace("MS Sans Serif"), "Liberation Sans");
  EXPECT_EQ(substituteFace("times new roman"), "Liberation Serif");
  EXPECT_EQ(substituteFace("Courier New"), "Liberation Mono");
  EXPECT_EQ(substituteFace("DejaVu Sans"), "DejaVu Sans");
  EXPECT_EQ(kScrollBarSize, 17);
  const DialogBaseUnits u{6, 13};
  // Rounded to nearest, half away from zero: 263 * 6 / 4 = 394.5 -> 395.
  EXPECT_EQ(u.toPixelsX(263), 395);
  EXPECT_EQ(u.toPixelsY(104), 169);
  EXPECT_EQ(u.toPixelsY(5), 8);  // 8.125
  EXPECT_EQ(u.toPixelsY(43), 70);  // 69.875
  EXPECT_EQ(dialogBaseUnits("MS Shell Dlg", 8).x, 6);
  EXPECT_EQ(dialogBaseUnits("MS Sans Serif", 8).y, 13);
}

TEST(Coordinates, YUpBoxesAndPoints) {
  struct Case {
    BoundingBox box;
    int canvasHeight;
    QRect qt;
  };
  const Case cases[] = {
      {{{0, 0}, {10, 20}}, 100, QRect(0, 80, 10, 20)},     // lower-left corner
      {{{5, 80}, {10, 20}}, 100, QRect(5, 0, 10, 20)},     // touching the top
      {{{3, 4}, {0, 0}}, 50, QRect(3, 46, 0, 0)},          // empty box
      {{{-5, -10}, {10, 10}}, 100, QRect(-5, 100, 10, 10)},  // below the canvas
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toQtRect(c.box, c.canvasHeight), c.qt);
    EXPECT_EQ(fromQtRect(c.qt, c.canvasHeight), c.box);
  }
  // Pixel rows: the bottom row is y 0, the top row y height - 1.
  EXPECT_EQ(fromQtPoint(QPoint(7, 99), 100), (Point{7, 0}));
  EXPECT_EQ(fromQtPoint(QPoint(7, 0), 100), (Point{7, 99}));
  EXPECT_EQ(toQtPoint(Point{7, 0}, 100), QPoint(7, 99));
  EXPECT_TRUE((BoundingBox{{0, 0}, {10, 10}}).contains(Point{9, 9}));
  EXPECT_FALSE((BoundingBox{{0, 0}, {10, 10}}).contains(Point{10, 5}));
}

class DialogTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    setIconResolver([](std::string_view name) {
      QImage icon(48, 48, QImage::Format_ARGB32);
      icon.fill(Qt::blue);
      return name == "LOGO" ? icon : QImage();
    });
  }
  void TearDown() override {
    setIconResolver({});
    GuiTest::TearDown();
  }
};

TEST_F(DialogTest, TemplateControlsLandAtTheirDialogUnitRectangles) {
  Form form;
  EXPECT_EQ(form.CANVASAREA().size, (Dimension{395, 169}));
  EXPECT_EQ(form.CAPTION(), "Printer Setup");
  // Group box 10, 5, 102, 43: x 15, top 8, 153 x 70; y-up origin 169 - 8 - 70 = 91.
  Control* group = form.CONTROL(100);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->BOUNDINGBOX(), (BoundingBox{{15, 91}, {153, 70}}));
  EXPECT_EQ(group->widget()->geometry(), QRect(15, 8, 153, 70));
  // Button 44, 83, 54, 13: x 66, top 135 (134.875), 81 x 21 (21.125); origin y 169 - 135 - 21.
  EXPECT_EQ(form.CONTROL(103)->BOUNDINGBOX(), (BoundingBox{{66, 13}, {81, 21}}));
  // Names are upper case; captions keep their text; fixed texts show "&&" as "&" and CR as a break.
  EXPECT_EQ(form.CONTROLBYNAME("radiobutton2"), form.CONTROL(102));
  EXPECT_EQ(form.CONTROL(103)->CAPTION(), "&Update");
  EXPECT_EQ(form.CONTROL(109)->CAPTION(), "A && B\rsecond line");
  EXPECT_EQ(form.CONTROL(109)->widget()->property("text").toString(), QStringLiteral("A & B\nsecond line"));
  EXPECT_TRUE(form.CONTROL(109)->ISVISIBLE());
  // An icon takes its icon's size, its top left corner staying at the template's place.
  EXPECT_EQ(form.CONTROL(110)->widget()->geometry(), QRect(26, 20, 48, 48));
}

TEST_F(DialogTest, DropDownComboShowsOneLineAtTheTopOfItsRectangle) {
  // A combo box's template height includes its drop-down list; on the dialog it is one line
  // high, its top edge where the template puts it.
  static constexpr std::array kCombo{ControlTemplate{100, K::ComboBox, "COMBOBOX1", "", 10, 5, 100, 72}};
  static constexpr DialogTemplate kComboForm{"ComboForm", "Combo", 0, 0, 200, 100, "MS Shell Dlg", 8,
                                             DialogFrame::Modal, true, kCombo};
  DIALOGWINDOW form(nullptr, kComboForm);
  QWidget* combo = form.CONTROL(100)->widget();
  EXPECT_EQ(combo->y(), 8);
  EXPECT_EQ(combo->height(), combo->sizeHint().height());
  EXPECT_LT(combo->height(), 40);
}

TEST_F(DialogTest, EachGroupBoxStartsARadioGroup) {
  Form form;
  auto* one = form.control<RADIOBUTTON>(101);
  auto* two = form.control<RADIOBUTTON>(102);
  auto* three = form.control<RADIOBUTTON>(106);
  auto* four = form.control<RADIOBUTTON>(107);
  one->PRESSED(true);
  three->PRESSED(true);
  EXPECT_TRUE(one->PRESSED());
  EXPECT_TRUE(three->PRESSED());  // the second group does not release the first
  two->CLICK();
  EXPECT_FALSE(one->PRESSED());
  EXPECT_TRUE(two->PRESSED());
  EXPECT_TRUE(three->PRESSED());
  // Code may release every button of a group.
  two->PRESSED(false);
  EXPECT_FALSE(one->PRESSED());
  EXPECT_FALSE(two->PRESSED());
  four->CLICK();
  EXPECT_FALSE(three->PRESSED());
  // A check box toggles itself and reports its click.
  form.clickButton(108);
  EXPECT_TRUE(form.control<CHECKBOX>(108)->CHECKED());
  EXPECT_EQ(form.clicks, (std::vector<std::string>{"RADIOBUTTON2", "RADIOBUTTON4", "CHECKBOX1"}));
}

TEST_F(DialogTest, ModalShowReturnsTheResultAndAButtonRunsTheMethodOfItsLabel) {
  {
    Form form;
    test::driveDialog([](DIALOGWINDOW& d) {
      EXPECT_TRUE(d.ISVISIBLE());
      d.clickButton(103);  // "&Update" runs the method PUSHBUTTON1
    });
    EXPECT_EQ(form.SHOW(), 1);
    EXPECT_EQ(form.clicks, std::vector<std::string>{"PUSHBUTTON1"});
  }
  {
    Form form;
    test::driveDialog([](DIALOGWINDOW& d) {
      d.clickButton(104);  // no method of that name: the dialog stays open
      EXPECT_FALSE(d.isEnded());
      d.widget()->close();  // the close box ends it with 0
    });
    EXPECT_EQ(form.SHOW(), 0);
  }
  {
    // The controls can be read after the dialog ended.
    Form form;
    test::driveDialog([](DIALOGWINDOW& d) {
      d.control<CHECKBOX>(108)->CHECKED(true);
      d.ENDDIALOG(2);
    });
    EXPECT_EQ(form.SHOW(), 2);
    EXPECT_TRUE(form.control<CHECKBOX>(108)->CHECKED());
  }
}

// Enter presses the button that has the focus, as Space does, and presses none while another
// control has it in a dialog without a default button.
TEST_F(DialogTest, EnterPressesTheButtonThatHasTheFocus) {
  Form form;
  test::driveDialog([](DIALOGWINDOW& d) {
    auto& f = static_cast<Form&>(d);
    auto press = [&d](int id, Qt::Key key) {
      QWidget* w = d.CONTROL(id)->widget();
      w->setFocus();
      QTest::keyClick(w, key);
    };
    press(104, Qt::Key_Return);  // "&Cancel", which runs no method
    EXPECT_EQ(f.clicks, std::vector<std::string>{"PUSHBUTTON2"});
    press(108, Qt::Key_Return);  // the check box
    EXPECT_EQ(f.clicks, std::vector<std::string>{"PUSHBUTTON2"});
    EXPECT_FALSE(d.control<CHECKBOX>(108)->CHECKED());
    EXPECT_FALSE(d.isEnded());
    press(103, Qt::Key_Enter);  // "&Update" ends the dialog with 1
  });
  EXPECT_EQ(form.SHOW(), 1);
  EXPECT_EQ(form.clicks, (std::vector<std::string>{"PUSHBUTTON2", "PUSHBUTTON1"}));
}

TEST_F(DialogTest, ControlOriginsAndMouseEventsAreYUp) {
  struct Canvas : SHELLWINDOW {};
  struct Child : DATAWINDOW {
    using DATAWINDOW::DATAWINDOW;
    std::vector<MouseEvent> downs, drags;
    void MOUSEBUTTONDOWN(const MouseEvent& e) override { downs.push_back(e); }
    void MOUSEDRAG(const MouseEvent& e) override { drags.push_back(e); }
  };
  auto* shell = new Canvas;
  auto* child = new Child(shell);
  child->SHOW();
  child->CANVASSIZE(Dimension{200, 100});
  QWidget* canvas = child->canvas();
  ASSERT_EQ(child->CANVASSIZE(), (Dimension{200, 100}));

  auto* edit = new SINGLELINEEDIT(child, 1, Point{10, 20}, Dimension{50, 30});
  EXPECT_EQ(edit->widget()->geometry(), QRect(10, 50, 50, 30));  // top = 100 - 20 - 30
  edit->ORIGIN(Point{0, 0});
  EXPECT_EQ(edit->widget()->geometry().bottomLeft(), QPoint(0, 99));
  edit->SIZE(Dimension{40, 10});  // the lower-left corner stays put
  EXPECT_EQ(edit->BOUNDINGBOX(), (BoundingBox{{0, 0}, {40, 10}}));
  EXPECT_FALSE(edit->ISVISIBLE());  // controls made by code show on SHOW
  edit->SHOW();
  EXPECT_TRUE(edit->ISVISIBLE());

  QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
  QMouseEvent move(QEvent::MouseMove, QPointF(12, 90), QPointF(12, 90), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(canvas, &move);
  ASSERT_EQ(child->downs.size(), 1u);
  EXPECT_EQ(child->downs[0].position, (Point{10, 94}));
  EXPECT_TRUE(child->downs[0].ISLEFTBUTTON());
  ASSERT_EQ(child->drags.size(), 1u);
  EXPECT_EQ(child->drags[0].position, (Point{12, 9}));
  delete shell;
}

TEST_F(DialogTest, DrawingObjectsLandAtTheirYUpPlacesWithTheirOwnOrTheWindowsPen) {
  struct Painted : DIALOGWINDOW {
    using DIALOGWINDOW::DIALOGWINDOW;
    RECTANGLEOBJECT frame{Point{10, 5}, Dimension{20, 10}};  // hollow, no pen of its own
    LINEOBJECT line{Point{0, 0}, Point{39, 0}};              // along the bottom row
    void EXPOSE(ExposeEvent&) override {
      PEN(platform::gui::PEN{Qt::red, LINESOLID, 1});
      DRAW(frame);
      DRAW(line);
    }
  };
  static constexpr std::array<ControlTemplate, 0> none{};
  // 40 x 40 pixels: dialog units at 6 x 13 base units.
  Painted w(nullptr, DialogTemplate{"Paint", "", 0, 0, 27, 25, "MS Shell Dlg", 8, DialogFrame::Modal, true, none});
  ASSERT_EQ(w.canvas()->size(), QSize(41, 41));
  w.line.PEN(platform::gui::PEN{Qt::blue, LINESOLID, 1});
  QImage image(w.canvas()->size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  w.canvas()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  const int h = image.height();
  auto at = [&](int x, int y) { return image.pixelColor(x, h - 1 - y); };  // y up
  EXPECT_EQ(at(10, 5), QColor(Qt::red));   // lower-left corner of the frame
  EXPECT_EQ(at(29, 14), QColor(Qt::red));  // upper-right corner
  EXPECT_EQ(at(30, 15), QColor(Qt::white));
  EXPECT_EQ(at(15, 10), QColor(Qt::white));  // hollow inside
  EXPECT_EQ(at(20, 0), QColor(Qt::blue));    // the line's own pen
  EXPECT_EQ(at(20, 1), QColor(Qt::white));
  EXPECT_EQ(w.line.BOUNDINGBOX(), (BoundingBox{{0, 0}, {40, 1}}));
}

}  // namespace

namespace {

constexpr std::array kOk{ControlTemplate{1, K::DefPushButton, "PUSHBUTTON1", "OK", 10, 10, 40, 14}};
constexpr DialogTemplate kPlaced{"Placed", "Placed", 30, 22, 200, 100, "MS Sans Serif", 8, DialogFrame::Modal, false, kOk};
constexpr DialogTemplate kCentred{"Centred", "Centred", 0, 0, 200, 100, "MS Shell Dlg", 8, DialogFrame::Modal, true, kOk};

// Dialogs stand where their templates put them from their owner, or in the middle of it, and
// always on the screen; message boxes stand in the middle of their owner's window, or of the
// window the user works in when they have no owner.
TEST_F(DialogTest, DialogsAndBoxesStandOnTheirOwnerAndOnTheScreen) {
  SHELLWINDOW shell;
  QWidget* frame = shell.widget();
  frame->setGeometry(40, 50, 500, 400);
  shell.SHOW();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
  const QRect screen = frame->screen()->availableGeometry();
  const QPoint origin = frame->mapToGlobal(QPoint(0, 0));

  {
    DIALOGWINDOW placed(&shell, kPlaced);
    EXPECT_EQ(placed.widget()->pos(), origin + QPoint(45, 36));
    DIALOGWINDOW centred(&shell, kCentred);
    EXPECT_EQ(centred.widget()->geometry().center(), frame->frameGeometry().center());
  }
  // Near the screen's bottom right corner the template position would run off the screen.
  frame->move(screen.right() - 120, screen.bottom() - 90);
  {
    DIALOGWINDOW placed(&shell, kPlaced);
    DIALOGWINDOW centred(&shell, kCentred);
    for (DIALOGWINDOW* d : {&placed, &centred}) {
      SCOPED_TRACE(std::string(d->resource().name));
      EXPECT_TRUE(screen.contains(QRect(d->widget()->pos(), d->widget()->size())));
    }
    EXPECT_EQ(placed.widget()->geometry().bottomRight(), screen.bottomRight());
  }
  frame->move(40, 50);

  // A real box (no script): read where it stands, then close it.
  auto boxCentre = [](Window* owner) {
    QPoint centre;
    QTimer::singleShot(0, [&centre] {
      if (QWidget* box = QApplication::activeModalWidget()) {
        centre = box->geometry().center();
        box->close();
      }
    });
    test::setTestMode(false);
    messageBox(owner, "Where", "Where does this box stand?", BOXOK);
    test::setTestMode(true);
    return centre;
  };
  auto near = [](QPoint a, QPoint b) { return (a - b).manhattanLength() <= 4; };
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  EXPECT_PRED2(near, boxCentre(&shell), frame->geometry().center());
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  EXPECT_PRED2(near, boxCentre(nullptr), frame->geometry().center());  // the runtime's error boxes have no owner
  shell.DESTROY();
}

// Escape and the close box end a real box with Cancel, or an OK box with OK; a box with neither
// (Yes/No, Abort/Retry/Ignore) stays until one of its buttons is chosen.
TEST_F(DialogTest, EscapeEndsABoxOnlyThroughCancelOrOk) {
  struct Case {
    int style;
    int afterEscape;  // the reply Escape gives, 0 when the box stays open
  } cases[] = {{BOXYESNO, 0},
               {BOXABORTRETRYIGNORE, 0},
               {BOXYESNOCANCEL, BOXREPLYCANCEL},
               {BOXOKCANCEL, BOXREPLYCANCEL},
               {BOXRETRYCANCEL, BOXREPLYCANCEL},
               {BOXOK, BOXREPLYOK}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    bool stayed = false;
    QTimer::singleShot(0, [&stayed] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      QTest::keyClick(box, Qt::Key_Escape);
      box->close();
      QCoreApplication::processEvents();
      if (!box->isVisible()) return;
      stayed = true;
      box->buttons().front()->click();  // the first button ends it
    });
    test::setTestMode(false);
    const int reply = messageBox(nullptr, "Question", "Go on?", c.style + BOXICONQUESTION);
    test::setTestMode(true);
    EXPECT_EQ(stayed, c.afterEscape == 0);
    EXPECT_EQ(reply, c.afterEscape ? c.afterEscape : boxReplies(c.style).front());
  }
}

// Shows a real box of that style and, once it is up, has `press` press a key on it. A key that
// chooses nothing leaves the box open: its last button ends it a second later, and `*chose` is
// FALSE then. (A chosen button is released, and the box closed, by a timer due before that one.)
// The box's reply.
int pressOnShownBox(int style, const std::function<void(QMessageBox&)>& press, bool* chose) {
  auto ended = std::make_shared<bool>(true);
  QTimer::singleShot(0, [press, ended] {
    QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !QTest::qWaitForWindowActive(box)) return;
    press(*box);
    QTimer::singleShot(1000, box, [box, ended] {
      if (!box->isVisible()) return;
      *ended = false;
      box->buttons().back()->click();
    });
  });
  test::setTestMode(false);
  const int reply = messageBox(nullptr, "Question", "Go on?", style + BOXICONQUESTION);
  test::setTestMode(true);
  *chose = *ended;
  return reply;
}

// The widget of a box that takes its keys.
QWidget* keysOf(QMessageBox& box) { return box.focusWidget() ? box.focusWidget() : &box; }

// Enter presses the default button: the first, or the second with BOXDEFBUTTON2 (a box of one
// button keeps its own).
TEST_F(DialogTest, EnterPressesTheDefaultButtonOfABox) {
  struct Case {
    int style;
    int reply;
  } cases[] = {{BOXOKCANCEL, BOXREPLYOK},
               {BOXOKCANCEL + BOXDEFBUTTON2, BOXREPLYCANCEL},
               {BOXYESNO + BOXDEFBUTTON2, BOXREPLYNO},
               {BOXYESNOCANCEL + BOXDEFBUTTON2, BOXREPLYNO},
               {BOXABORTRETRYIGNORE + BOXDEFBUTTON2, BOXREPLYRETRY},
               {BOXOK + BOXDEFBUTTON2, BOXREPLYOK}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    QString shownDefault;
    bool chose = false;
    const int reply = pressOnShownBox(
        c.style,
        [&shownDefault](QMessageBox& box) {
          if (box.defaultButton()) shownDefault = box.defaultButton()->text().remove('&');
          QTest::keyClick(keysOf(box), Qt::Key_Return);
        },
        &chose);
    EXPECT_TRUE(chose);
    EXPECT_EQ(reply, c.reply);
    const std::vector<int> replies = boxReplies(c.style);
    const auto at = std::find(replies.begin(), replies.end(), c.reply) - replies.begin();
    EXPECT_EQ(shownDefault.toStdString(), boxButtons(c.style)[at]);
  }
}

// Each button of a shown box answers to its underlined letter, typed alone or with Alt, at the
// button that has the focus.
TEST_F(DialogTest, BoxButtonsAnswerToTheirLetters) {
  struct Case {
    int style;
    Qt::Key key;
    int reply;
  } cases[] = {{BOXYESNO, Qt::Key_Y, BOXREPLYYES},          {BOXYESNO, Qt::Key_N, BOXREPLYNO},
               {BOXYESNOCANCEL, Qt::Key_N, BOXREPLYNO},     {BOXYESNOCANCEL, Qt::Key_C, BOXREPLYCANCEL},
               {BOXOKCANCEL, Qt::Key_O, BOXREPLYOK},        {BOXOKCANCEL, Qt::Key_C, BOXREPLYCANCEL},
               {BOXABORTRETRYIGNORE, Qt::Key_A, BOXREPLYABORT}, {BOXABORTRETRYIGNORE, Qt::Key_R, BOXREPLYRETRY},
               {BOXABORTRETRYIGNORE, Qt::Key_I, BOXREPLYIGNORE}, {BOXRETRYCANCEL, Qt::Key_R, BOXREPLYRETRY},
               {BOXOK, Qt::Key_O, BOXREPLYOK}};
  for (const Case& c : cases)
    for (Qt::KeyboardModifier modifier : {Qt::NoModifier, Qt::AltModifier}) {
      SCOPED_TRACE(testing::Message() << c.style << " " << QKeySequence(c.key | modifier).toString().toStdString());
      bool chose = false;
      const int reply = pressOnShownBox(
          c.style, [&c, modifier](QMessageBox& box) { QTest::keyClick(keysOf(box), c.key, modifier); }, &chose);
      EXPECT_TRUE(chose);
      EXPECT_EQ(reply, c.reply);
    }
}

}  // namespace
