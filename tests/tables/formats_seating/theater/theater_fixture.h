// Each test runs in its own default folder with a SEATING.DBF of the given blocks, the window
// layer in test mode (message boxes and modal dialogs come from the test's script) and the
// engine's error messages collected.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <string>
#include <vector>

#include "platform/gui/application.h"
#include "platform/gui/test_seam.h"
#include "tables/formats_seating/seating.h"
#include "tables/table_fixture.h"

struct Block {
  std::string theater, section, firstRow, lastRow;
  double firstSeat = 0, lastSeat = 0;
  std::string oddEvenAll = "B";
  bool useRowI = false;
};

class TheaterTest : public TableTest {
 protected:
  void SetUp() override {
    static platform::gui::APPLICATION* app = new platform::gui::APPLICATION();
    (void)app;
    platform::gui::test::setTestMode(true);
    platform::gui::test::reset();
    TableTest::SetUp();
  }
  void TearDown() override {
    EXPECT_EQ(platform::gui::test::pending(), 0u) << "script entries left unused";
    platform::gui::test::reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    TableTest::TearDown();
  }

  // SEATING.DBF holding the blocks in this record order.
  void makeSeating(const std::vector<Block>& blocks) {
#define X(NAME, TYPE, WIDTH, DEC) ADMITRON_STRUCT_ROW(NAME, TYPE, WIDTH, DEC)
    ASSERT_TRUE(platform::DBCREATE("SEATING.DBF", {ADMITRON_SEATING_FIELDS(X)}));
#undef X
    SEATING seating;
    ASSERT_TRUE(seating.isOpen());
    for (const Block& b : blocks) {
      seating.APPEND();
      seating.THEATER(b.theater);
      seating.SECTION(b.section);
      seating.FIRSTROW(b.firstRow);
      seating.LASTROW(b.lastRow);
      seating.FIRSTSEAT(b.firstSeat);
      seating.LASTSEAT(b.lastSeat);
      seating.ODDEVENALL(b.oddEvenAll);
      seating.USEROWI(b.useRowI);
    }
    seating.CLOSE();
  }

  // The titles of the message boxes shown so far.
  static std::vector<std::string> boxTitles() {
    std::vector<std::string> out;
    for (const auto& b : platform::gui::test::boxes()) out.push_back(b.title);
    return out;
  }
};
