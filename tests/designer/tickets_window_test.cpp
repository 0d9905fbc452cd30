// The ticket designer window: construction through the layout selection, sizing, guides,
// closing and reopening.
#include <gtest/gtest.h>

#include "designer/window/tickets.h"
#include "designer_fixture.h"
#include "platform/gui/menu.h"
#include "platform/gui/test_seam.h"
#include "platform/gui/toolbar.h"
#include "shell/standardshellwindow.h"

using namespace platform::gui;
namespace seam = platform::gui::test;

namespace {
class TicketsWindow : public designertest::DesignerTest {};
}  // namespace

TEST_F(TicketsWindow, OpensOnTheFormatOfItsArgument) {
  TICKETS* w = open("T3012");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->formatId(), "T301");
  EXPECT_EQ(w->CAPTION(), "Ticket 3 up, 8.5 x 3.667 in, 2.5 in stub left/right  -  ");
  EXPECT_TRUE(w->LEDLAY);
  EXPECT_TRUE(shell->TOOLBAR()->ISVISIBLE());
  EXPECT_FALSE(shell->MENU()->ISENABLED(22235));
  EXPECT_FALSE(shell->MENU()->ISENABLED(22243));
}

TEST_F(TicketsWindow, LoadsTheSampleRaffle) {
  TICKETLAYOUTNAME() = "Spring Raffle";
  TICKETS* w = open("T3012", clickOpen);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->layoutName(), "Spring Raffle");
  ASSERT_TRUE(w->OEDIT[1]);
  EXPECT_EQ(w->OEDIT[1]->CAPTION(), "SPRING RAFFLE");
  EXPECT_TRUE(w->OTN[1]);
  EXPECT_TRUE(w->OOLEO[1]);
  EXPECT_FALSE(w->LEDLAY);
  EXPECT_FALSE(w->LCHANGE);
}

