// The auction card's element commands: adding each kind, the number and description commands,
// text block alignment, font (over both designers) and deletion, and the picture commands.
#include <gtest/gtest.h>

#include <filesystem>

#include "auction_fixture.h"
#include "designer/window/tickets.h"
#include "platform/gui/message_box.h"
#include "platform/gui/standard_dialogs.h"
#include "platform/gui/test_seam.h"
#include "platform/runtime/strings.h"
#include "shell/images/images.h"

using namespace platform::gui;
namespace seam = platform::gui::test;

namespace {

using AuctionFields = auctiontest::AuctionTest;

const std::string kBlockFont = "10-1340000Arial" + std::string(27, ' ') + "000000000";
const std::string kNumberFont = "21-2770000Times New Roman" + std::string(17, ' ') + "000000000";
const std::string kDescFont = "10-1370000Arial" + std::string(27, ' ') + "000000000";

}  // namespace

TEST_F(AuctionFields, AddCommandsWriteTheirDefaultSpecsAndBuildDisabledControls) {
  AUCTION* w = openAuction();
  ASSERT_NE(w, nullptr);
  struct Case {
    const char* command;
    int slot;
    std::string spec;
    int id;
    std::string tooltip;
  } cases[] = {
      {"ADDTEXTFIELD", 1, kBlockFont + "00100002000005000050C", 6001, "Text field 1"},
      {"ADDNUMBERFIELD90", 24, kNumberFont + "00100002000005000140CLA", 5024, "Ticket number"},
      {"ADDNUMBERFIELD", 25, kNumberFont + "00100002000014000050CCA", 5025, "Ticket number"},
      {"ADDDESC270", 32, kDescFont + "00100002000005000050CRD", 3032, "Description"},
      {"ADDIMAGE", 21, std::string(51, ' ') + "00100002000005000050 ", 6021, "Image 1"},
      {"ADDIMAGE", 22, std::string(51, ' ') + "00100002000005000050 ", 6022, "Image 2"},
      {"ADDIMAGE", 23, std::string(51, ' ') + "00100002000005000050 ", 6023, "Image 3 - "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    w->OADPOINT = Point{100, 200};
    w->LCHANGE = false;
    w->CALLMETHOD(c.command);
    EXPECT_EQ(w->ALAYOUT[c.slot], c.spec);
    Control* control = w->elementControl(c.slot);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->CONTROLID(), c.id);
    EXPECT_TRUE(control->ISVISIBLE());
    EXPECT_FALSE(control->ISENABLED());
    EXPECT_TRUE(w->LCHANGE);
  }
  EXPECT_EQ(w->ODE[1]->CTEXT, "DESC");
  EXPECT_TRUE(w->OTN[1]->LROMAN == false && w->OTN[1]->CROT == "L");

  // No free slot: a number or picture add changes nothing; a text add still marks a change.
  w->LCHANGE = false;
  w->ADDNUMBERFIELD();
  w->ADDIMAGE();
  EXPECT_FALSE(w->LCHANGE);
  EXPECT_FALSE(w->OTN[3]);
  for (int i = 0; i < 10; ++i) w->ADDTEXTFIELD();
  EXPECT_EQ(w->ALAYOUT.size(), 41);
  EXPECT_TRUE(w->OEDIT[10]);
  w->LCHANGE = false;
  w->ADDTEXTFIELD();
  EXPECT_TRUE(w->LCHANGE);
}

TEST_F(AuctionFields, NumberAndDescriptionCommandsActOnTheSelectedField) {
  AUCTION* w = openAuction();
  ASSERT_NE(w, nullptr);
  w->ADDNUMBERFIELD();
  w->ADDNUMBERFIELD();
  w->ADDDESC();
  w->OSELEDIT = w->OTN[1];
  w->NUMCHANGE();
  EXPECT_EQ(w->ALAYOUT[24].back(), 'R');
  EXPECT_TRUE(w->OTN[1]->LROMAN);
  w->NUMCHANGE();
  EXPECT_EQ(w->ALAYOUT[24].back(), 'A');
  w->NUMBERRIGHT();
  EXPECT_EQ(w->ALAYOUT[24].substr(71), "RCA");
  EXPECT_EQ(w->OTN[1]->CALIGN, "R");

  w->OSELEDIT = w->ODE[1];
  w->NUMCHANGE();  // numbers only
  EXPECT_EQ(w->ALAYOUT[32].substr(71), "CCD");
  w->NUMBERLEFT();
  EXPECT_EQ(w->ALAYOUT[32].substr(71), "LCD");
  seam::driveDialog(
      [](DIALOGWINDOW& d) {
        d.setText(100, "  Oil painting  ");
        d.clickButton(102);
      },
      "EditDesc");
  w->DESCEDIT();
  EXPECT_EQ(w->ODE[1]->CTEXT, "Oil painting");
  EXPECT_EQ(w->ALAYOUT[32].substr(71), "LCD");  // the text lives in the control until the save

  // A cancelled font dialog writes the font back unchanged, and still counts as a change.
  w->LCHANGE = false;
  seam::answerFontDialog([](FontChoice&) { return false; });
  w->NUMFONT();
  EXPECT_EQ(w->ALAYOUT[32].substr(0, 51), kDescFont);
  EXPECT_TRUE(w->LCHANGE);

  // Deleting number field 1 frees slot 24, which the next number field takes.
  w->OSELEDIT = w->OTN[1];
  w->DELETENUM();
  EXPECT_EQ(w->ALAYOUT[24], std::string(74, ' '));
  EXPECT_FALSE(w->OTN[1]);
  EXPECT_FALSE(w->OSELEDIT);
  w->ADDNUMBERFIELD();
  EXPECT_TRUE(w->OTN[1]);
}

// The font command on the selected text block, one rule in both designers: the dialog opens on the
// block's font, and its choice goes into the slot's FontSpec, the size stored one above the points
// chosen, the block's position, size and alignment kept; with nothing or a number field selected
// nothing changes.
struct FontOpening {
  const char* face;
  int height;
};

template <class Designer>
void fontCommandOnTheSelectedTextBlock(Designer& w, int block, const FontOpening& opening) {
  w.EDITFORM();
  w.OSELEDIT = nullptr;
  w.LCHANGE = false;
  w.SELECTFONT();
  EXPECT_FALSE(w.LCHANGE);

  w.OSELEDIT = w.OEDIT[block];
  seam::answerFontDialog([&opening](FontChoice& choice) {
    EXPECT_EQ(choice.face, opening.face);
    EXPECT_EQ(choice.height, opening.height);
    choice.face = "Times New Roman";
    choice.sizeTenths = 100;
    choice.height = -13;
    choice.weight = 700;
    choice.italic = true;
    choice.red = 0, choice.green = 128, choice.blue = 0;
    return true;
  });
  const std::string geometry = w.ALAYOUT[block].substr(51);
  w.SELECTFONT();
  EXPECT_EQ(w.ALAYOUT[block], "11-13700\u00FF0Times New Roman                   0128  0" + geometry);
  EXPECT_TRUE(w.LCHANGE);

  w.LCHANGE = false;
  w.OSELEDIT = w.OTN[1];
  w.SELECTFONT();
  EXPECT_FALSE(w.LCHANGE);
}

TEST_F(AuctionFields, FontCommandOnTheSelectedTextBlockInBothDesigners) {
  {
    SCOPED_TRACE("ticket designer");
    TICKETLAYOUTNAME() = "Spring Raffle";
    TICKETS* t = open("T3012", clickOpen);
    ASSERT_NE(t, nullptr);
    fontCommandOnTheSelectedTextBlock(*t, 3, {"Arial", -21});
    t->LCHANGE = false;
    t->DESTROY();
    designertest::flushEvents();
  }
  {
    SCOPED_TRACE("auction designer");
    AUCTION* w = openAuction();
    ASSERT_NE(w, nullptr);
    w->ADDNUMBERFIELD();
    w->ADDTEXTFIELD();
    fontCommandOnTheSelectedTextBlock(*w, 1, {"Arial", -13});
  }
}

TEST_F(AuctionFields, TextBlockAlignmentFontAndDeletion) {
  AUCTION* w = openAuction();
  ASSERT_NE(w, nullptr);
  w->ADDTEXTFIELD();
  w->ADDTEXTFIELD();
  w->EDITFORM();
  w->OEDIT[2]->CAPTION("Line one\nLine two");
  const std::string text = w->OEDIT[2]->CAPTION();
  w->OSELEDIT = w->OEDIT[2];
  w->LCHANGE = false;
  w->RIGHT();
  ASSERT_TRUE(w->OEDIT[2]);
  EXPECT_EQ(w->ALAYOUT[2].back(), 'R');
  EXPECT_EQ(w->OEDIT[2]->CAPTION(), text);  // every line and break kept
  EXPECT_EQ(w->OSELEDIT, w->OEDIT[2]);
  EXPECT_TRUE(w->LCHANGE);

  // The font command is tested over both designers below.

  // Aligning while a field that is no text block is selected changes nothing.
  w->ADDNUMBERFIELD();
  w->OSELEDIT = w->OTN[1];
  w->LCHANGE = false;
  w->LEFT();
  EXPECT_FALSE(w->LCHANGE);

  w->OSELEDIT = w->OEDIT[1];
  w->DELETEBLOCK();
  EXPECT_EQ(w->ALAYOUT[1], std::string(72, ' '));
  EXPECT_FALSE(w->OEDIT[1]);
  EXPECT_FALSE(w->OSELEDIT);
  w->EDITLAYOUT();
  w->ADDTEXTFIELD();  // the blanked slot is taken again first
  EXPECT_TRUE(w->OEDIT[1]);
}

TEST_F(AuctionFields, PicturesTakeAFileChangeLayerAndAreFreedWhenDeleted) {
  AUCTION* w = openAuction();
  ASSERT_NE(w, nullptr);
  seam::answerBox(BOXREPLYYES);
  ASSERT_TRUE(w->EDITBACK());  // a background picture in slot 21
  w->OSELIMAGE = w->OOLEO[1];
  seam::driveDialog(
      [](DIALOGWINDOW& d) {
        auto* list = d.control<LISTBOX>(100);
        list->CURRENTITEMNO(list->FINDITEM("stage.bmp", true));
        d.clickButton(102);
      },
      "DlgImages");
  w->SELECTIMAGE();
  EXPECT_EQ(w->ALAYOUT[21].substr(0, 9), "stage.bmp");
  EXPECT_EQ(w->ALAYOUT[21].substr(51), "00040000400089101381B");  // geometry and flag kept
  EXPECT_TRUE(w->PBMAP[1]);
  EXPECT_EQ(w->OOLEO[1]->PBITMAP, w->PBMAP[1].get());

  // A name longer than the slot keeps is refused with a message, as in the ticket designer; the
  // slot keeps its file.
  const std::string longName = std::string(60, 'p') + ".bmp";
  std::filesystem::copy_file("stage.bmp", longName);
  w->LCHANGE = false;
  seam::driveDialog(
      [&](DIALOGWINDOW& d) {
        auto* list = d.control<LISTBOX>(100);
        list->CURRENTITEMNO(list->FINDITEM(longName, true));
        d.clickButton(102);
      },
      "DlgImages");
  seam::answerBox(BOXREPLYOK);
  const std::size_t boxes = seam::boxes().size();
  w->SELECTIMAGE();
  ASSERT_EQ(seam::boxes().size(), boxes + 1);
  EXPECT_NE(seam::boxes().back().text.find(longName), std::string::npos);
  EXPECT_EQ(w->ALAYOUT[21].substr(0, 10), "stage.bmp ");
  EXPECT_FALSE(w->LCHANGE);

  w->SETOVER();
  EXPECT_EQ(w->ALAYOUT[21].back(), 'O');
  EXPECT_FALSE(w->ISBACKGROUND());
  w->SETUNDER();
  EXPECT_EQ(w->ALAYOUT[21].back(), 'U');

  // Deleting the background picture frees it and goes to preview mode.
  w->ALAYOUT[21].back() = 'B';
  w->DELETEIMAGE();
  EXPECT_FALSE(w->OOLEO[1]);
  EXPECT_FALSE(w->PBMAP[1]);
  EXPECT_EQ(w->ALAYOUT[21], std::string(72, ' '));
  EXPECT_FALSE(w->LEDLAY);
  EXPECT_FALSE(w->LTEDIT);
}

// Both designers delete a picture alike: slot blanked, decoded picture freed, nothing selected,
// the composition changed; deleting the background picture ends in preview mode, deleting
// another keeps the mode; with no picture referred to nothing changes.
template <class W>
void deletePictureIn(W& w, char flag, bool selected, bool preview) {
  w.EDITLAYOUT();
  w.ALAYOUT[22] = platform::PadR("stage.bmp", 51) + "00040000400008000080" + flag;
  w.OOLEO[2] = w.IMAGELOAD(w.ALAYOUT[22], 22);
  ASSERT_TRUE(w.OOLEO[2]);
  ASSERT_TRUE(w.PBMAP[2]);  // the file was decoded
  const std::string before = w.ALAYOUT[22];
  w.OSELIMAGE = selected ? w.OOLEO[2] : nullptr;
  w.OSELEDIT = w.OOLEO[2];
  w.LCHANGE = false;
  w.DELETEIMAGE();
  if (!selected) {
    EXPECT_TRUE(w.OOLEO[2]);
    EXPECT_TRUE(w.PBMAP[2]);
    EXPECT_EQ(w.ALAYOUT[22], before);
    EXPECT_FALSE(w.LCHANGE);
    return;
  }
  EXPECT_FALSE(w.OOLEO[2]);
  EXPECT_FALSE(w.PBMAP[2]);
  EXPECT_EQ(w.ALAYOUT[22], std::string(72, ' '));
  EXPECT_FALSE(w.OSELIMAGE);
  EXPECT_FALSE(w.OSELEDIT);
  EXPECT_TRUE(w.LCHANGE);
  EXPECT_FALSE(w.ORECT);
  EXPECT_EQ(w.LEDLAY, !preview);  // preview mode, or select mode kept
}

TEST_F(AuctionFields, BothDesignersDeleteAPictureAlike) {
  TICKETS* ticket = open("T3012");
  AUCTION* card = openAuction();
  ASSERT_TRUE(ticket && card);
  const struct {
    const char* what;
    char flag;
    bool selected;
    bool preview;
  } cases[] = {
      {"background picture", 'B', true, true},
      {"picture over the background", 'O', true, false},
      {"plain picture", ' ', true, false},
      {"no picture referred to", 'B', false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      SCOPED_TRACE("ticket designer");
      deletePictureIn(*ticket, c.flag, c.selected, c.preview);
    }
    {
      SCOPED_TRACE("auction designer");
      deletePictureIn(*card, c.flag, c.selected, c.preview);
    }
  }
}

// Loading a format into either designer empties it first: every element control is gone, each
// decoded picture is released with its control, and with no composition named the designer is
// in select mode.
template <class W, class Load>
void loadFormatOnlyIn(W& w, Load load) {
  w.EDITFORM();
  w.ALAYOUT[22] = platform::PadR("stage.bmp", 51) + "00040000400008000080 ";
  w.OOLEO[2] = w.IMAGELOAD(w.ALAYOUT[22], 22);
  ASSERT_TRUE(w.PBMAP[2]);
  w.OSELIMAGE = w.OOLEO[2];
  EXPECT_FALSE(load(w).empty());
  EXPECT_FALSE(w.OOLEO[2]);
  EXPECT_FALSE(w.PBMAP[2]);
  EXPECT_FALSE(w.OSELIMAGE);
  EXPECT_TRUE(w.ALAYOUT[22].empty());
  EXPECT_TRUE(w.LEDLAY);  // select mode
}

TEST_F(AuctionFields, LoadingAFormatEmptiesBothDesignersAlike) {
  TICKETS* ticket = open("T3012");
  AUCTION* card = openAuction();
  ASSERT_TRUE(ticket && card);
  const std::string auctionFormat = AUCTIONFORMATID();
  {
    SCOPED_TRACE("ticket designer");
    loadFormatOnlyIn(*ticket, [](TICKETS& w) { return _LOADFORM2(w, "T301", ""); });
  }
  {
    SCOPED_TRACE("auction designer");
    loadFormatOnlyIn(*card, [&](AUCTION& w) { return _LOADFORMA(w, auctionFormat, ""); });
  }
}
