// Saving an auction composition: the auction fields of the record from the controls as they
// stand, the ticket designer's fields left alone, what another reader sees, and the refusals.
#include <gtest/gtest.h>

#include "auction_fixture.h"
#include "platform/gui/message_box.h"
#include "platform/gui/test_seam.h"
#include "platform/runtime/strings.h"
#include "tables/layouts/layout_records.h"
#include "tables/layouts/layouts.h"

using namespace platform::gui;
namespace seam = platform::gui::test;

namespace {

class AuctionSave : public auctiontest::AuctionTest {
 protected:
  // Appends an auction composition that also holds fields only the ticket designer uses; returns
  // its record number (1-based).
  long seedShared() {
    LAYOUTS layouts;
    EXPECT_TRUE(layouts.APPEND());
    const long recno = layouts.RECNO();
    auto put = [&layouts](const char* field, const std::string& value) {
      layouts.FIELDPUT(field, platform::Value(value));
    };
    put("FOID", "AU01");
    put("LODE", "Shared");
    put("XTRA", "R");
    put("TO1", kFont + "00100012000020000060C");
    put("TT1", "Old text");
    put("TN1", kFont + "00300013000014000050CCA");
    put("TO11", "ticket block eleven");
    put("TT11", "ticket text eleven");
    put("TN3", "ticket number three");
    put("TS1", "ticket seat one");
    EXPECT_TRUE(layouts.CLOSE());
    return recno;
  }
  // The fields as python3-dbf reads them, one "name=value" line each, trailing blanks dropped.
  std::string read(long recno, const std::string& fields) {
    const std::string raw = designertest::readWithPythonDbf(path("TLAYOUTS.DBF"), static_cast<int>(recno - 1), fields);
    std::string out, line;
    for (char c : raw) {
      if (c != '\n') {
        line += c;
        continue;
      }
      out += platform::RTrim(line) + "\n";
      line.clear();
    }
    return out + line;
  }
  const std::string kFont = "10-1340000Arial" + std::string(27, ' ') + "000000000";
};

}  // namespace

TEST_F(AuctionSave, OverwriteWritesTheAuctionFieldsFromTheControlsAndLeavesTheTicketFields) {
  const long recno = seedShared();
  AUCTION* w = openLayout("Shared");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->OEDIT[1] && w->OTN[1]);
  EXPECT_EQ(w->CSTUB, "R");
  w->OTN[1]->ORIGIN(Point{310, 1290});  // moved; the slot keeps the old place until the save
  w->OEDIT[1]->CAPTION("New text");
  w->EDITLAYOUT();
  w->OADPOINT = Point{600, 1300};
  w->ADDDESC();
  w->REVERSESTUB();
  answerSave("Shared");
  seam::answerBox(BOXREPLYOK);  // "Name already exists." - overwrite
  ASSERT_TRUE(w->SAVE());
  EXPECT_EQ(seam::boxes().back().title, "Name already exists.");
  EXPECT_FALSE(w->LCHANGE);
  EXPECT_EQ(w->ALAYOUT[24], kFont + "  310 1290  140   50CCA");  // the slot took the control's place

  EXPECT_EQ(read(recno, "foid,lode,xtra,to1,tt1,tn1,tn2,de1,dt1,im1,to11,tt11,tn3,ts1"),
            "foid=AU01\n"
            "lode=Shared\n"
            "xtra=L\n"
            "to1=" + kFont + "  100 1200  200   60C\n"
            "tt1=New text\n"
            "tn1=" + kFont + "  310 1290  140   50CCA\n"
            "tn2=\n"
            "de1=10-1370000Arial" + std::string(27, ' ') + "000000000  600 1300   50   50CCD\n"
            "dt1=DESC\n"
            "im1=\n"
            "to11=ticket block eleven\n"
            "tt11=ticket text eleven\n"
            "tn3=ticket number three\n"
            "ts1=ticket seat one\n");
}

TEST_F(AuctionSave, SavingUnderANewNameAppendsAndKeepsTheDesignersName) {
  AUCTION* w = openLayout("Silent Auction");
  ASSERT_NE(w, nullptr);
  const std::string caption = w->CAPTION();
  answerSave("Copy of the sample");
  ASSERT_TRUE(w->SAVE());
  EXPECT_TRUE(layoutExists("AU01", "Copy of the sample"));
  EXPECT_EQ(AUCTIONLAYOUTNAME(), "Silent Auction");
  EXPECT_EQ(w->CAPTION(), caption);
  // The copy loads as the original did.
  AUCTION* copy = openLayout("Copy of the sample");
  ASSERT_NE(copy, nullptr);
  for (int slot = 1; slot <= 41; ++slot)
    EXPECT_EQ(ElementSpec(copy->ALAYOUT[slot]).controlBox(CoordForm::Working, false),
              ElementSpec(w->ALAYOUT[slot]).controlBox(CoordForm::Working, false))
        << slot;
  ASSERT_TRUE(copy->OEDIT[2]);
  EXPECT_EQ(copy->OEDIT[2]->CAPTION(), w->OEDIT[2]->CAPTION());
}

// The stored Y of an element is the same whether or not the window showed a bottom scroll bar.
TEST_F(AuctionSave, TheBottomScrollBarDoesNotReachTheRecord) {
  setCardWidth(1300);
  AUCTION* w = openAuction();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->LBSBAR);
  w->OADPOINT = Point{100, 500};
  w->ADDTEXTFIELD();
  ASSERT_TRUE(w->OEDIT[1]);
  EXPECT_EQ(w->OEDIT[1]->ORIGIN(), (Point{100, 517}));
  answerSave("Wide");
  ASSERT_TRUE(w->SAVE());
  w->DESTROY();
  designertest::flushEvents();
  setCardWidth(971);
  AUCTION* narrow = openLayout("Wide");
  ASSERT_NE(narrow, nullptr);
  ASSERT_FALSE(narrow->LBSBAR);
  EXPECT_EQ(narrow->OEDIT[1]->ORIGIN(), (Point{100, 500}));
}

TEST_F(AuctionSave, ATableThatCannotBeWrittenIsReportedAndTheChangeKept) {
  AUCTION* w = openAuction();
  ASSERT_NE(w, nullptr);
  w->ADDTEXTFIELD();
  ASSERT_TRUE(w->LCHANGE);
  LAYOUTS holder(platform::Value(), platform::Value(false));  // another program holds it exclusively
  ASSERT_TRUE(holder.isOpen());
  answerSave("Locked out");
  seam::answerBox(BOXREPLYOK);
  EXPECT_FALSE(w->SAVE());
  EXPECT_EQ(seam::boxes().back().title, "Composition not saved.");
  EXPECT_TRUE(w->LCHANGE);
  holder.CLOSE();
  EXPECT_FALSE(layoutExists("AU01", "Locked out"));
}

TEST_F(AuctionSave, TextTheTableCannotHoldIsRefusedBeforeTheNameIsAsked) {
  AUCTION* w = openAuction();
  ASSERT_NE(w, nullptr);
  w->ADDTEXTFIELD();
  w->OEDIT[1]->CAPTION("Bid \u2713 here");
  seam::answerBox(BOXREPLYOK);
  EXPECT_FALSE(w->SAVE());
  EXPECT_EQ(seam::boxes().back().title, "Composition not saved.");
  EXPECT_NE(seam::boxes().back().text.find("\u2713"), std::string::npos);
  for (const std::string& d : seam::dialogs()) EXPECT_NE(d, "DlgSaveLayout");
  EXPECT_TRUE(w->LCHANGE);
}
