// With the picture library never loaded, the picture helpers draw nothing and report FALSE.

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "platform/gdi/picture_draw.h"
#include "platform/gdi/recording_surface.h"
#include "tests/platform/imaging/picture_fixtures.h"

namespace fs = std::filesystem;

TEST(PicturesWithoutLibrary, DrawNothing) {
  // The process id in the name keeps test processes running at the same time from writing the same
  // file.
  const fs::path file = fs::temp_directory_path() / ("admitron_nolib_" + std::to_string(::getpid()) + ".bmp");
  fixtures::writeFile(file, fixtures::bmp(2, 2, 8, {0xFF0000, 0x00FF00}, [](int x, int) { return x; }));
  // Every expectation below depends on the library being absent; if it were loaded, the FALSE
  // results would not exercise this path.
  ASSERT_FALSE(platform::imaging::vistrelLoaded());

  platform::gdi::RecordingSurface rec;
  EXPECT_FALSE(_STRETCHDIB(&rec, 0, 0, 10, 10, file.string()));
  EXPECT_FALSE(_STRETCHDIBA(&rec, 0, 0, 10, 10, file.string()));
  EXPECT_EQ(platform::DIBCreateFromFile(file.string()), 0u);
  // Even a nonzero handle draws nothing without the library.
  EXPECT_FALSE(_STRETCHDIBPTR(&rec, 0, 0, 10, 10, 1));
  // None of the four calls left a drawing record on the surface.
  EXPECT_TRUE(rec.records().empty());
  fs::remove(file);
}
