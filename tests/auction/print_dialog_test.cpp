// The auction print dialog, driven as the user would, and the opening and numbering part it shares
// with the raffle print dialog, run over both.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <cstring>

#include "auction/fields_printing/au_print_dlg.h"
#include "printing/tk_print_dlg.h"
#include "designer/designer_fixture.h"
#include "platform/gui/message_box.h"
#include "platform/gui/test_seam.h"
#include "tests/printing/recording_run.h"

namespace {

using namespace platform::gui;
namespace seam = platform::gui::test;

constexpr int kPrint = 100, kSetup = 101, kCancel = 102, kAdjust = 103, kQuantity = 104, kStart = 107,
              kConsecutive = 109, kBooklets = 110, kPrefix = 113;
// The raffle dialog has its prefix box at 111; its other numbering controls have the same ids.
constexpr int kRafflePrefix = 111;

class AuctionPrintDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    designertest::ensureApplication();
    seam::reset();
    run.tickets = 2;  // the auction sheet's cards
  }
  void TearDown() override {
    EXPECT_EQ(seam::pending(), 0u);
    seam::reset();
  }
  static std::string text(DIALOGWINDOW& d, int id) { return d.CONTROL(id)->CAPTION(); }
  RecordingRun run;
};

}  // namespace

// Both dialogs open on one sheet's worth, numbered consecutively from their first number with
// the prefix, and with the format's saved adjustments; booklets offer five sheets' worth and
// consecutive one sheet's worth again. Setup goes to the printer; Cancel ends with 0.
struct Opening {
  const char* caption;
  long perSheet;
  const char* oneSheet;
  const char* fiveSheets;
  const char* start;
  int prefixBox;
};

template <class Dialog>
void opensOnOneSheetsWorth(RecordingRun& run, const Opening& o) {
  run.tickets = o.perSheet;
  run.aprints[28] = 12.0;
  run.aprints[29] = -3.0;
  run.aprints[30] = 5.0;
  run.aprints[31] = std::string("3-up ticket with stub");
  Dialog d(run);
  EXPECT_EQ(d.CAPTION(), o.caption);
  EXPECT_EQ(d.CONTROL(kQuantity)->CAPTION(), o.oneSheet);
  EXPECT_EQ(d.CONTROL(kStart)->CAPTION(), o.start);
  EXPECT_TRUE(d.template control<RADIOBUTTON>(kConsecutive)->PRESSED());
  EXPECT_TRUE(d.template control<CHECKBOX>(o.prefixBox)->CHECKED());
  EXPECT_EQ(d.NHADJ, 12);
  EXPECT_EQ(d.NVADJ, -3);
  EXPECT_EQ(d.NSADJ, 5);
  d.clickButton(kBooklets);
  EXPECT_FALSE(d.LROW);
  EXPECT_EQ(d.CONTROL(kQuantity)->CAPTION(), o.fiveSheets);
  d.clickButton(kConsecutive);
  EXPECT_TRUE(d.LROW);
  EXPECT_EQ(d.CONTROL(kQuantity)->CAPTION(), o.oneSheet);
  d.clickButton(kSetup);
  EXPECT_EQ(run.setups, 1);
  EXPECT_FALSE(d.isEnded());
  d.clickButton(kCancel);
  EXPECT_TRUE(d.isEnded());
  EXPECT_EQ(d.RESULT(), 0);
}

TEST_F(AuctionPrintDialog, BothDialogsOpenOnOneSheetsWorth) {
  RecordingRun raffle, auction;
  {
    SCOPED_TRACE("raffle");
    opensOnOneSheetsWorth<TKPRINTDLG>(raffle, {"Print Raffle Tickets", 3, "   3", "  15", "1", kRafflePrefix});
  }
  {
    SCOPED_TRACE("auction");
    opensOnOneSheetsWorth<AUPRINTDLG>(auction, {"Print Auction Sheets", 2, "  2", " 10", "001", kPrefix});
  }
}

TEST_F(AuctionPrintDialog, WithoutNumberFieldsTheNumberingIsDisabledAndPrintStillReturnsTheDefaults) {
  run.numbered = false;
  AUPRINTDLG d(run);
  for (int id : {kConsecutive, kBooklets, kPrefix, kStart}) EXPECT_FALSE(d.CONTROL(id)->ISENABLED()) << id;
  for (int id : {kQuantity, kPrint, kSetup, kCancel, kAdjust}) EXPECT_TRUE(d.CONTROL(id)->ISENABLED()) << id;
  d.clickButton(kPrint);
  EXPECT_EQ(d.RESULT(), 1);
  EXPECT_EQ(d.NSTART, "001");
  EXPECT_TRUE(d.LROW);
  EXPECT_FALSE(d.LNONO);
  EXPECT_EQ(run.copies, 1);
}

// What the user types reaches the edits as the raffle dialog takes it: the starting number keeps
// its digits only (at most six), so "abc-1" starts at 1 rather than printing from 0.
TEST_F(AuctionPrintDialog, StartingNumberTakesDigitsOnly) {
  struct Case {
    const char* typed;
    const char* kept;
  };
  for (const Case& c : {Case{"abc-1", "1"}, Case{"0012", "0012"}, Case{" 7x", "7"}, Case{"1234567", "123456"}}) {
    AUPRINTDLG d(run);
    auto* edit = qobject_cast<QLineEdit*>(d.CONTROL(kStart)->widget());
    ASSERT_NE(edit, nullptr);
    edit->clear();
    QTest::keyClicks(edit, c.typed);
    EXPECT_EQ(text(d, kStart), c.kept) << c.typed;
    d.clickButton(kPrint);
    EXPECT_EQ(d.NSTART, c.kept) << c.typed;
    EXPECT_EQ(d.RESULT(), 1);
  }
}

// The numbering part the raffle and the auction print dialogs share, run over both.

// Print, and the dialog ends with 1 holding the quantity and the starting number.
template <class Dialog>
void printsTheRun(Dialog& d, long quantity, const std::string& start) {
  d.clickButton(kPrint);
  EXPECT_TRUE(d.isEnded());
  EXPECT_EQ(d.RESULT(), 1);
  EXPECT_EQ(d.NCARDS, quantity);
  EXPECT_EQ(d.NSTART, start);
}

template <class Dialog>
void overflowWarningAndThePrefixReadAtEachPrint(RecordingRun& run, int prefixBox) {
  Dialog d(run);
  d.setText(kStart, "002");
  d.setText(kQuantity, "999");
  d.template control<CHECKBOX>(prefixBox)->CHECKED(false);
  seam::answerBox(BOXREPLYCANCEL);
  d.clickButton(kPrint);
  ASSERT_EQ(seam::boxes().size(), 1u);
  EXPECT_EQ(seam::boxes()[0].title, "Warning! Overflow will occur");
  EXPECT_EQ(seam::boxes()[0].text,
            "Quantity requested will excede number range for specified starting number. Continue print?");
  EXPECT_EQ(seam::boxes()[0].style, BOXOKCANCEL + BOXICONSTOP);
  EXPECT_FALSE(d.isEnded());
  EXPECT_TRUE(d.LNONO);
  // The user checks the box again and asks for fewer: 2 + 998 stays within three digits, no
  // warning, and the prefix is back.
  d.template control<CHECKBOX>(prefixBox)->CHECKED(true);
  d.setText(kQuantity, "998");
  printsTheRun(d, 998, "002");
  EXPECT_FALSE(d.LNONO);
}

// The overflow warning: start + quantity beyond 10 to the power of the starting number's length
// when it begins with "0" (1 to 6 characters), else beyond 1,000,000. OK prints, Cancel stays.
// The quantity has as many digits as the dialog's field holds (4 for raffle tickets, 3 for
// auction cards).
template <class Dialog>
void overflowWarningAtTheRangeOfTheStartingNumber(RecordingRun& run, std::size_t quantityDigits) {
  struct Case { const char* start; const char* quantity; bool warns; };
  const Case cases[] = {
      {"001", "999", false}, {"001", "1000", true}, {"002", "999", true}, {"000", "1000", false},
      {"007", "993", false}, {"007", "994", true}, {"00", "100", false}, {"00", "101", true},
      // A lone 0 allows 10, although its numbers print six digits wide.
      {"0", "10", false}, {"0", "11", true},
      {"995000", "5000", false}, {"995000", "5001", true}, {"999999", "2", true}, {"1", "9999", false},
  };
  for (const Case& c : cases) {
    if (std::strlen(c.quantity) > quantityDigits) continue;
    for (int reply : {BOXREPLYCANCEL, BOXREPLYOK}) {
      SCOPED_TRACE(std::string(c.start) + " + " + c.quantity + (reply == BOXREPLYOK ? " OK" : " Cancel"));
      seam::reset();
      Dialog d(run);
      d.setText(kStart, c.start);
      d.setText(kQuantity, c.quantity);
      if (c.warns) seam::answerBox(reply);
      d.clickButton(kPrint);
      const bool printed = !c.warns || reply == BOXREPLYOK;
      EXPECT_EQ(d.isEnded(), printed);
      if (printed) EXPECT_EQ(d.RESULT(), 1);
      ASSERT_EQ(seam::boxes().size(), c.warns ? 1u : 0u);
      if (c.warns) {
        EXPECT_EQ(seam::boxes()[0].title, "Warning! Overflow will occur");
        EXPECT_EQ(seam::boxes()[0].text,
                  "Quantity requested will excede number range for specified starting number. Continue print?");
        EXPECT_EQ(seam::boxes()[0].style, BOXOKCANCEL + BOXICONSTOP);
      }
      if (!c.warns) break;
    }
  }
}

// Print takes the run as the dialog shows it and sets one copy: the quantity, the starting
// number as typed, booklet numbering and the prefix.
template <class Dialog>
void printTakesTheRunAndSetsOneCopy(RecordingRun& run) {
  Dialog d(run);
  d.setText(kQuantity, "200");
  d.setText(kStart, "0001");
  d.clickButton(kBooklets);  // rewrites the quantity with the booklet default
  d.setText(kQuantity, "200");
  printsTheRun(d, 200, "0001");
  EXPECT_FALSE(d.LROW);
  EXPECT_FALSE(d.LNONO);
  EXPECT_EQ(run.copies, 1);
}

// A quantity of none prints nothing: Print says so, before any overflow test, and the dialog
// stays open with the cursor in the quantity; a quantity then given prints.
template <class Dialog>
void printRefusesAQuantityOfNone(RecordingRun& run) {
  for (const char* quantity : {"", "0", "000"}) {
    SCOPED_TRACE(std::string("quantity \"") + quantity + "\"");
    seam::reset();
    Dialog d(run);
    d.setText(kStart, "999999");
    d.setText(kQuantity, quantity);
    seam::answerBox(BOXREPLYOK);
    d.clickButton(kPrint);
    EXPECT_FALSE(d.isEnded());
    ASSERT_EQ(seam::boxes().size(), 1u);
    EXPECT_EQ(seam::boxes()[0].title, "Warning");
    EXPECT_EQ(seam::boxes()[0].text, "Enter a quantity of 1 or more to continue print job.");
    EXPECT_EQ(seam::boxes()[0].style, BOXOK + BOXICONEXCLAMATION);
    QWidget* edit = d.CONTROL(kQuantity)->widget();
    EXPECT_EQ(edit->window()->focusWidget(), edit);
    d.setText(kStart, "1");
    d.setText(kQuantity, "4");
    printsTheRun(d, 4, "1");
  }
}

TEST_F(AuctionPrintDialog, NumberingSharedWithTheRaffleDialog) {
  {
    SCOPED_TRACE("raffle");
    printTakesTheRunAndSetsOneCopy<TKPRINTDLG>(run);
    run.copies = -1;
    overflowWarningAndThePrefixReadAtEachPrint<TKPRINTDLG>(run, kRafflePrefix);
    seam::reset();
    printRefusesAQuantityOfNone<TKPRINTDLG>(run);
  }
  seam::reset();
  {
    SCOPED_TRACE("auction");
    printTakesTheRunAndSetsOneCopy<AUPRINTDLG>(run);
    overflowWarningAndThePrefixReadAtEachPrint<AUPRINTDLG>(run, kPrefix);
    seam::reset();
    printRefusesAQuantityOfNone<AUPRINTDLG>(run);
  }
}

TEST_F(AuctionPrintDialog, OverflowWarningAtTheRangeOfTheStartingNumberInBothDialogs) {
  {
    SCOPED_TRACE("raffle");
    overflowWarningAtTheRangeOfTheStartingNumber<TKPRINTDLG>(run, 4);
  }
  {
    SCOPED_TRACE("auction");
    overflowWarningAtTheRangeOfTheStartingNumber<AUPRINTDLG>(run, 3);
  }
}
