// The test seam itself: scripted answers, what is recorded, and the failure of a modal that
// nobody scripted (so a test can never hang on one).
// Resource tables list only the fields they need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <QAbstractScrollArea>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QPushButton>
#include <QScopeGuard>
#include <QPointer>
#include <QTest>
#include <QDialog>
#include <QDir>
#include <QTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <array>

#include "gui_fixture.h"
#include "platform/gui/control.h"
#include "platform/gui/dialog_window.h"
#include "platform/gui/help_display.h"
#include "platform/gui/menu.h"
#include "platform/gui/metrics.h"
#include "platform/gui/message_box.h"
#include "platform/gui/standard_dialogs.h"
#include "platform/runtime/errors.h"

using namespace platform::gui;
using guitest::GuiTest;

namespace {

constexpr std::array kOk{ControlTemplate{1, ControlKind::DefPushButton, "PUSHBUTTON1", "OK", 10, 10, 40, 14}};
constexpr DialogTemplate kSmall{"Small", "Small", 0, 0, 100, 40, "MS Shell Dlg", 8, DialogFrame::Modal, true, kOk};

class SeamTest : public GuiTest {};

TEST_F(SeamTest, BoxesTakeScriptedRepliesAndRecordWhatTheyShowed) {
  struct Case {
    int style;
    int reply;
    std::vector<std::string> buttons;
  };
  const Case cases[] = {
      {BOXOK, BOXREPLYOK, {"OK"}},
      {17, BOXREPLYCANCEL, {"OK", "Cancel"}},        // OK/Cancel with the stop icon
      {35, BOXREPLYNO, {"Yes", "No", "Cancel"}},     // Yes/No/Cancel with the question mark
      {36, BOXREPLYYES, {"Yes", "No"}},              // Yes/No with the question mark
  };
  for (const auto& c : cases) test::answerBox(c.reply);
  for (const auto& c : cases)
    EXPECT_EQ(messageBox(nullptr, "Title " + std::to_string(c.style), "Text", c.style), c.reply);
  ASSERT_EQ(test::boxes().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(test::boxes()[i].title, "Title " + std::to_string(cases[i].style));
    EXPECT_EQ(test::boxes()[i].buttons, cases[i].buttons);
    EXPECT_EQ(test::boxes()[i].style, cases[i].style);
  }

  test::answerBox(BOXREPLYOK);
  WARNINGBOX box(nullptr, "WARNING!!!", "Something failed.");
  EXPECT_EQ(box.SHOW(), BOXREPLYOK);
  EXPECT_EQ(test::boxes().back().style, BOXOK + BOXICONEXCLAMATION);
  EXPECT_EQ(test::boxes().back().text, "Something failed.");
}

TEST_F(SeamTest, UnscriptedOrMismatchedModalsFailInsteadOfWaiting) {
  EXPECT_THROW(messageBox(nullptr, "t", "x", BOXYESNO), test::ModalWithoutScript);
  {
    DIALOGWINDOW d(nullptr, kSmall);
    EXPECT_THROW(d.SHOW(), test::ModalWithoutScript);
  }
  // A reply the box has no button for.
  test::answerBox(BOXREPLYCANCEL);
  EXPECT_THROW(messageBox(nullptr, "t", "x", BOXYESNO), test::ModalWithoutScript);
  // A dialog where the script expects a box, and the other way round.
  test::answerBox(BOXREPLYOK);
  {
    DIALOGWINDOW d(nullptr, kSmall);
    EXPECT_THROW(d.SHOW(), test::ModalWithoutScript);
  }
  test::reset();
  test::driveDialog([](DIALOGWINDOW& d) { d.ENDDIALOG(1); });
  EXPECT_THROW(messageBox(nullptr, "t", "x"), test::ModalWithoutScript);
  test::reset();
  // A dialog of another template than expected, and a driver that leaves it open.
  test::driveDialog([](DIALOGWINDOW& d) { d.ENDDIALOG(1); }, "Other");
  {
    DIALOGWINDOW d(nullptr, kSmall);
    EXPECT_THROW(d.SHOW(), test::ModalWithoutScript);
  }
  test::reset();
  test::driveDialog([](DIALOGWINDOW&) {});
  {
    DIALOGWINDOW d(nullptr, kSmall);
    EXPECT_THROW(d.SHOW(), test::ModalWithoutScript);
  }
  // Standard dialogs too.
  STANDARDFOLDERDIALOG folder(nullptr, "Choose");
  EXPECT_THROW(folder.SHOW(), test::ModalWithoutScript);
}

TEST_F(SeamTest, NestedModalsTakeTheScriptInOrder) {
  test::driveDialog(
      [](DIALOGWINDOW& d) {
        // The dialog asks a question before it ends.
        if (messageBox(&d, "Sure?", "Go on?", 36) == BOXREPLYYES) d.ENDDIALOG(1);
      },
      "small");
  test::answerBox(BOXREPLYYES);
  DIALOGWINDOW d(nullptr, kSmall);
  EXPECT_EQ(d.SHOW(), 1);
  EXPECT_EQ(test::dialogs(), std::vector<std::string>{"Small"});
  EXPECT_EQ(test::boxes().at(0).title, "Sure?");
}

TEST_F(SeamTest, FileAndFolderDialogsAnswerFromTheScript) {
  test::answerFileDialog(std::string("/tmp/backup"));
  test::answerFileDialog(std::nullopt);
  test::answerFileDialog(std::string("/tmp/x.dbf"), true);
  STANDARDFOLDERDIALOG folder(nullptr, "Backup");
  EXPECT_TRUE(folder.SHOW());
  EXPECT_EQ(folder.RESULT(), "/tmp/backup");
  SAVEASDIALOG save(nullptr, "*.BMP");
  EXPECT_FALSE(save.SHOW());
  EXPECT_EQ(save.FILENAME(), "");
  OPENDIALOG open(nullptr, "*.dbf");
  EXPECT_TRUE(open.SHOW());
  EXPECT_TRUE(open.READONLY());
}

TEST_F(SeamTest, PopupsAreRecordedAndMayChooseAnItem) {
  static constexpr std::array entries{
      MenuEntry{0, MenuEntryKind::Popup, 10, "Popup", ""},
      MenuEntry{1, MenuEntryKind::Item, 11, "&Delete", "DELETEIT"},
      MenuEntry{1, MenuEntryKind::Separator},
      MenuEntry{1, MenuEntryKind::Popup, 12, "&Rotate", ""},
      MenuEntry{2, MenuEntryKind::Item, 13, "90", "ROTATE90"},
  };
  struct Owner : Window {
    int deletes = 0;
    Owner() { method("DELETEIT", [this] { ++deletes; }); }
  } owner;
  MENU menu(&owner, MenuTemplate{"Popup", entries, {}});
  menu.DISABLEITEM(13);
  menu.CHECKITEM(11);
  menu.SHOWASPOPUP();
  test::choosePopupItem(11);
  menu.SHOWASPOPUP();
  test::choosePopupItem(13);  // disabled: chosen items that cannot be chosen do nothing
  menu.SHOWASPOPUP();
  EXPECT_EQ(owner.deletes, 1);
  ASSERT_EQ(test::popups().size(), 3u);
  const auto& items = test::popups()[0].items;  // the single top-level popup's own items
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].id, 11);
  EXPECT_EQ(items[0].name, "DELETEIT");
  EXPECT_TRUE(items[0].checked);
  EXPECT_TRUE(items[1].separator);
  EXPECT_EQ(items[2].id, 12);
  EXPECT_EQ(items[3].id, 13);
  EXPECT_EQ(items[3].depth, 1);
  EXPECT_FALSE(items[3].enabled);
}

TEST_F(SeamTest, ControlMenusReachTheWindowAndEditCommandsTheEdit) {
  static constexpr std::array entries{
      MenuEntry{0, MenuEntryKind::Popup, 1, "Text", ""},
      MenuEntry{1, MenuEntryKind::Item, 2, "&Font", "SELECTFONT"},
      MenuEntry{1, MenuEntryKind::Item, 3, "&Undo", "UNDO"},
  };
  struct Designer : DIALOGWINDOW {
    int fonts = 0;
    explicit Designer(const DialogTemplate& t) : DIALOGWINDOW(nullptr, t, false) {
      method("SELECTFONT", [this] { ++fonts; });
    }
  };
  static constexpr std::array<ControlTemplate, 0> none{};
  Designer window(DialogTemplate{"D", "", 0, 0, 200, 100, "MS Shell Dlg", 8, DialogFrame::Modal, true, none});
  auto* edit = new MULTILINEEDIT(&window, 4001, Point{10, 10}, Dimension{100, 40});
  edit->SHOW();
  window.widget()->show();
  edit->CAPTION("text");
  auto* menu = new MENU(&window, MenuTemplate{"TMenu", entries, {}});
  edit->CONTEXTMENU(menu);
  QWidget* w = edit->widget();
  w->setFocus();
  QTest::keyClicks(w, "abc");
  ASSERT_EQ(edit->CAPTION(), "abctext");  // setting the text leaves the cursor at its start

  auto rightClick = [w] {
    // A right click reaches a multi-line edit through its viewport.
    QWidget* target = static_cast<QAbstractScrollArea*>(w)->viewport();
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(target, &e);
  };
  test::choosePopupItem(2);
  rightClick();
  EXPECT_EQ(window.fonts, 1);  // the window's method
  test::choosePopupItem(3);
  rightClick();
  EXPECT_EQ(edit->CAPTION(), "text");  // the edit's own undo
  EXPECT_EQ(test::popups().size(), 2u);
}

TEST_F(SeamTest, OneRightClickShowsOnePopup) {
  static constexpr std::array entries{MenuEntry{0, MenuEntryKind::Popup, 1, "P", ""},
                                      MenuEntry{1, MenuEntryKind::Item, 2, "&Item", "ITEM"}};
  struct Designer : DIALOGWINDOW {
    using DIALOGWINDOW::DIALOGWINDOW;
    bool showOwn = false;
    QPointer<MENU> popup;
    void MOUSEBUTTONDOWN(const MouseEvent& e) override {
      if (!showOwn || !e.ISRIGHTBUTTON()) return;
      CONTEXTMENU(popup);  // the new popup becomes the context menu and is shown at the press
      popup->SHOWASPOPUP(this, &e.position);
    }
  };
  static constexpr std::array<ControlTemplate, 0> none{};
  for (bool showOwn : {true, false}) {
    test::reset();
    Designer window(nullptr, DialogTemplate{"D", "", 0, 0, 200, 100, "MS Shell Dlg", 8, DialogFrame::Modal, true, none},
                    false);
    window.showOwn = showOwn;
    window.popup = new MENU(&window, MenuTemplate{"P", entries, {}});
    window.CONTEXTMENU(window.popup);
    QWidget* canvas = window.canvas();
    QTest::mousePress(canvas, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseRelease(canvas, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(20, 20), canvas->mapToGlobal(QPoint(20, 20)));
    QCoreApplication::sendEvent(canvas, &e);
    EXPECT_EQ(test::popups().size(), 1u) << (showOwn ? "press handler shows it" : "context menu shows it");
  }
}

TEST_F(SeamTest, RuntimeErrorsAndHelpProblemsReachTheUserInBoxes) {
  test::answerBox(BOXREPLYOK);
  platform::reportError(platform::ErrorInfo{"Table error", "The table cannot be opened.", "open", "SEATING.DBF", 2});
  ASSERT_EQ(test::boxes().size(), 1u);
  EXPECT_EQ(test::boxes()[0].title, "Table error");
  EXPECT_NE(test::boxes()[0].text.find("The table cannot be opened."), std::string::npos);
  EXPECT_NE(test::boxes()[0].text.find("SEATING.DBF"), std::string::npos);
  EXPECT_EQ(test::boxes()[0].style, BOXOK + BOXICONSTOP);

  QTemporaryDir dir;
  const QString old = QDir::currentPath();
  QDir::setCurrent(dir.path());
  HELPDISPLAY help("tickets.hlp");
  test::answerBox(BOXREPLYOK);
  EXPECT_FALSE(help.SHOW("Introduction"));
  EXPECT_NE(test::boxes().back().text.find("tickets.hlp"), std::string::npos);
  {
    QFile f(dir.filePath("TICKETS.HLP"));  // found whatever the letter case
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><body><a name=\"HelpIndex\"></a><h1>Index</h1></body></html>");
  }
  EXPECT_TRUE(help.SHOW("HelpIndex"));
  EXPECT_EQ(help.lastTopic(), "HelpIndex");
  EXPECT_TRUE(help.viewer()->toPlainText().contains(QStringLiteral("Index")));
  QDir::setCurrent(old);

  EXPECT_TRUE(openUrl(nullptr, "https://admitron.example/"));
  EXPECT_EQ(test::openedUrls(), std::vector<std::string>{"https://admitron.example/"});
}

TEST_F(SeamTest, FontDialogIsSeededFromTheChoiceAndGivesItBack) {
  FontChoice choice{"Arial", -13, 0, 700, true, false, false, 0, 0, 255};
  test::answerFontDialog([](FontChoice& c) {
    EXPECT_EQ(c.face, "Arial");
    EXPECT_EQ(c.height, -13);
    c.face = "Times New Roman";
    return false;  // Cancel
  });
  EXPECT_FALSE(fontDialog(nullptr, choice));
  EXPECT_EQ(choice.face, "Arial");  // unchanged after Cancel

  // The real dialog, accepted as it opens: the seed comes back as it went in, with the size.
  test::setTestMode(false);
  QTimer::singleShot(0, [] {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->accept();
  });
  const bool ok = fontDialog(nullptr, choice);
  test::setTestMode(true);
  ASSERT_TRUE(ok);
  EXPECT_EQ(choice.face, "Arial");  // not the face that stands in for it
  EXPECT_EQ(choice.sizeTenths, 100);
  EXPECT_EQ(choice.height, -13);
  EXPECT_EQ(choice.weight, 700);
  EXPECT_TRUE(choice.italic);
  EXPECT_EQ(choice.blue, 255);
  EXPECT_EQ(choice.red, 0);
}

// The Font dialog's Size box: its editable combo box that is not the face box.
QComboBox* fontSizeBox(QDialog* dialog) {
  for (auto* combo : dialog->findChildren<QComboBox*>())
    if (combo->isEditable() && !qobject_cast<QFontComboBox*>(combo)) return combo;
  return nullptr;
}

// The Size box takes what is typed as it is, without completing it to a listed size: "2" is
// refused on OK with the range message and the dialog stays open; a size chosen from the list is
// taken.
TEST_F(SeamTest, FontDialogSizeTakesWhatIsTypedOrChosen) {
  FontChoice choice{"Arial", -13, 0, 400, false, false, false, 0, 0, 0};
  choice.minPoints = 3;
  choice.maxPoints = 74;
  std::string typed;
  test::setTestMode(false);
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // Whatever happens below, the dialog ends.
    const auto end = qScopeGuard([dialog] {
      if (dialog->isVisible()) dialog->reject();
    });
    QComboBox* sizes = fontSizeBox(dialog);
    ASSERT_NE(sizes, nullptr);
    QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);

    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    sizes->setFocus();
    QTest::keyClick(sizes->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(sizes->lineEdit(), "2");
    typed = sizes->currentText().toStdString();
    test::answerBox(BOXREPLYOK);
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_TRUE(dialog->isVisible()) << "OK closed the dialog on a refused size";

    // The list opened from the keyboard, "24" found in it by typing, and Enter.
    QTest::keyClick(sizes->lineEdit(), Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView* list = sizes->view();
    ASSERT_TRUE(list->isVisible());
    QTest::keyClicks(list, "24");
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(sizes->currentText(), QStringLiteral("24"));
    QTest::mouseClick(ok, Qt::LeftButton);
  });
  const bool ok = fontDialog(nullptr, choice);
  test::setTestMode(true);

  EXPECT_EQ(typed, "2");
  ASSERT_EQ(test::boxes().size(), 1u);
  EXPECT_EQ(test::boxes().back().title, "Font");
  EXPECT_EQ(test::boxes().back().text, "Size must be between 3 and 74 points.");
  ASSERT_TRUE(ok);
  EXPECT_EQ(choice.sizeTenths, 240);
  EXPECT_EQ(choice.height, -32);
}

// Typing a size one key at a time neither grows nor moves the dialog: after each key it keeps
// its size, OK and Cancel stay inside it and on the screen, and the sample is never drawn larger
// than the largest size the dialog takes. With the default range "999" is a size it takes, drawn
// clipped to the sample box; with 3 .. 74 points the sample keeps the last size in range. OK on
// "9999" still says the size is out of range and the dialog stays open.
TEST_F(SeamTest, FontDialogKeepsItsSizeAndButtonsWhateverSizeIsTyped) {
  struct Range {
    int minPoints, maxPoints;
  };
  for (const Range range : {Range{3, 74}, Range{1, 1638}}) {
    SCOPED_TRACE(testing::Message() << range.minPoints << " .. " << range.maxPoints << " points");
    test::reset();
    FontChoice choice{"Arial", -13, 0, 400, false, false, false, 0, 0, 0};
    choice.minPoints = range.minPoints;
    choice.maxPoints = range.maxPoints;
    bool stayedOpen = false;
    test::setTestMode(false);
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      const auto end = qScopeGuard([dialog] {
        if (dialog->isVisible()) dialog->reject();
      });
      QComboBox* sizes = fontSizeBox(dialog);
      ASSERT_NE(sizes, nullptr);
      auto* buttons = dialog->findChild<QDialogButtonBox*>();
      QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
      QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
      QLabel* sample = nullptr;
      for (auto* label : dialog->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("AaBbYyZz")) sample = label;
      ASSERT_NE(sample, nullptr);

      dialog->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
      QCoreApplication::processEvents();
      const QSize opened = dialog->size();
      const QRect screen = dialog->screen()->availableGeometry();
      sizes->setFocus();
      QTest::keyClick(sizes->lineEdit(), Qt::Key_A, Qt::ControlModifier);
      for (const char key : std::string("9999")) {
        QTest::keyClicks(sizes->lineEdit(), QString(QChar::fromLatin1(key)));
        QCoreApplication::processEvents();
        SCOPED_TRACE("after typing " + sizes->currentText().toStdString());
        EXPECT_EQ(dialog->width(), opened.width());
        EXPECT_EQ(dialog->height(), opened.height());
        EXPECT_LE(sample->font().pixelSize(), pointsToPixels(range.maxPoints));
        for (QPushButton* button : {ok, cancel}) {
          const QRect inDialog(button->mapTo(dialog, QPoint(0, 0)), button->size());
          const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
          EXPECT_TRUE(dialog->rect().contains(inDialog)) << button->text().toStdString();
          EXPECT_TRUE(screen.contains(onScreen)) << button->text().toStdString();
        }
      }
      EXPECT_EQ(sizes->currentText(), QStringLiteral("9999"));
      test::answerBox(BOXREPLYOK);
      QTest::mouseClick(ok, Qt::LeftButton);
      stayedOpen = dialog->isVisible();
      QTest::mouseClick(cancel, Qt::LeftButton);
    });
    const bool accepted = fontDialog(nullptr, choice);
    test::setTestMode(true);

    EXPECT_FALSE(accepted);
    EXPECT_TRUE(stayedOpen) << "OK closed the dialog on a refused size";
    ASSERT_EQ(test::boxes().size(), 1u);
    EXPECT_EQ(test::boxes().back().title, "Font");
    EXPECT_EQ(test::boxes().back().text, "Size must be between " + std::to_string(range.minPoints) + " and " +
                                             std::to_string(range.maxPoints) + " points.");
  }
}

}  // namespace
