// The layout dialogs: save, select with rename and delete, the description edit and the
// question about unsaved changes.
#include <gtest/gtest.h>

#include "designer/window/layout_dialogs.h"
#include "designer_fixture.h"
#include "platform/gui/message_box.h"
#include "platform/gui/test_seam.h"
#include "platform/runtime/strings.h"
#include "shell/standardshellwindow.h"
#include "tables/layouts/layout_records.h"
#include "tests/support/held_key.h"

using namespace platform::gui;
namespace seam = platform::gui::test;
using platform::PadR;

namespace {

// Drives the layout dialogs against the designer fixture's shell and the layout table; message
// boxes and dialogs are answered through the seam.
class LayoutDialogs : public designertest::DesignerTest {
 protected:
  // Runs the save dialog with a driver; returns its result and CLAY.
  std::pair<int, std::string> save(const std::string& proposed, const std::string& formatId,
                                   std::function<void(DIALOGWINDOW&)> driver) {
    // The driver is queued for the dialog named "DlgSaveLayout" before SHOW opens it.
    seam::driveDialog(std::move(driver), "DlgSaveLayout");
    SAVELAYOUT dialog(shell, "Save this Ticket layout", proposed, formatId);
    EXPECT_EQ(dialog.CAPTION(), "Save this Ticket layout");
    const int result = dialog.SHOW();
    // CLAY is copied before DESTROY so that the name returned is the one the dialog ended with.
    const std::string name = dialog.CLAY;
    dialog.DESTROY();
    return {result, name};
  }
  // Stores a layout with every slot empty under a format and name; the stub reports no elements,
  // so only the layout's record is written.
  void addLayout(const std::string& formatId, const std::string& name) {
    LayoutSlots alayout(kTicketLayoutSlots);
    struct None : LayoutElements {
      bool buildElement(int) override { return false; }
      void setElementText(int, const std::string&) override {}
      bool elementPresent(int) const override { return false; }
      std::string storedSpec(int) const override { return {}; }
      std::string elementText(int) const override { return {}; }
    } none;
    ASSERT_TRUE(saveLayout(LayoutDesigner::Ticket, formatId, name, alayout, none, "L"));
  }
};

}  // namespace

TEST_F(LayoutDialogs, SaveRefusesEmptyNamesAndAsksBeforeOverwriting) {
  // An empty proposal: Save beeps and the dialog stays until a name is typed.
  const int beeps = beepCount();
  // Field 100 takes the name, button 102 saves and button 103 cancels, as the later cases show.
  auto [result, name] = save("", "T301", [](DIALOGWINDOW& d) {
    d.clickButton(102);
    EXPECT_FALSE(d.isEnded());
    d.setText(100, "   ");
    d.clickButton(102);
    EXPECT_FALSE(d.isEnded());
    d.setText(100, "  Fresh  ");
    d.clickButton(102);
  });
  // Two beeps, one for the empty name and one for the blank name, and no message box; the name
  // finally kept is trimmed to "Fresh".
  EXPECT_EQ(beepCount(), beeps + 2);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(name, "Fresh");
  EXPECT_TRUE(seam::boxes().empty());

  // The sample's own name asks; Cancel returns to the dialog, OK saves over it.
  std::tie(result, name) = save("Spring Raffle", "T301", [](DIALOGWINDOW& d) {
    // Each answer is queued before the click that raises the overwrite question, so that question
    // takes this reply.
    seam::answerBox(BOXREPLYCANCEL);
    d.clickButton(102);
    EXPECT_FALSE(d.isEnded());
    seam::answerBox(BOXREPLYOK);
    d.clickButton(102);
  });
  EXPECT_EQ(result, 1);
  // Both Save clicks asked, once answered Cancel and once OK.
  ASSERT_EQ(seam::boxes().size(), 2u);
  EXPECT_EQ(seam::boxes()[0].title, "Name already exists.");
  EXPECT_EQ(seam::boxes()[0].text, "Existing layout will be overwritten.");
  EXPECT_EQ(seam::boxes()[0].style, BOXOKCANCEL + BOXICONQUESTION);

  // Another letter case, or another format, is another name: no question.
  for (auto [proposal, format] : {std::pair{"spring raffle", "T301"}, std::pair{"Spring Raffle", "T302"}}) {
    std::tie(result, name) = save(proposal, format, [](DIALOGWINDOW& d) { d.clickButton(102); });
    EXPECT_EQ(result, 1);
  }
  EXPECT_EQ(seam::boxes().size(), 2u);

  // Names are at most the 40 characters the table holds; Cancel ends with 0.
  std::tie(result, name) = save("", "T301", [](DIALOGWINDOW& d) {
    d.setText(100, std::string(45, 'N'));
    d.clickButton(102);
  });
  // The 45 characters typed are cut to 40.
  EXPECT_EQ(name, std::string(40, 'N'));
  // Cancel (103) ends the dialog with 0.
  std::tie(result, name) = save("Kept", "T301", [](DIALOGWINDOW& d) { d.clickButton(103); });
  EXPECT_EQ(result, 0);
}

// Combo box 106 lists the formats of the family, list 108 lists their layouts padded to 40
// characters, button 100 opens, 104 deletes and 105 ends the dialog with 0.
TEST_F(LayoutDialogs, SelectionListsTheFamilyAndItsLayouts) {
  addLayout("T502", "Beta");
  addLayout("T502", "alpha");
  struct Case {
    const char* formatId;
    const char* family;
    const char* name;
    std::vector<std::string> formats;
    const char* current;
    std::vector<std::string> layouts;
    const char* currentLayout;
  } cases[] = {
      {"T502", "T50", "beta", {"T501", "T502"}, "T502", {PadR("Beta", 40), PadR("alpha", 40)}, "Beta"},
      // Not in the family: the first description in sorted order ("5 up, 2 x 6 in", T502), and
      // its first layout in sorted order.
      {"T999", "T50", "", {"T501", "T502"}, "T502", {PadR("Beta", 40), PadR("alpha", 40)}, "alpha"},
      {"C902", "C90", "", {"C901", "C902"}, "C902", {}, ""},
      {"T301", "T30", "Nothing", {"T301", "T302"}, "T301", {PadR("Spring Raffle", 40)}, "Spring Raffle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formatId);
    seam::driveDialog([&c](DIALOGWINDOW& d) {
      auto* formats = d.control<COMBOBOX>(106);
      auto* layouts = d.control<LISTBOX>(108);
      std::vector<std::string> ids, names;
      for (int i = 1; i <= formats->ITEMCOUNT(); ++i) ids.push_back(formats->GETITEMVALUE(i));
      // Both lists are sorted before the comparison, so only their contents are checked, not the
      // order they are shown in.
      std::sort(ids.begin(), ids.end());
      EXPECT_EQ(ids, c.formats);
      EXPECT_EQ(formats->VALUE(), c.current);
      for (int i = 1; i <= layouts->ITEMCOUNT(); ++i) names.push_back(layouts->GETITEM(i));
      std::sort(names.begin(), names.end());
      auto expected = c.layouts;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(names, expected);
      EXPECT_EQ(platform::Trim(layouts->CURRENTITEM()), c.currentLayout);
      // Open and Delete are enabled only while the layout list has entries.
      EXPECT_EQ(d.CONTROL(100)->ISENABLED(), !c.layouts.empty());  // Open
      EXPECT_EQ(d.CONTROL(104)->ISENABLED(), !c.layouts.empty());  // Delete
      d.clickButton(105);
    }, "DlgSelectLayout");
    SELECTLAYOUT dialog(shell, c.formatId, "Select a Ticket layout", c.family, c.name);
    EXPECT_EQ(dialog.CAPTION(), "Select a Ticket layout");
    EXPECT_EQ(dialog.SHOW(), 0);
    dialog.DESTROY();
  }
}

TEST_F(LayoutDialogs, OpenNewRenameAndDelete) {
  addLayout("T502", "Beta");
  addLayout("T502", "Gamma");
  // Opens the selection on format T502 with "Gamma" current and returns SHOW's result together
  // with the chosen FID and LDE.
  auto run = [this](std::function<void(DIALOGWINDOW&)> driver, std::string* fid, std::string* lde) {
    seam::driveDialog(std::move(driver), "DlgSelectLayout");
    SELECTLAYOUT dialog(shell, "T502", "", "T50", "Gamma");
    const int result = dialog.SHOW();
    *fid = dialog.FID;
    *lde = dialog.LDE;
    dialog.DESTROY();
    return result;
  };
  std::string fid, lde;
  EXPECT_EQ(run(DesignerTest::clickOpen, &fid, &lde), 1);
  EXPECT_EQ(fid, "T502");
  // Open ends with 1 and hands back the name padded to the 40 characters of the table.
  EXPECT_EQ(lde, PadR("Gamma", 40));
  EXPECT_EQ(run(DesignerTest::clickNew, &fid, &lde), 1);
  // New also ends with 1 but leaves LDE empty.
  EXPECT_EQ(lde, "");

  // Rename: an existing name and an empty one are refused in the rename dialog, each with its
  // reason; a new one is stored and becomes the list's current entry.
  EXPECT_EQ(run([](DIALOGWINDOW& d) {
              // The rename dialog opened by button 101 is driven inside the selection's driver; it
              // starts with the current name, and its own button 101 confirms.
              seam::driveDialog([](DIALOGWINDOW& r) {
                EXPECT_EQ(r.control<SINGLELINEEDIT>(100)->CAPTION(), "Gamma");
                // Each refused name raises an OK box, so an answer is queued before every such
                // click, three in all.
                seam::answerBox(BOXREPLYOK);
                r.setText(100, "Beta");
                r.clickButton(101);
                EXPECT_FALSE(r.isEnded());
                for (const char* empty : {"", "   "}) {
                  seam::answerBox(BOXREPLYOK);
                  r.setText(100, empty);
                  r.clickButton(101);
                  EXPECT_FALSE(r.isEnded());
                }
                // The blanks around " Delta " are trimmed before the name is stored.
                r.setText(100, " Delta ");
                r.clickButton(101);
              }, "DlgRenameLayout");
              d.clickButton(101);
              EXPECT_EQ(platform::Trim(d.control<LISTBOX>(108)->CURRENTITEM()), "Delta");
              d.clickButton(105);
            }, &fid, &lde),
            0);
  // One box for the duplicate name and two for the empty names, in that order.
  ASSERT_EQ(seam::boxes().size(), 3u);
  EXPECT_EQ(seam::boxes()[0].title, "Name already exists.");
  EXPECT_EQ(seam::boxes()[0].text, "Please enter a different name.");
  EXPECT_EQ(seam::boxes()[0].style, BOXOK + BOXICONSTOP);
  for (int n : {1, 2}) {
    EXPECT_EQ(seam::boxes()[n].title, "Invalid layout name.");
    EXPECT_EQ(seam::boxes()[n].text, "A layout name cannot be empty. Please enter a name.");
    EXPECT_EQ(seam::boxes()[n].style, BOXOK + BOXICONSTOP);
  }
  // The rename is written to the table, not only to the list.
  EXPECT_TRUE(layoutExists("T502", "Delta"));
  EXPECT_FALSE(layoutExists("T502", "Gamma"));

  // Delete asks; Cancel keeps, OK removes; deleting the last one disables Open, Rename, Delete,
  // and New still answers the format.
  EXPECT_EQ(run([](DIALOGWINDOW& d) {
              auto* list = d.control<LISTBOX>(108);
              // Delete asks first; Cancel keeps both entries, and each of the two OK answers
              // removes one.
              seam::answerBox(BOXREPLYCANCEL);
              d.clickButton(104);
              EXPECT_EQ(list->ITEMCOUNT(), 2);
              for (int i = 0; i < 2; ++i) {
                seam::answerBox(BOXREPLYOK);
                d.clickButton(104);
              }
              EXPECT_EQ(list->ITEMCOUNT(), 0);
              EXPECT_FALSE(d.CONTROL(100)->ISENABLED());
              EXPECT_FALSE(d.CONTROL(101)->ISENABLED());
              EXPECT_FALSE(d.CONTROL(104)->ISENABLED());
              // New (107) ends with 1 even with the list empty, keeping the format and giving an
              // empty LDE.
              d.clickButton(107);
            }, &fid, &lde),
            1);
  EXPECT_EQ(seam::boxes().back().title, "Delete selected card.");
  EXPECT_EQ(seam::boxes().back().text, "The selected card will be permanently deleted.");
  EXPECT_EQ(fid, "T502");
  EXPECT_EQ(lde, "");
  EXPECT_TRUE(layoutNames("T502").empty());
}

TEST_F(LayoutDialogs, DescriptionEditTrimsAndCancelKeeps) {
  for (bool ok : {true, false}) {
    seam::driveDialog([ok](DIALOGWINDOW& d) {
      EXPECT_EQ(d.control<SINGLELINEEDIT>(100)->CAPTION(), "ADMIT ONE");
      d.setText(100, "  Row A  ");
      d.clickButton(ok ? 102 : 103);
    }, "EditDesc");
    // The edit shows the text trimmed; OK stores the trimmed entry, while Cancel leaves CTEXT
    // exactly as it was passed in, blanks included.
    EDITDESC dialog(shell, "  ADMIT ONE ");
    EXPECT_EQ(dialog.CAPTION(), "Description field edit");
    const int result = dialog.SHOW();
    EXPECT_EQ(result == 1, ok);
    EXPECT_EQ(dialog.CTEXT, ok ? "Row A" : "  ADMIT ONE ");
    dialog.DESTROY();
  }
}

TEST_F(LayoutDialogs, SaverAnswers) {
  // SAVER maps Yes, No and Cancel to 1, 2 and 3.
  for (auto [reply, answer] : {std::pair{BOXREPLYYES, 1}, {BOXREPLYNO, 2}, {BOXREPLYCANCEL, 3}}) {
    seam::answerBox(reply);
    EXPECT_EQ(SAVER(), answer);
  }
  seam::answerBox(BOXREPLYYES);
  // SAVEIT returns true for Yes and asks with a Yes/No question box.
  EXPECT_TRUE(SAVEIT());
  EXPECT_EQ(seam::boxes().back().style, BOXYESNO + BOXICONQUESTION);
}

// Return held down on the focused Delete: the key's repeats do not answer the question it asks,
// which waits for the user's own Return, and that deletes as before.
TEST_F(LayoutDialogs, AHeldReturnOnDeleteLeavesTheQuestionWaiting) {
  addLayout("T502", "Beta");
  addLayout("T502", "Gamma");
  keytest::HeldReturn held;
  bool keptWhileAsked = false;
  seam::driveDialog([&](DIALOGWINDOW& d) {
    // While the question is up, the callback records whether "Gamma" still exists, showing that
    // the repeated Returns did not answer it.
    held = keytest::holdReturnOn(d.CONTROL(104)->widget(), 10,
                                 [&] { keptWhileAsked = layoutExists("T502", "Gamma"); });
    // Only one entry is left once the user's own Return answers the question, so "Gamma" was
    // deleted as usual.
    EXPECT_EQ(d.control<LISTBOX>(108)->ITEMCOUNT(), 1);
    d.clickButton(105);
  }, "DlgSelectLayout");
  SELECTLAYOUT dialog(shell, "T502", "", "T50", "Gamma");
  dialog.SHOW();
  dialog.DESTROY();
  EXPECT_EQ(held.question, "The selected card will be permanently deleted.");
  EXPECT_TRUE(held.waitedThroughRepeats);
  EXPECT_TRUE(keptWhileAsked);
  EXPECT_FALSE(layoutExists("T502", "Gamma"));
  EXPECT_TRUE(layoutExists("T502", "Beta"));
}
