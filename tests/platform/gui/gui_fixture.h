// Common set-up of the window layer's tests: one application object for the process, test
// mode on, an empty script before each test, and no unused script entries after it.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include "platform/gui/application.h"
#include "platform/gui/test_seam.h"

namespace guitest {

inline void flushDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static platform::gui::APPLICATION* app = new platform::gui::APPLICATION();
    (void)app;
    platform::gui::test::setTestMode(true);
    platform::gui::test::reset();
  }
  void TearDown() override {
    EXPECT_EQ(platform::gui::test::pending(), 0u) << "script entries left unused";
    platform::gui::test::reset();
    flushDeletes();
  }
};

}  // namespace guitest
