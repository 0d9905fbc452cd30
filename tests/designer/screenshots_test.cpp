// Pictures of the designer for a person to look at: each mode on the sample compositions and
// each dialog, written as PNG files to $ADMITRON_SHOTS. Not run by default:
//   xvfb-run -a ./test_designer --gtest_also_run_disabled_tests --gtest_filter='Screens.*'
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>

#include "designer/window/layout_dialogs.h"
#include "designer/window/tickets.h"
#include "designer_fixture.h"
#include "platform/gui/test_seam.h"
#include "shell/standardshellwindow.h"

using namespace platform::gui;

namespace {

using designertest::shoot;

class Screens : public designertest::DesignerTest {
 protected:
  void modes(const std::string& arg, const std::string& layout, const std::string& tag) {
    TICKETLAYOUTNAME() = layout;
    TICKETS* w = open(arg, clickOpen);
    ASSERT_NE(w, nullptr);
    designertest::shootModes(shell->widget(), *w, tag);
  }
};

}  // namespace

TEST_F(Screens, DISABLED_ModesOfTheSamples) {
  modes("T3012", "Spring Raffle", "raffle");
  modes("T6012", "Evening Performance", "theater");
  modes("C9012", "Gala Dinner", "custom");
  // A new layout on a format with an outline and a stub guide.
  TICKETLAYOUTNAME().clear();
  TICKETS* w = open("T5012");
  shoot(shell->widget(), "fiveup_new_select");
  w->DESTROY();
}

TEST_F(Screens, DISABLED_Dialogs) {
  test::driveDialog([](DIALOGWINDOW& d) {
    shoot(d.widget(), "dialog_select_layout");
    d.clickButton(105);
  }, "DlgSelectLayout");
  SELECTLAYOUT select(shell, "T601", "Select a Ticket layout", "T60", "Evening Performance");
  select.SHOW();
  select.DESTROY();

  test::driveDialog([](DIALOGWINDOW& d) {
    test::driveDialog([](DIALOGWINDOW& r) {
      shoot(r.widget(), "dialog_rename_layout");
      r.clickButton(102);
    }, "DlgRenameLayout");
    d.clickButton(101);
    d.clickButton(105);
  }, "DlgSelectLayout");
  SELECTLAYOUT rename(shell, "T301", "Select a Ticket layout", "T30", "Spring Raffle");
  rename.SHOW();
  rename.DESTROY();

  test::driveDialog([](DIALOGWINDOW& d) {
    shoot(d.widget(), "dialog_save_layout");
    d.clickButton(103);
  }, "DlgSaveLayout");
  SAVELAYOUT save(shell, "Save this Ticket layout", "Spring Raffle", "T301");
  save.SHOW();
  save.DESTROY();

  test::driveDialog([](DIALOGWINDOW& d) {
    shoot(d.widget(), "dialog_edit_desc");
    d.clickButton(103);
  }, "EditDesc");
  EDITDESC desc(shell, "  ADMIT ONE  ");
  desc.SHOW();
  desc.DESTROY();
}
