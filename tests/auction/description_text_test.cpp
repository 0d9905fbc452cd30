// A description's text goes through "Description field edit" whole, however long it is, in the
// raffle, theater and auction designers: a stored text of 50,000 characters comes back whole from
// OK without a change, one of 32,768 keeps its last character, and a text of 50,000 characters
// pasted into the dialog is taken whole; each is saved, read back by python3-dbf and found again
// when the composition is opened anew.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <algorithm>
#include <ostream>

#include "auction_fixture.h"
#include "designer/window/tickets.h"
#include "platform/gui/message_box.h"
#include "platform/gui/test_seam.h"
#include "platform/gui/toolbar.h"
#include "shell/standardshellwindow.h"
#include "tables/layouts/layouts.h"

using namespace platform::gui;
namespace seam = platform::gui::test;

namespace {

struct Designer {
  const char* what;
  const char* formatArg;  // a ticket designer's format, or empty for the auction designer
  const char* formatId;
};

class DescriptionText : public auctiontest::AuctionTest, public ::testing::WithParamInterface<Designer> {
 protected:
  // A stored composition of that name whose one description holds `text`; its record number.
  long store(const std::string& name, const std::string& text) {
    LAYOUTS layouts;
    EXPECT_TRUE(layouts.APPEND());
    const long recno = layouts.RECNO();
    layouts.FIELDPUT("FOID", platform::Value(std::string(GetParam().formatId)));
    layouts.FIELDPUT("LODE", platform::Value(name));
    layouts.FIELDPUT("DE1", platform::Value("10-1370000Arial" + std::string(27, ' ') + "000000000" +
                                            "  100  100  300   50LCD"));
    layouts.FIELDPUT("DT1", platform::Value(text));
    EXPECT_TRUE(layouts.CLOSE());
    return recno;
  }

  DesignerWindow* openComposition(const std::string& name) {
    if (*GetParam().formatArg == '\0') return openLayout(name);
    TICKETLAYOUTNAME() = name;
    return open(GetParam().formatArg, clickOpen);
  }

  // Selects the description and edits it through its popup's "Edit field" with `drive`.
  static void editDescription(DesignerWindow& w, std::function<void(DIALOGWINDOW&)> drive) {
    w.OSELEDIT = w.ODE[1];
    seam::driveDialog(std::move(drive), "EditDesc");
    ASSERT_TRUE(w.CALLMETHOD("DESCEDIT"));
  }

  // Saves the composition over itself from the toolbar, closes the designer and opens it again.
  DesignerWindow* saveAndReopen(DesignerWindow* w, const std::string& name) {
    answerSave(name);
    seam::answerBox(BOXREPLYOK);  // "Name already exists." - overwritten
    shell->TOOLBAR()->CLICK(13115);
    EXPECT_FALSE(w->LCHANGE);
    w->DESTROY();
    designertest::flushEvents();
    return openComposition(name);
  }

  // The description's text in the table as python3-dbf reads it.
  std::string stored(long recno) {
    std::string line = designertest::readWithPythonDbf(path("TLAYOUTS.DBF"), static_cast<int>(recno - 1), "dt1");
    while (!line.empty() && line.back() == '\n') line.pop_back();
    return line.substr(line.find('=') + 1);
  }
};

void PrintTo(const Designer& d, std::ostream* out) { *out << d.what; }

// Whether a text is the one expected, said by its length and its end rather than by its
// thousands of characters.
::testing::AssertionResult whole(const std::string& text, const std::string& expected) {
  if (text == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << text.size() << " characters ending in \""
                                       << text.substr(text.size() - std::min<std::size_t>(text.size(), 12))
                                       << "\" where " << expected.size() << " ending in \""
                                       << expected.substr(expected.size() - std::min<std::size_t>(expected.size(), 12))
                                       << "\" were expected";
}

// Words up to `size` characters, ending in `last`.
std::string words(std::size_t size, const std::string& last) {
  std::string text;
  for (int n = 1; text.size() < size; ++n) text += "Prize " + std::to_string(n) + " ";
  text.resize(size - last.size());
  return text + last;
}

}  // namespace

TEST_P(DescriptionText, OkOnAnUntouchedStoredTextKeepsItWhole) {
  for (const std::size_t size : {std::size_t{50000}, std::size_t{32768}}) {
    SCOPED_TRACE(size);
    const std::string text = words(size, size == 50000 ? " END" : "Z");
    const std::string name = "Long " + std::to_string(size);
    const long recno = store(name, text);
    DesignerWindow* w = openComposition(name);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->ODE[1]);
    ASSERT_TRUE(whole(w->ODE[1]->CTEXT, text));

    std::string shown;
    editDescription(*w, [&shown](DIALOGWINDOW& d) {
      shown = d.control<SINGLELINEEDIT>(100)->CAPTION();
      d.clickButton(102);
    });
    EXPECT_TRUE(whole(shown, text));
    EXPECT_TRUE(whole(w->ODE[1]->CTEXT, text));
    EXPECT_TRUE(w->LCHANGE);

    w = saveAndReopen(w, name);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->ODE[1]);
    EXPECT_TRUE(whole(w->ODE[1]->CTEXT, text));
    EXPECT_TRUE(whole(stored(recno), text));
    w->DESTROY();
    designertest::flushEvents();
  }
}

TEST_P(DescriptionText, APastedTextIsTakenWhole) {
  const long recno = store("Pasted", "Door prize");
  DesignerWindow* w = openComposition("Pasted");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->ODE[1]);
  const std::string pasted = words(50000, " END");
  editDescription(*w, [&pasted](DIALOGWINDOW& d) {
    QWidget* edit = d.control<SINGLELINEEDIT>(100)->widget();
    QGuiApplication::clipboard()->setText(QString::fromStdString(pasted));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    d.clickButton(102);
  });
  EXPECT_TRUE(whole(w->ODE[1]->CTEXT, pasted));

  w = saveAndReopen(w, "Pasted");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->ODE[1]);
  EXPECT_TRUE(whole(w->ODE[1]->CTEXT, pasted));
  EXPECT_TRUE(whole(stored(recno), pasted));
}

INSTANTIATE_TEST_SUITE_P(Designers, DescriptionText,
                         ::testing::Values(Designer{"Raffle", "T3012", "T301"}, Designer{"Theater", "T6012", "T601"},
                                           Designer{"Auction", "", "AU01"}),
                         [](const ::testing::TestParamInfo<Designer>& info) { return std::string(info.param.what); });
