// Controls: list and combo boxes with 1-based items and values, edits, custom controls,
// timers, and controls that go away while a window still refers to them.
// Resource tables list only the fields they need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QHeaderView>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTreeWidget>
#include <array>

#include "gui_fixture.h"
#include "platform/gui/dialog_window.h"
#include "platform/runtime/codepage.h"

using namespace platform::gui;
using guitest::GuiTest;

namespace {

constexpr std::array kControls{
    ControlTemplate{1, ControlKind::ListBox, "LISTBOX1", "", 5, 5, 80, 60, TextAlign::Left, style::Sorted},
    ControlTemplate{2, ControlKind::ComboBox, "COMBOBOX1", "", 90, 5, 80, 60, TextAlign::Left, style::DropDownList},
    ControlTemplate{3, ControlKind::MultiLineEdit, "MLE", "", 5, 70, 150, 40},
    ControlTemplate{4, ControlKind::SingleLineEdit, "SLE", "", 5, 115, 60, 12, TextAlign::Left, style::Number},
};
constexpr DialogTemplate kForm{"Lists", "Lists", 0, 0, 200, 140, "MS Shell Dlg", 8, DialogFrame::Modal, true, kControls};

class Form : public DIALOGWINDOW {
 public:
  Form() : DIALOGWINDOW(nullptr, kForm) {}
  std::vector<std::string> selects, changes;
  void LISTBOXSELECT(const ControlEvent& e) override { selects.push_back(e.NAME()); }
  void EDITCHANGE(const ControlEvent& e) override { changes.push_back(e.NAME()); }
};

class ControlsTest : public GuiTest {};

TEST_F(ControlsTest, ListAndComboBoxesCountFromOneAndKeepValuesApartFromText) {
  Form form;
  auto* list = form.control<LISTBOX>(1);
  auto* combo = form.control<COMBOBOX>(2);
  for (ListControl* box : {static_cast<ListControl*>(list), static_cast<ListControl*>(combo)}) {
    EXPECT_EQ(box->CURRENTITEMNO(), 0);
    EXPECT_EQ(box->GETITEM(1), "");
    box->ADDITEM("Theater B", "B1");
    box->ADDITEM("Main Stage", "M1");
    box->ADDITEM("theater a", "A1");
    box->ADDITEM("Annex");
  }
  // The list box is sorted (ignoring case); the combo box keeps the order of adding.
  EXPECT_EQ(list->GETITEM(1), "Annex");
  EXPECT_EQ(list->GETITEM(2), "Main Stage");
  EXPECT_EQ(list->GETITEM(3), "theater a");
  EXPECT_EQ(list->GETITEMVALUE(3), "A1");
  EXPECT_EQ(list->GETITEMVALUE(1), "Annex");  // no value given: the text
  EXPECT_EQ(combo->GETITEM(1), "Theater B");
  EXPECT_EQ(combo->CURRENTITEMNO(), 0);  // adding chooses nothing

  struct Find {
    const char* text;
    bool exact;
    int start;
    int list;
    int combo;
  };
  const Find finds[] = {
      {"THEATER A", true, 0, 3, 3}, {"theater", true, 0, 0, 0}, {"THEATER", false, 0, 3, 1},
      {"theater", false, 3, 4, 0},  {"annex", false, 0, 1, 4},  {"x", false, 0, 0, 0},
  };
  for (const auto& f : finds) {
    EXPECT_EQ(list->FINDITEM(f.text, f.exact, f.start), f.list) << f.text;
    EXPECT_EQ(combo->FINDITEM(f.text, f.exact, f.start), f.combo) << f.text;
  }

  list->CURRENTITEMNO(2);
  EXPECT_EQ(list->CURRENTITEM(), "Main Stage");
  EXPECT_EQ(list->VALUE(), "M1");
  combo->CURRENTITEMNO(4);
  EXPECT_EQ(combo->VALUE(), "Annex");
  EXPECT_TRUE(form.selects.empty());  // choices made by code do not notify
  list->CURRENTITEMNO(9);
  EXPECT_EQ(list->CURRENTITEMNO(), 0);
  list->DELETEITEM(1);
  EXPECT_EQ(list->ITEMCOUNT(), 3);
  EXPECT_EQ(list->GETITEM(1), "Main Stage");

  // A user's choice notifies the window.
  auto* widget = static_cast<QListWidget*>(list->widget());
  widget->setCurrentRow(0);
  EXPECT_EQ(form.selects, std::vector<std::string>{"LISTBOX1"});
}

TEST_F(ControlsTest, EditsKeepLinesModifiedFlagsAndDigitsOnly) {
  Form form;
  auto* mle = form.control<MULTILINEEDIT>(3);
  mle->CAPTION("first\r\nsecond");
  EXPECT_EQ(mle->CAPTION(), "first\r\nsecond");
  EXPECT_FALSE(mle->MODIFIED());
  EXPECT_EQ(mle->LINECOUNT(), 2);
  EXPECT_EQ(mle->GETLINE(1), "first");
  EXPECT_EQ(mle->GETLINE(2), "second");
  EXPECT_EQ(mle->GETLINE(3), "");
  EXPECT_EQ(mle->GETLINE(0), "");
  // A long line wraps at the edit's width and counts as several lines.
  mle->CAPTION(std::string(40, 'w') + " " + std::string(40, 'w'));
  EXPECT_GE(mle->LINECOUNT(), 2);

  auto* sle = form.control<SINGLELINEEDIT>(4);
  sle->SHOW();
  QTest::keyClicks(sle->widget(), "12ab3");
  EXPECT_EQ(sle->CAPTION(), "123");
  EXPECT_TRUE(sle->MODIFIED());
  sle->CAPTION("9");
  EXPECT_FALSE(sle->MODIFIED());
  EXPECT_FALSE(form.changes.empty());
}

// One-line edits, and the edit of a combo box, take a text of any length, set, typed or pasted,
// unless a limit was set for them.
TEST_F(ControlsTest, OneLineEditsTakeTextsOfAnyLengthUnlessLimited) {
  Form form;
  form.widget()->show();
  auto* sle = new SINGLELINEEDIT(&form, 20, Point{5, 5}, Dimension{60, 12});
  auto* combo = new COMBOBOX(&form, 21, Point{5, 30}, Dimension{60, 60});
  sle->SHOW();
  combo->SHOW();
  std::string text;
  for (int n = 0; text.size() < 50000; ++n) text += "Door prize " + std::to_string(n) + " ";
  text.resize(50000);
  for (Control* edit : {static_cast<Control*>(sle), static_cast<Control*>(combo)}) {
    SCOPED_TRACE(edit == sle ? "edit" : "combo box");
    edit->CAPTION(text);
    EXPECT_EQ(edit->CAPTION().size(), text.size());
    QWidget* typed = edit == sle ? edit->widget() : qobject_cast<QComboBox*>(combo->widget())->lineEdit();
    QGuiApplication::clipboard()->setText(QString::fromStdString(text + "END"));
    QTest::keyClick(typed, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(typed, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->CAPTION().size(), text.size() + 3);
    EXPECT_EQ(edit->CAPTION().substr(text.size()), "END");
  }
  sle->LIMITTEXT(4);
  sle->CAPTION("");
  QTest::keyClicks(sle->widget(), "123456");
  EXPECT_EQ(sle->CAPTION(), "1234");
  sle->LIMITTEXT(0);
  sle->CAPTION(text);
  EXPECT_EQ(sle->CAPTION().size(), text.size());
}

// An edit gives back every character it was given, whether its text is held or in its document:
// a no-break space stays one (a blank would be saved in its place), tabs and CR LF stay. Lone
// CR and lone LF end lines too and come back as CR LF.
TEST_F(ControlsTest, AnEditGivesBackEveryCharacterItWasGiven) {
  Form form;
  form.widget()->show();
  auto* mle = form.control<MULTILINEEDIT>(3);
  mle->SHOW();
  std::string codePage;  // every character of the tables' code page from the tab on, but the line ends
  for (int c = 0x09; c <= 0xFF; ++c) {
    if (c == 0x0A || c == 0x0D) continue;
    codePage += platform::cp1252ToUtf8(std::string(1, static_cast<char>(c)));
  }
  const struct {
    const char* what;
    std::string text, back;
  } cases[] = {
      {"every character of the code page", codePage, codePage},
      {"a no-break space", "Donation\u00A0$5", "Donation\u00A0$5"},
      {"no-break spaces at a line's ends", "\u00A0\u00A0Prize\u00A0\r\n\u00A0", "\u00A0\u00A0Prize\u00A0\r\n\u00A0"},
      {"tabs", "Row\tSeat\r\n\t12", "Row\tSeat\r\n\t12"},
      {"CR LF and blank lines", "one\r\n\r\nthree\r\n", "one\r\n\r\nthree\r\n"},
      {"lone CR and lone LF", "one\rtwo\nthree", "one\r\ntwo\r\nthree"},
  };
  for (const auto& c : cases) {
    for (bool inDocument : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (inDocument ? ", in the document" : ", held"));
      mle->CAPTION(c.text);
      if (inDocument) mle->LINECOUNT();  // puts the text into the document
      EXPECT_EQ(mle->CAPTION(), c.back);
    }
  }
}

// LINES lays a text out the way the edit wraps it, laying out only the lines asked for: the same
// lines as GETLINE, whatever the text, width, font and alignment.
TEST_F(ControlsTest, LinesAreTheEditsOwnWrappedLinesUpToTheCountAsked) {
  Form form;
  auto* mle = form.control<MULTILINEEDIT>(3);
  std::string words;
  for (int i = 0; words.size() < 3000; ++i) words += (i % 5 == 0 ? "a " : i % 3 == 0 ? "shorter, " : "tickets-for-all ");
  std::string nbsp;
  while (nbsp.size() < 9000) nbsp += "prize\u00A0";
  std::string unbroken;
  for (int i = 0; i < 2500; ++i) unbroken += static_cast<char>('a' + (i * 7) % 26);
  const struct {
    const char* what;
    std::string text;
  } texts[] = {
      {"empty", ""},
      {"lines with blank ones between", "first\r\n\r\nthird line\r\n\r\n"},
      {"one long paragraph of words", words},
      {"a paragraph without a place to break", unbroken},
      {"paragraphs of both kinds", words.substr(0, 700) + "\r\n" + unbroken.substr(0, 900) + "\r\n  indented\ttab"},
      {"blanks at the wrap", std::string(30, 'x') + std::string(60, ' ') + std::string(30, 'y')},
      {"words and a run of 6000 characters without a blank", words.substr(0, 500) + std::string(6000, 'r') + words.substr(0, 500)},
      {"words joined by no-break spaces", nbsp},
  };
  const int widths[] = {150, 37, 401};
  const TextAlign aligns[] = {TextAlign::Left, TextAlign::Center, TextAlign::Right};
  for (const auto& t : texts) {
    for (int w = 0; w < 3; ++w) {
      SCOPED_TRACE(std::string(t.what) + ", width " + std::to_string(widths[w]));
      mle->SIZE(Dimension{widths[w], 40});
      mle->ALIGNMENT(aligns[w]);
      mle->FONT(w == 1 ? QFont("Liberation Serif", 15) : QFont("Liberation Sans", 9));
      mle->CAPTION(t.text);
      // The lines of a hidden edit, whose text is not in its document yet, and the same lines
      // once the edit's document holds the text.
      std::vector<std::vector<std::string>> asked[2];
      for (auto& lines : asked) {
        for (int n : {100000, 0, 1, 3, 17}) lines.push_back(mle->LINES(n));
        mle->LINECOUNT();  // puts the text into the document
      }
      // The lines of the edit's own document, laid out whole at the edit's width.
      auto* edit = static_cast<QTextEdit*>(mle->widget());
      edit->document()->setTextWidth(edit->width() - 2 * edit->frameWidth());
      edit->document()->size();
      std::vector<std::string> all;
      for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next()) {
        if (b.layout()->lineCount() == 0) all.push_back(b.text().toStdString());
        for (int i = 0; i < b.layout()->lineCount(); ++i)
          all.push_back(b.text().mid(b.layout()->lineAt(i).textStart(), b.layout()->lineAt(i).textLength()).toStdString());
      }
      ASSERT_EQ(static_cast<int>(all.size()), mle->LINECOUNT());
      for (int placed = 0; placed < 2; ++placed) {
        SCOPED_TRACE(placed ? "text in the document" : "text held");
        EXPECT_EQ(asked[placed][0], all);
        int k = 1;
        for (int n : {0, 1, 3, 17}) {
          const std::vector<std::string> first(all.begin(), all.begin() + std::min<std::size_t>(n, all.size()));
          EXPECT_EQ(asked[placed][k++], first) << n << " lines";
        }
      }
    }
  }
}
// An edit that shows without the focus keeps in its document only the lines it can show, and
// draws what it draws with the whole text; the whole text goes in when the user turns to the
// edit (here the focus), and none of this is a change of the text.
TEST_F(ControlsTest, AnEditWithoutTheFocusLaysOutOnlyWhatItShowsAndDrawsTheSame) {
  Form form;
  form.widget()->show();
  auto* mle = form.control<MULTILINEEDIT>(3);
  mle->SHOW();
  auto* edit = static_cast<QTextEdit*>(mle->widget());
  std::string words, unbroken, lines;
  while (words.size() < 20000) words += "raffle tickets, prize ";
  for (int i = 0; unbroken.size() < 20000; ++i) unbroken += static_cast<char>('a' + i * 7 % 26);
  for (int i = 1; lines.size() < 20000; ++i) lines += "line " + std::to_string(i) + "\r\n";
  QFont big("Liberation Sans");
  big.setPixelSize(96);
  const struct {
    const char* what;
    std::string text;
    QFont font;
    int width;
    TextAlign align;
  } cases[] = {
      {"two short lines", "Grand prize\r\nSecond prize", QFont("Liberation Sans", 9), 150, TextAlign::Center},
      {"a long line of words", words, QFont("Liberation Serif", 15), 180, TextAlign::Left},
      {"a long line without a blank", unbroken, QFont("Liberation Sans", 9), 150, TextAlign::Right},
      {"short lines", lines, QFont("Liberation Sans", 9), 150, TextAlign::Left},
      // Each line holds one letter; below 4096 characters without a blank the edit's own layout
      // puts all but the first on its second line.
      {"96-pixel W in a box narrower than a W", std::string(5000, 'W'), big, 20, TextAlign::Center},
      {"fewer 96-pixel letters", unbroken.substr(0, 3000), big, 20, TextAlign::Center},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    mle->SIZE(Dimension{c.width, 300});
    mle->FONT(c.font);
    mle->ALIGNMENT(c.align);
    mle->CAPTION(c.text);
    QCoreApplication::processEvents();
    const QImage head = edit->grab().toImage();
    bool inked = false;
    for (int y = 0; y < head.height() && !inked; ++y)
      for (int x = 0; x < head.width() && !inked; ++x) inked = qGray(head.pixel(x, y)) < 128;
    EXPECT_TRUE(inked);  // the text shows
    // The lines the edit laid out: those of its view and a few more.
    int laidOut = 0;
    for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next()) laidOut += b.layout()->lineCount();
    EXPECT_LE(laidOut, 300 / QFontMetrics(c.font).height() + 6);
    const int text = QString::fromStdString(c.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).size();
    EXPECT_EQ(mle->CAPTION(), c.text);
    const auto changes = form.changes.size();
    QFocusEvent focus(QEvent::FocusIn), away(QEvent::FocusOut);
    QCoreApplication::sendEvent(edit, &focus);
    EXPECT_EQ(edit->toPlainText().size(), text);
    EXPECT_EQ(form.changes.size(), changes);
    QCoreApplication::sendEvent(edit, &away);  // no caret in the picture
    EXPECT_EQ(edit->grab().toImage(), head);
  }
}

TEST_F(ControlsTest, CustomControlPaintsItselfAndLetsMouseThroughWhenDisabled) {
  struct Canvas : DIALOGWINDOW {
    using DIALOGWINDOW::DIALOGWINDOW;
    int windowDowns = 0;
    void MOUSEBUTTONDOWN(const MouseEvent&) override { ++windowDowns; }
  };
  struct Swatch : CUSTOMCONTROL {
    using CUSTOMCONTROL::CUSTOMCONTROL;
    int downs = 0;
    void EXPOSE(ExposeEvent& e) override { e.fillBox(BoundingBox{{0, 0}, {10, 5}}, Qt::red); }
    void MOUSEBUTTONDOWN(const MouseEvent&) override { ++downs; }
  };
  static constexpr std::array<ControlTemplate, 0> none{};
  Canvas window(nullptr, DialogTemplate{"Canvas", "", 0, 0, 100, 100, "MS Shell Dlg", 8, DialogFrame::Modal, true, none});
  auto* swatch = new Swatch(&window, 7, Point{0, 0}, Dimension{20, 20});
  swatch->SHOW();
  QImage image(20, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  swatch->widget()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(image.pixelColor(0, 19), QColor(Qt::red));  // bottom-left corner, y up
  EXPECT_EQ(image.pixelColor(0, 14), QColor(Qt::white));  // above the 5-pixel box

  window.widget()->show();  // shown without running it modally
  QTest::mouseClick(swatch->widget(), Qt::LeftButton);
  EXPECT_EQ(swatch->downs, 1);
  swatch->MOUSETHROUGHWHENDISABLED(true);
  swatch->DISABLE();
  const QPoint inside = swatch->widget()->mapTo(window.canvas(), QPoint(5, 5));
  QTest::mouseClick(window.canvas()->childAt(inside) ? window.canvas()->childAt(inside) : window.canvas(),
                    Qt::LeftButton, Qt::NoModifier, inside);
  EXPECT_EQ(swatch->downs, 1);
  EXPECT_EQ(window.windowDowns, 1);

  // Every kind of control does the same when disabled, and takes the mouse again when enabled.
  auto* edit = new SINGLELINEEDIT(&window, 8, Point{50, 50}, Dimension{40, 20});
  edit->SHOW();
  const QPoint onEdit = edit->widget()->geometry().center();
  edit->DISABLE();
  EXPECT_EQ(window.canvas()->childAt(onEdit), nullptr);
  edit->ENABLE();
  EXPECT_EQ(window.canvas()->childAt(onEdit), edit->widget());
  window.ENDDIALOG(0);
}

TEST_F(ControlsTest, OneShotTimerFiresOnceAndDestroyedControlsAreGone) {
  struct Timed : DIALOGWINDOW {
    using DIALOGWINDOW::DIALOGWINDOW;
    int fired = 0;
    void TIMER() override { ++fired; }
  };
  Timed window(nullptr, kForm, false);
  window.REGISTERTIMER(0);
  QTest::qWait(50);
  QTest::qWait(50);
  EXPECT_EQ(window.fired, 1);

  QPointer<Control> edit = window.CONTROL(4);
  ASSERT_TRUE(edit);
  edit->DESTROY();
  EXPECT_EQ(window.CONTROL(4), nullptr);
  guitest::flushDeletes();
  EXPECT_TRUE(edit.isNull());
}

TEST_F(ControlsTest, UpDownKeepsItsRangeAndItsBuddyEdit) {
  struct Spin : DIALOGWINDOW {
    using DIALOGWINDOW::DIALOGWINDOW;
    int spins = 0;
    void VERTICALSPIN(const ControlEvent&) override { ++spins; }
  };
  Spin window(nullptr, kForm, false);
  auto* buddy = window.control<SINGLELINEEDIT>(4);
  auto* spin = new UPDOWN(&window, 9, Point{100, 10}, Dimension{12, 20});
  spin->RANGE(10, -2);  // given either way round
  spin->BUDDY(buddy);
  EXPECT_EQ(spin->VALUE(), 0);
  EXPECT_EQ(buddy->CAPTION(), "0");
  buddy->CAPTION("9");  // the user typed into the buddy: spinning goes on from there
  spin->SPINUP();
  spin->SPINUP();
  EXPECT_EQ(spin->VALUE(), 10);  // clamped at the top
  EXPECT_EQ(buddy->CAPTION(), "10");
  spin->VALUE(-50);
  EXPECT_EQ(buddy->CAPTION(), "-2");
  spin->SPINDOWN();
  EXPECT_EQ(spin->VALUE(), -2);
  EXPECT_EQ(window.spins, 3);
}

TEST_F(ControlsTest, ListViewRowsAreReadByColumnNameWhateverTheColumnOrder) {
  struct Blocks : DIALOGWINDOW {
    using DIALOGWINDOW::DIALOGWINDOW;
    int selections = 0;
    void LISTVIEWSELECT(const ControlEvent&) override { ++selections; }
  };
  static constexpr std::array controls{
      ControlTemplate{102, ControlKind::ListView, "LISTVIEW1", "", 12, 57, 434, 121, TextAlign::Left, style::MultiSelect}};
  Blocks dialog(nullptr, DialogTemplate{"Blocks", "", 0, 0, 450, 200, "MS Shell Dlg", 8, DialogFrame::Modal, true, controls});
  auto* list = dialog.control<LISTVIEW>(102);
  ASSERT_NE(list, nullptr);
  list->ADDCOLUMN("SECTION", 25, "SECTION BLOCK");
  list->ADDCOLUMN("FIRSTROW", 8);
  list->ADDCOLUMN("USEROWI", 9, "Use Row I");
  list->ADDCOLUMN("ODDEVENALL", 4);
  list->COLUMNCAPTION("ODDEVENALL", "Odd/Even/Both");
  list->FULLROWSELECT(true);
  list->HEADERDRAGDROP(true);
  EXPECT_EQ(list->ADDITEM({{"SECTION", "Orchestra"}, {"FIRSTROW", "A"}, {"USEROWI", "F"}, {"NOSUCH", "x"}}), 1);
  EXPECT_EQ(list->ADDITEM({{"FIRSTROW", "1"}, {"SECTION", "Balcony"}}), 2);
  EXPECT_EQ(list->ADDITEM({{"SECTION", "Box"}}), 3);
  auto* tree = static_cast<QTreeWidget*>(list->widget());
  EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("SECTION BLOCK"));
  EXPECT_EQ(tree->headerItem()->text(1), QStringLiteral("FIRSTROW"));
  // Every header shows whole, whether its width in characters holds it or not.
  const QFontMetrics headerFont(tree->header()->font());
  for (int column = 0; column < tree->columnCount(); ++column)
    EXPECT_GT(tree->columnWidth(column), headerFont.horizontalAdvance(tree->headerItem()->text(column)))
        << tree->headerItem()->text(column).toStdString();
  EXPECT_GE(tree->columnWidth(0), 25 * tree->fontMetrics().averageCharWidth());  // wide enough already

  tree->header()->moveSection(0, 3);  // the user drags the first column to the end
  EXPECT_EQ(list->columnNames(), (std::vector<std::string>{"FIRSTROW", "USEROWI", "ODDEVENALL", "SECTION"}));
  EXPECT_EQ(list->GETITEMTEXT(2, "section"), "Balcony");
  EXPECT_EQ(list->GETITEMTEXT(2, "USEROWI"), "");
  EXPECT_EQ(list->GETITEMTEXT(4, "SECTION"), "");

  EXPECT_TRUE(list->SELECTEDITEMS().empty());
  list->SELECTITEM(3);
  list->SELECTITEM(1);
  EXPECT_EQ(list->SELECTEDITEMS(), (std::vector<int>{1, 3}));  // in list order
  EXPECT_GE(dialog.selections, 2);
  list->DELETEALL();
  EXPECT_EQ(list->ITEMCOUNT(), 0);
  EXPECT_TRUE(list->SELECTEDITEMS().empty());
}

}  // namespace
