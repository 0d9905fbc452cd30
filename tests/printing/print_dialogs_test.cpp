// The raffle and theater print dialogs, the adjustments dialog and the abort box, driven as the
// user would.
#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>
#include <fstream>

#include "platform/gui/message_box.h"
#include "print_fixture.h"
#include "platform/printing/printer.h"
#include "platform/printing/recording_device.h"
#include "printing/print_abort.h"
#include "printing/print_adjust.h"
#include "printing/tk_print_dlg.h"
#include "printing/tt_print_dlg.h"

namespace {

using namespace platform::gui;
namespace seam = platform::gui::test;

// Raffle dialog controls.
constexpr int kPrint = 100, kAdjust = 103, kQuantity = 104, kQuantityLabel = 105,
              kStartLabel = 106, kStart = 107, kConsecutive = 109, kBooklets = 110, kPrefix = 111, kModes = 114;

using RafflePrintDialog = PrintDialogTest;

// How the dialog opens (one sheet's worth, consecutive, the prefix, the format's adjustments),
// Setup and Cancel are shared with the auction print dialog and tested over both
// (tests/auction/print_dialog_test.cpp).

TEST_F(RafflePrintDialog, WithoutNumberFieldsOnlyStandardModeAndNoNumbering) {
  // The recording run answers hasNumberField with this flag, so the format looks as if it had no
  // number field: only one mode is offered, and the numbering controls stay disabled while
  // quantity, mode, Print and Adjust stay usable.
  run.numbered = false;
  TKPRINTDLG d(run);
  EXPECT_EQ(items(d, kModes), (std::vector<std::string>{"Standard print mode"}));
  for (int id : {kConsecutive, kBooklets, kPrefix, kStart}) EXPECT_FALSE(enabled(d, id)) << id;
  for (int id : {kQuantity, kModes, kPrint, kAdjust}) EXPECT_TRUE(enabled(d, id)) << id;
  choose(d, kModes, 1);  // choosing the one mode again keeps them disabled
  for (int id : {kConsecutive, kBooklets, kPrefix, kStart}) EXPECT_FALSE(enabled(d, id)) << id;
}

TEST_F(RafflePrintDialog, OneUpFormatSpeaksOfSheets) {
  // Slot 31 holds the format's description and run.tickets is what NCARDS answers. With one ticket
  // to a sheet the dialog is expected to talk of sheets and to open the quantity at "   1", the
  // leading blanks included.
  run.aprints[31] = std::string("1 up full page, 8.5 x 11 in");
  run.tickets = 1;
  TKPRINTDLG d(run);
  EXPECT_EQ(d.CAPTION(), "Print Sheets");
  EXPECT_EQ(text(d, kQuantityLabel), "Enter number of sheets required");
  EXPECT_EQ(text(d, kStartLabel), "Enter starting number");
  EXPECT_EQ(text(d, kPrefix), "Print ''No. ''  before each number");
  EXPECT_EQ(text(d, kQuantity), "   1");
}

TEST_F(RafflePrintDialog, PrintModesDisableNumberingInModeTwoOnly) {
  TKPRINTDLG d(run);
  EXPECT_EQ(items(d, kModes),
            (std::vector<std::string>{"Standard print mode", "Print numbers only", "Print text and images only"}));
  EXPECT_EQ(d.NPMODE, 1);
  struct Case { int item; long mode; bool numbering; };
  // The list order is not the mode order: item 2 is mode 3 and item 3 is mode 2. Item 3 is chosen
  // twice so numbering is seen to switch off again after mode 3 switched it on, and the run ends
  // on item 1 for the standard mode.
  for (const Case& c : {Case{3, 2, false}, Case{2, 3, true}, Case{3, 2, false}, Case{1, 1, true}}) {
    choose(d, kModes, c.item);
    EXPECT_EQ(d.NPMODE, c.mode);
    for (int id : {kConsecutive, kBooklets, kPrefix, kStart}) EXPECT_EQ(enabled(d, id), c.numbering) << c.mode;
    EXPECT_TRUE(enabled(d, kQuantity));
  }
}

// Print's taking of the run, its overflow warning, its refusal of a quantity of none and its
// reading of the prefix box are shared with the auction print dialog and tested over both
// (tests/auction/print_dialog_test.cpp).

// Adjustments dialog controls.
constexpr int kHorizontal = 101, kHorizontalText = 102, kVertical = 103, kVerticalText = 104, kScale = 108,
              kScaleText = 109, kOk = 111, kAdjustCancel = 112, kSaveBox = 113, kFormatText = 115;

// Slots 28, 29 and 30 hold the format's stored horizontal, vertical and scale adjustments. Slot 31
// holds its name, which is shown with its surrounding blanks trimmed.
TEST_F(RafflePrintDialog, AdjustmentsCancelledOkAndSaved) {
  run.aprints[28] = 1.0;
  run.aprints[29] = 2.0;
  run.aprints[30] = 3.0;
  run.aprints[31] = std::string("  3-up ticket  ");
  TKPRINTDLG d(run);
  // The cases run in turn on the same print dialog, so each adjustments dialog starts from the
  // previous result. Cancel leaves 1, 2, 3. The next case spins to 2, 1, 4. The last spins from
  // there to 3, 0, 5 and stores it. The slots change only in the stored case.
  struct Case { int button; bool save; long h, v, s; bool stored; };
  const Case cases[] = {
      {kAdjustCancel, false, 1, 2, 3, false},  // after spinning: nothing changes
      {kOk, false, 2, 1, 4, false},            // this run only
      {kOk, true, 3, 0, 5, true},              // kept for the format
  };
  for (const Case& c : cases) {
    // The handler is registered by dialog name before the click that opens the adjustments dialog,
    // so it runs against that dialog rather than the print dialog.
    seam::driveDialog(
        [&](DIALOGWINDOW& a) {
          EXPECT_EQ(text(a, kFormatText), "3-up ticket");
          a.control<UPDOWN>(kHorizontal)->SPINUP();
          a.control<UPDOWN>(kVertical)->SPINDOWN();
          a.control<UPDOWN>(kScale)->SPINUP();
          a.control<CHECKBOX>(kSaveBox)->CHECKED(c.save);
          a.clickButton(c.button);
        },
        "PrintAdjustDlg");
    d.clickButton(kAdjust);
    EXPECT_EQ(d.NHADJ, c.h);
    EXPECT_EQ(d.NVADJ, c.v);
    EXPECT_EQ(d.NSADJ, c.s);
    // formatsStored counts UPFORMAT calls, so it reaches one only when the save box was checked
    // and OK pressed.
    EXPECT_EQ(run.formatsStored, c.stored ? 1 : 0);
    EXPECT_EQ(platform::asNumber(run.aprints[28]), c.stored ? c.h : 1);
    EXPECT_EQ(platform::asNumber(run.aprints[29]), c.stored ? c.v : 2);
    EXPECT_EQ(platform::asNumber(run.aprints[30]), c.stored ? c.s : 3);
    // Returning from the adjustments, in any of the three ways, leaves the print dialog open.
    EXPECT_FALSE(d.isEnded());
  }
}

// Positive horizontal steps read as right and negative as left. Vertical runs the other way:
// positive is up and negative is down. A zero in any of the three reads as a bare number.
TEST(PrintAdjustWords, WordsAndScaledRectangle) {
  EXPECT_EQ(PRINTADJUST::horizontalWords(5), "Right 5/32 Inch");
  EXPECT_EQ(PRINTADJUST::horizontalWords(-3), "Left 3/32 Inch");
  EXPECT_EQ(PRINTADJUST::horizontalWords(64), "Right 64/32 Inch");
  EXPECT_EQ(PRINTADJUST::horizontalWords(0), "0");
  EXPECT_EQ(PRINTADJUST::verticalWords(-64), "Down 64/32 Inch");
  EXPECT_EQ(PRINTADJUST::verticalWords(1), "Up 1/32 Inch");
  EXPECT_EQ(PRINTADJUST::scaleWords(-20), "20% smaller than normal");
  EXPECT_EQ(PRINTADJUST::scaleWords(10), "10% larger than normal");
  EXPECT_EQ(PRINTADJUST::scaleWords(0), "0%");
  struct Case { int s; Dimension size; };
  // scaledSize grows the 40 x 60 reference by the percentage and drops the fraction: at 5, 40 x
  // 1.05 = 42 and 60 x 1.05 = 63; at 1, 40.4 and 60.6 give 40 x 60; at -1, 39.6 and 59.4 give 39 x
  // 59.
  for (const Case& c : {Case{20, {48, 72}}, Case{5, {42, 63}}, Case{1, {40, 60}}, Case{-1, {39, 59}},
                        Case{-20, {32, 48}}, Case{10, {44, 66}}, Case{0, {40, 60}}})
    EXPECT_EQ(PRINTADJUST::scaledSize(c.s), c.size) << c.s;
}

using AdjustDialog = PrintDialogTest;

TEST_F(AdjustDialog, TextsAndRectangleFollowTheSpinners) {
  // The 10 given here lands in the scale (NADJS), so the dialog opens with a scaled rectangle of
  // 44 x 66 beside the unchanged 40 x 60 reference.
  PRINTADJUST a(nullptr, PrintAdjustments{10, 0, 0}, "x");
  EXPECT_EQ(a.CAPTION(), "Print adjustments");
  EXPECT_EQ(text(a, kHorizontalText), "0");
  EXPECT_EQ(text(a, kVerticalText), "0");
  EXPECT_EQ(text(a, kScaleText), "10% larger than normal");
  EXPECT_EQ(a.scaledRectangle().SIZE(), (Dimension{44, 66}));
  EXPECT_EQ(a.referenceRectangle().SIZE(), (Dimension{40, 60}));
  EXPECT_EQ(a.scaledRectangle().ORIGIN(), (Point{320, 190}));
  // Ten plus fifteen steps would be 25, so the check of 20 shows the clamp.
  for (int i = 0; i < 15; ++i) a.control<UPDOWN>(kScale)->SPINUP();  // stops at 20
  EXPECT_EQ(text(a, kScaleText), "20% larger than normal");
  EXPECT_EQ(a.scaledRectangle().SIZE(), (Dimension{48, 72}));
  for (int i = 0; i < 3; ++i) a.control<UPDOWN>(kHorizontal)->SPINDOWN();
  EXPECT_EQ(text(a, kHorizontalText), "Left 3/32 Inch");
  a.control<UPDOWN>(kVertical)->SPINUP();
  EXPECT_EQ(text(a, kVerticalText), "Up 1/32 Inch");
  EXPECT_EQ(text(a, kScaleText), "20% larger than normal");
  // Nothing reaches the members before OK.
  EXPECT_EQ(a.NADJS, 10);
  EXPECT_EQ(a.NADJH, 0);
  // OK copies the spinner values into NADJS, NADJH and NADJV and gives result 1. LUPDT is expected
  // false, the save box having been left as it opened.
  a.clickButton(kOk);
  EXPECT_EQ(a.RESULT(), 1);
  EXPECT_EQ(a.NADJS, 20);
  EXPECT_EQ(a.NADJH, -3);
  EXPECT_EQ(a.NADJV, 1);
  EXPECT_FALSE(a.LUPDT);
}

// The folder holds no formats table, so storing the slots fails. That failure shows exactly one
// Warning box mentioning "not saved". The box is answered beforehand so the test does not wait on
// it.
TEST_F(AdjustDialog, SavingForAFormatThatIsGoneTellsTheUser) {
  FormatSlots aprints(kFormatSlots);
  aprints[30] = -5.0;
  aprints[28] = 12.0;
  aprints[29] = 0.0;
  seam::answerBox(BOXREPLYOK);
  EXPECT_FALSE(storeFormatAdjustments(nullptr, aprints, "T301"));  // no tformats.dbf here at all
  ASSERT_EQ(seam::boxes().size(), 1u);
  EXPECT_EQ(seam::boxes()[0].title, "Warning");
  EXPECT_NE(seam::boxes()[0].text.find("not saved"), std::string::npos);
  errors.clear();
}

// Theater dialog controls.
constexpr int kBlocks = 102, kTheaters = 103, kTPrint = 104, kTSetup = 105, kTCancel = 106, kTModes = 108;

using TheaterPrintDialog = PrintDialogTest;

// The fields are theater, section, first and last row, first and last seat, odd/even/all and the
// row-I flag. The two theaters alternate in record order and one name is a prefix of the other.
const std::vector<Block> kPlayhouses = {
    {"Rialto Grand", "Stalls", "A", "C", 1, 4, "B", false},
    {"Rialto", "Circle", "H", "J", 1, 3, "O", true},
    {"Rialto Grand", "Balcony", "1", "2", 10, 12, "E", false},
    {"Rialto", "Box", "A", "A", 1, 2, "B", false},
};

// Rows of the list view are numbered from 1. Only the SECTION column is gathered.
std::vector<std::string> sections(DIALOGWINDOW& d) {
  std::vector<std::string> out;
  auto* list = d.control<LISTVIEW>(kBlocks);
  for (int r = 1; r <= list->ITEMCOUNT(); ++r) out.push_back(list->GETITEMTEXT(r, "SECTION"));
  return out;
}

// Each theater appears once, sorted, and the first is chosen on opening, so only Rialto's two
// blocks are listed.
TEST_F(TheaterPrintDialog, TheatersOnceEachSortedAndTheFirstListed) {
  makeSeating(kPlayhouses);
  TTPRINTDLG d(run);
  EXPECT_EQ(d.CAPTION(), "Print theater tickets");
  EXPECT_EQ(items(d, kTheaters), (std::vector<std::string>{"Rialto", "Rialto Grand"}));
  // "Rialto" is a prefix of "Rialto Grand": only its own blocks, in record order.
  EXPECT_EQ(sections(d), (std::vector<std::string>{"Circle", "Box"}));
  EXPECT_EQ(items(d, kTModes), (std::vector<std::string>{"Standard print mode",
                                                         "Print sections, rows and seat numbers only",
                                                         "Print text and images only"}));
  auto* list = d.control<LISTVIEW>(kBlocks);
  EXPECT_EQ(list->columnNames(), (std::vector<std::string>{"SECTION", "FIRSTROW", "LASTROW", "FIRSTSEAT",
                                                           "LASTSEAT", "ODDEVENALL", "USEROWI"}));
  EXPECT_EQ(list->GETITEMTEXT(1, "FIRSTSEAT"), "1");
  // The Circle block's true row-I flag is shown as "T".
  EXPECT_EQ(list->GETITEMTEXT(1, "USEROWI"), "T");
  list->SELECTITEM(1);
  // Changing theater replaces the rows and drops the selection made above.
  choose(d, kTheaters, 2);  // the other theater: its blocks, nothing selected
  EXPECT_EQ(sections(d), (std::vector<std::string>{"Stalls", "Balcony"}));
  EXPECT_TRUE(list->SELECTEDITEMS().empty());
  // Destroying the dialog leaves the seating index uplace.ntx in the test folder.
  d.DESTROY();
  EXPECT_TRUE(std::ifstream(path("uplace.ntx")).good());
  // The seating table is not held while the dialog waits or after it.
  SEATING again;
  EXPECT_TRUE(again.isOpen());
}

// seatCount is what SEATLIST returns, so 17 seats become NCARDS. The blocks are selected in
// reverse, yet ABLOCKS follows list order: Stalls before Balcony.
TEST_F(TheaterPrintDialog, PrintBuildsTheChosenBlocksInListOrder) {
  makeSeating(kPlayhouses);
  run.seatCount = 17;
  TTPRINTDLG d(run);
  choose(d, kTheaters, 2);
  auto* list = d.control<LISTVIEW>(kBlocks);
  list->SELECTITEM(2);
  list->SELECTITEM(1);
  d.clickButton(kTPrint);
  EXPECT_EQ(d.RESULT(), 1);
  ASSERT_EQ(d.ABLOCKS.size(), 2u);
  EXPECT_EQ(d.ABLOCKS[0].section, "Stalls");
  EXPECT_EQ(d.ABLOCKS[0].firstRow, "A");
  EXPECT_EQ(d.ABLOCKS[0].lastSeat, "4");
  EXPECT_EQ(d.ABLOCKS[1].section, "Balcony");
  EXPECT_EQ(d.ABLOCKS[1].firstSeat, "10");
  EXPECT_EQ(d.ABLOCKS[1].oddEvenAll, "E");
  EXPECT_FALSE(d.ABLOCKS[1].useRowI);
  EXPECT_EQ(run.seatListBlocks.size(), 2u);
  EXPECT_EQ(d.NCARDS, 17);
  EXPECT_EQ(run.copies, 1);
}

// With no records no theater is listed and no index file is made. Print then shows one box and
// leaves the dialog open, Setup reaches SETUPPRINTER once, and Cancel ends with result 0.
TEST_F(TheaterPrintDialog, PrintWithoutABlockWarnsAndStaysOpen) {
  makeSeating({});  // an empty table: no index, empty lists
  TTPRINTDLG d(run);
  EXPECT_TRUE(items(d, kTheaters).empty());
  EXPECT_FALSE(std::ifstream(path("uplace.ntx")).good());
  seam::answerBox(BOXREPLYOK);
  d.clickButton(kTPrint);
  EXPECT_FALSE(d.isEnded());
  ASSERT_EQ(seam::boxes().size(), 1u);
  EXPECT_EQ(seam::boxes()[0].title, "No blocks selected");
  EXPECT_EQ(seam::boxes()[0].text, "A seating block must be selected to continue print job.");
  d.clickButton(kTSetup);
  EXPECT_EQ(run.setups, 1);
  d.clickButton(kTCancel);
  EXPECT_EQ(d.RESULT(), 0);
}

// The blank name sorts before "Odeon" and lists no block on opening. Choosing it after Odeon
// leaves Odeon's Pit in the list.
TEST_F(TheaterPrintDialog, BlankTheaterKeepsTheList) {
  makeSeating({{"", "Loose", "A", "A", 1, 1}, {"Odeon", "Pit", "A", "B", 1, 2}});
  TTPRINTDLG d(run);
  EXPECT_EQ(items(d, kTheaters), (std::vector<std::string>{"", "Odeon"}));
  EXPECT_TRUE(sections(d).empty());  // the blank name is chosen first: nothing listed
  choose(d, kTheaters, 2);
  choose(d, kTheaters, 1);
  EXPECT_EQ(sections(d), (std::vector<std::string>{"Pit"}));
}

// As in the raffle dialog, item 2 maps to mode 3 and item 3 to mode 2.
TEST_F(TheaterPrintDialog, PrintModes) {
  makeSeating(kPlayhouses);
  TTPRINTDLG d(run);
  choose(d, kTModes, 2);
  EXPECT_EQ(d.NPMODE, 3);
  choose(d, kTModes, 3);
  EXPECT_EQ(d.NPMODE, 2);
  choose(d, kTModes, 1);
  EXPECT_EQ(d.NPMODE, 1);
}

// A chosen block that yields no seat is named. Alone it keeps the dialog open; beside blocks
// with seats the user may print those.
TEST_F(TheaterPrintDialog, BlocksWithoutSeatsAreNamed) {
  // Only Pit yields seats. Gallery's rows run from a letter to a digit, and Loge's single seat 2
  // is even while the block asks for odd seats.
  makeSeating({{"Odeon", "Pit", "A", "B", 1, 2, "B", false},
               {"Odeon", "Gallery", "A", "3", 1, 2, "B", false},  // letters to digits: no row
               {"Odeon", "Loge", "A", "A", 2, 2, "O", false}});   // seat 2 of the odd ones: none
  const std::string gallery = "\n\"Gallery\", rows A to 3, seats 1 to 2";
  const std::string loge = "\n\"Loge\", rows A to A, seats 2 to 2 (odd)";
  struct Case {
    std::vector<int> rows;
    int reply;  // 0: a warning without a choice
    std::string text;
    bool printed;
  };
  const Case cases[] = {
      {{2}, 0, "This seating block yields no seats:" + gallery + "\n\nCorrect its rows and seats in the theater setup.",
       false},
      {{2, 3}, 0,
       "These seating blocks yield no seats:" + gallery + loge + "\n\nCorrect their rows and seats in the theater setup.",
       false},
      {{1, 3}, BOXREPLYCANCEL, "This seating block yields no seats:" + loge + "\n\nPrint the other blocks?", false},
      {{1, 3}, BOXREPLYOK, "This seating block yields no seats:" + loge + "\n\nPrint the other blocks?", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case starts from no recorded boxes and an empty seat list record, so the checks count
    // this case alone.
    seam::reset();
    run.seatCount = 4;
    run.seatListBlocks.clear();
    TTPRINTDLG d(run);
    for (int row : c.rows) d.control<LISTVIEW>(kBlocks)->SELECTITEM(row);
    // The no-choice cases get OK as their answer, since their box offers nothing else.
    seam::answerBox(c.reply ? c.reply : BOXREPLYOK);
    d.clickButton(kTPrint);
    ASSERT_EQ(seam::boxes().size(), 1u);
    EXPECT_EQ(seam::boxes()[0].title, "Warning");
    EXPECT_EQ(seam::boxes()[0].text, c.text);
    EXPECT_EQ(seam::boxes()[0].style, c.reply ? BOXOKCANCEL + BOXICONEXCLAMATION : BOXOK + BOXICONEXCLAMATION);
    EXPECT_EQ(d.isEnded(), c.printed);
    // When the user agrees to print, both chosen blocks, the seatless Loge included, go to
    // SEATLIST.
    EXPECT_EQ(run.seatListBlocks.size(), c.printed ? 2u : 0u);
    if (c.printed) EXPECT_EQ(d.RESULT(), 1);
    d.DESTROY();
  }
  // A seat list that could not be written (the error has been reported) prints nothing either.
  seam::reset();
  // SEATLIST answering zero seats is the failed list here.
  run.seatCount = 0;
  TTPRINTDLG d(run);
  d.control<LISTVIEW>(kBlocks)->SELECTITEM(1);
  d.clickButton(kTPrint);
  EXPECT_FALSE(d.isEnded());
  d.DESTROY();
}

}  // namespace

namespace {

using platform::printing::PRINTER;
using platform::printing::PrinterExposeEvent;
using platform::printing::RecordingPrintingDevice;

// A job that prints a page per ticket while the run has tickets left, as a spooled run does.
class TicketPages : public PRINTER {
 public:
  // The counter is held by reference, so the run's cancelRun zeroing it ends the page loop.
  TicketPages(RecordingPrintingDevice* device, long& left) : PRINTER("Print Tickets", device), left_(left) {}
  bool PRINTEREXPOSE(PrinterExposeEvent&) override {
    while (left_ > 0) {
      platform::gdi::TextOutA(HANDLE(), 100, 100, "ticket " + std::to_string(left_));
      // A new page is asked for only while tickets remain, and a refused new page ends the job
      // early.
      if (--left_ > 0 && !NEWPAGE()) break;
    }
    return false;
  }

 private:
  long& left_;
};

class StoppingRun : public RecordingRun {
 public:
  // The base call counts the cancel; zeroing left then stops TicketPages before its next page.
  void cancelRun() override {
    RecordingRun::cancelRun();
    left = 0;
  }
  // Five tickets give five pages if nothing cancels.
  long left = 5;
};

using AbortBox = PrintDialogTest;

TEST_F(AbortBox, CancelStopsARunBetweenPagesAndAbandonsTheJob) {
  RecordingPrintingDevice device;
  StoppingRun stopping;
  TicketPages job(&device, stopping.left);
  auto* box = new PRINTABORT(stopping, &job);
  EXPECT_EQ(box->CAPTION(), "Printing . . .");
  EXPECT_EQ(text(*box, 100), "Print job in progress . .");
  EXPECT_TRUE(box->widget()->isModal());  // nothing else takes input while it stands
  box->SHOW();
  // The click comes in while the first page is drawn and is dispatched before the second.
  QTimer::singleShot(0, box, [box] { box->clickButton(101); });
  EXPECT_FALSE(job.START());
  EXPECT_EQ(stopping.cancels, 1);
  EXPECT_EQ(stopping.left, 0);
  EXPECT_TRUE(job.ISABORTED());
  EXPECT_TRUE(box->isEnded());
  // The cancelled job is recorded once and never ended. It holds one or two pages depending on
  // whether the click is handled during the first page or the second.
  ASSERT_EQ(device.jobs().size(), 1u);
  EXPECT_FALSE(device.jobs()[0].ended);
  EXPECT_LE(device.jobs()[0].pages, 2);
  box->DESTROY();
}

TEST_F(AbortBox, EscapeIsCancel) {
  RecordingPrintingDevice device;
  StoppingRun stopping;
  TicketPages job(&device, stopping.left);
  auto* box = new PRINTABORT(stopping, &job);
  box->SHOW();
  // Pressing the close box is expected to act as the cancel button: the run's tickets drop to zero
  // and the box ends.
  box->closeBoxPressed();
  EXPECT_EQ(stopping.left, 0);
  EXPECT_TRUE(box->isEnded());
  box->DESTROY();
}

}  // namespace
