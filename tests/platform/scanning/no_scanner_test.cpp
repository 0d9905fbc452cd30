// Scanning on a machine without a scanner: SANE finds no source.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>

#include "platform/gui/message_box.h"
#include "platform/gui/test_seam.h"
#include "platform/scanning/fabeztwain.h"

namespace seam = platform::gui::test;
using namespace platform::scanning;

// "Scan" tells that no scanner was found, and shows no empty source list.
TEST(NoScanner, SourceSelectionSaysThatNoScannerWasFound) {
  QTemporaryDir sane;
  ASSERT_TRUE(sane.isValid());
  std::ofstream(sane.filePath("dll.conf").toStdString()) << "\n";  // no backend
  ::setenv("SANE_CONFIG_DIR", sane.path().toLocal8Bit().constData(), 1);
  static int argc = 1;
  static char name[] = "no_scanner_test";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() == nullptr) new QApplication(argc, argv);
  seam::setTestMode(true);

  ASSERT_EQ(TWAIN_IsAvailable(), 1);
  bool listShown = false;
  setSourceChooser([&listShown](const std::vector<Source>&) {
    listShown = true;
    return std::optional<std::size_t>();
  });
  seam::answerBox(platform::gui::BOXREPLYOK);
  EXPECT_EQ(TWAIN_SelectImageSource(nullptr), 0);
  EXPECT_FALSE(listShown);
  ASSERT_EQ(seam::boxes().size(), 1u);
  EXPECT_EQ(seam::boxes()[0].title, "Select Source");
  EXPECT_NE(seam::boxes()[0].text.find("No scanner was found"), std::string::npos);
  EXPECT_EQ(chosenSource(), "");
  setSourceChooser({});
}
