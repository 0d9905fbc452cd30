// Stretched pictures on the drawing surface: copy and AND, nearest-neighbour stretching, the
// direction of negative heights, the colour-table rule and the checks on packed bitmaps.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/gdi/painter_surface.h"
#include "platform/gdi/picture_cache.h"
#include "platform/gdi/picture_draw.h"
#include "platform/gdi/recording_surface.h"
#include "platform/imaging/packed_dib.h"
#include "tests/platform/imaging/picture_fixtures.h"
#include "support/gui_application.h"

namespace fs = std::filesystem;
using namespace platform;
using platform::gdi::ImageSurface;
using platform::gdi::RecordingSurface;
using platform::gdi::Recorded;
using platform::gdi::clearPictureCache;
using platform::gdi::pictureCacheStats;
using platform::gdi::setPictureCacheBudget;
using platform::gdi::setPictureCacheEnabled;

namespace {

constexpr QRgb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00;

// A packed bitmap built in memory: 2 x 2 red, green / blue, yellow unless told otherwise.
dib::PackedDib fourColours(int bits = 24) {
  dib::PackedDib d = dib::PackedDib::create(2, 2, bits);
  const QRgb colours[4] = {kRed, kGreen, kBlue, kYellow};
  if (bits == 8) {
    for (int i = 0; i < 4; ++i) {
      d.colours()[i] = RGBQUAD{static_cast<std::uint8_t>(qBlue(colours[i])),
                               static_cast<std::uint8_t>(qGreen(colours[i])),
                               static_cast<std::uint8_t>(qRed(colours[i])), 0};
    }
  }
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      const int i = 2 * y + x;
      if (bits == 8) {
        d.row(y)[x] = static_cast<std::uint8_t>(i);
      } else {
        d.row(y)[3 * x] = qBlue(colours[i]);
        d.row(y)[3 * x + 1] = qGreen(colours[i]);
        d.row(y)[3 * x + 2] = qRed(colours[i]);
      }
    }
  }
  return d;
}

dib::PackedDib solid(QRgb colour) {
  dib::PackedDib d = dib::PackedDib::create(3, 3, 24);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      d.row(y)[3 * x] = qBlue(colour);
      d.row(y)[3 * x + 1] = qGreen(colour);
      d.row(y)[3 * x + 2] = qRed(colour);
    }
  return d;
}

int draw(gdi::Surface& s, const dib::PackedDib& d, QRect r, std::uint32_t rop = SRCCOPY) {
  s.setStretchBltMode(COLORONCOLOR);
  return gdi::drawPackedByPaletteRule(&s, r.x(), r.y(), r.width(), r.height(),
                                      reinterpret_cast<const BITMAPINFOHEADER*>(d.data()), rop);
}

QRgb at(ImageSurface& s, int x, int y) { return s.image().pixel(x, y); }

class Gdi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    withGuiApplication();
  }
};

TEST_F(Gdi, PaletteSizeFollowsBitsPerPixelOnly) {
  struct Case { std::uint16_t bits; std::uint32_t used; int bytes; };
  for (const Case& c : std::vector<Case>{{1, 0, 8}, {4, 0, 64}, {8, 0, 1024}, {8, 16, 1024},
                                         {16, 0, 0}, {24, 0, 0}, {24, 256, 0}, {32, 0, 0}, {0, 0, 0}}) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biBitCount = c.bits;
    h.biClrUsed = c.used;
    EXPECT_EQ(__WCPALETTESIZE(&h), c.bytes) << c.bits << " bits, " << c.used << " used";
  }
}

TEST_F(Gdi, StretchedCopyIsNearestNeighbourWithoutBlending) {
  for (int bits : {8, 24}) {
    SCOPED_TRACE(bits);
    ImageSurface s(QSize(40, 20), Qt::white);
    EXPECT_EQ(draw(s, fourColours(bits), QRect(0, 0, 40, 20)), 2);
    // Every pixel is one of the four colours, in its quadrant, right up to the seams.
    for (auto [x, y, c] : std::vector<std::tuple<int, int, QRgb>>{
             {0, 0, kRed}, {19, 9, kRed}, {20, 0, kGreen}, {39, 9, kGreen},
             {0, 10, kBlue}, {19, 19, kBlue}, {20, 10, kYellow}, {39, 19, kYellow}}) {
      EXPECT_EQ(at(s, x, y), c) << x << "," << y;
    }
  }
}

TEST_F(Gdi, AHugeDestinationSamplesOnlyWhatTheDeviceShows) {
  // A picture stretched far beyond the surface: only the visible part is built, at once.
  ImageSurface s(QSize(20, 20));
  EXPECT_EQ(draw(s, fourColours(), QRect(-50000, -50000, 100000, 100000)), 2);
  EXPECT_EQ(at(s, 10, 10), kYellow);
  EXPECT_EQ(draw(s, fourColours(), QRect(1000000, 0, 2000000000, 10)), 2);  // off the surface
  EXPECT_EQ(at(s, 10, 10), kYellow);
}

TEST_F(Gdi, AndCombinesWithWhatLiesBeneath) {
  const QRgb beneath = 0xFF3366CC;
  struct Case { const char* name; QRgb picture; QRgb expected; };
  for (const Case& c : std::vector<Case>{{"white keeps the colour", 0xFFFFFFFF, beneath},
                                         {"black blackens", 0xFF000000, 0xFF000000},
                                         {"grey masks bits", 0xFFF0F0F0, 0xFF3060C0}}) {
    SCOPED_TRACE(c.name);
    ImageSurface s(QSize(10, 10), QColor::fromRgb(beneath));
    EXPECT_GT(draw(s, solid(c.picture), QRect(2, 2, 6, 6), SRCAND), 0);
    EXPECT_EQ(at(s, 4, 4), c.expected);
    EXPECT_EQ(at(s, 0, 0), beneath);  // outside the rectangle nothing changes
  }
  // The same picture copied replaces what lies beneath.
  ImageSurface s(QSize(10, 10), QColor::fromRgb(beneath));
  draw(s, solid(0xFFFFFFFF), QRect(2, 2, 6, 6), SRCCOPY);
  EXPECT_EQ(at(s, 4, 4), 0xFFFFFFFFu);
}

// A picture combined by AND into an RGB32 image (a position's pictures being composed) is sampled
// straight into it; the pixels are those Qt's own AND gives on any other image: enlarged,
// mirrored, reaching over the edges, from 24-bit and palette pictures.
TEST_F(Gdi, AndIntoAnImageIsThePaintersAnd) {
  const auto pattern = [](QImage image) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(255 - 3 * x, 200 + y, (x * y) % 256));
    return image;
  };
  struct Case { const char* name; int bits; QRect where; };
  for (const Case& c : std::vector<Case>{{"enlarged", 24, QRect(3, 4, 37, 23)},
                                         {"palette, mirrored both ways", 8, QRect(40, 30, -29, -17)},
                                         {"over the top-left edge", 24, QRect(-9, -5, 31, 19)},
                                         {"over the bottom-right edge", 8, QRect(30, 20, 25, 30)}}) {
    SCOPED_TRACE(c.name);
    const dib::PackedDib d = fourColours(c.bits);
    QImage fast = pattern(QImage(48, 36, QImage::Format_RGB32));
    QImage byQt = pattern(QImage(48, 36, QImage::Format_ARGB32_Premultiplied));
    for (QImage* image : {&fast, &byQt}) {
      QPainter painter(image);
      gdi::PainterSurface surface(&painter);
      EXPECT_GT(draw(surface, d, c.where, SRCAND), 0);
    }
    EXPECT_EQ(fast, byQt.convertToFormat(QImage::Format_RGB32));
  }
}

TEST_F(Gdi, NegativeHeightFlipsOnAYDownSurfaceAndIsUprightOnAYUpCanvas) {
  const dib::PackedDib d = fourColours();
  ImageSurface down(QSize(20, 20));
  draw(down, d, QRect(0, 20, 20, -20));  // top edge at the bottom, negative height
  EXPECT_EQ(at(down, 0, 0), kBlue);     // upside down
  EXPECT_EQ(at(down, 19, 19), kGreen);

  // A canvas 100 high with y up: the rectangle's top edge at 80, 20 down to 60.
  ImageSurface up(QSize(100, 100));
  up.setYAxisUp(100);
  draw(up, d, QRect(10, 80, 20, -20));
  EXPECT_EQ(at(up, 10, 20), kRed);      // upright, top-left at device row 100 - 80
  EXPECT_EQ(at(up, 29, 39), kYellow);
  EXPECT_EQ(at(up, 10, 19), 0xFFFFFFFFu);
  EXPECT_EQ(at(up, 10, 40), 0xFFFFFFFFu);
}

TEST_F(Gdi, PackedBitmapsThatBreakTheColourTableRuleDrawNothing) {
  struct Case {
    const char* name;
    std::function<void(dib::PackedDib&)> damage;
  };
  const std::vector<Case> cases = {
      {"8 bits with a 16-entry table", [](dib::PackedDib& d) { d.header().biClrUsed = 16; }},
      {"bit fields", [](dib::PackedDib& d) { d.header().biBitCount = 32; d.header().biCompression = BI_BITFIELDS; }},
      {"run-length compressed", [](dib::PackedDib& d) { d.header().biCompression = BI_RLE8; }},
      {"rows beyond the image size", [](dib::PackedDib& d) { d.header().biHeight = 200; }},
      {"image size left 0", [](dib::PackedDib& d) { d.header().biSizeImage = 0; }},
      {"zero width", [](dib::PackedDib& d) { d.header().biWidth = 0; }},
      {"header size 12", [](dib::PackedDib& d) { d.header().biSize = 12; }},
      {"5 bits per pixel", [](dib::PackedDib& d) { d.header().biBitCount = 5; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dib::PackedDib d = fourColours(8);
    c.damage(d);
    RecordingSurface rec;
    EXPECT_EQ(draw(rec, d, QRect(0, 0, 10, 10)), 0);
    EXPECT_TRUE(rec.recordsOf(Recorded::Kind::Picture).empty());
  }
  RecordingSurface rec;
  EXPECT_EQ(draw(rec, fourColours(8), QRect(0, 0, 10, 10)), 2);  // the undamaged one draws
}

TEST_F(Gdi, RecordingLogsOperationsAndDrawsThroughItsTarget) {
  ImageSurface image(QSize(30, 30));
  RecordingSurface rec(&image);
  rec.startPage();
  gdi::LogFont font;
  font.faceName = "Liberation Sans";
  font.height = -12;
  font.escapement = 900;
  rec.setFont(font);
  rec.textOut(5, 25, "No. 1");
  draw(rec, fourColours(), QRect(0, 0, 10, 10), SRCAND);
  rec.endPage();

  EXPECT_EQ(rec.lines(), (QStringList{"start page 1", "font Liberation Sans -12 weight 400 escapement 900",
                                      "text 5,25 \"No. 1\"", "picture 0,0 10x10 SRCAND from 2x2",
                                      "end page 1"}));
  EXPECT_EQ(rec.recordsOf(Recorded::Kind::Text).front().font.escapement, 900);
  EXPECT_EQ(rec.recordsOf(Recorded::Kind::Picture).front().stretchMode, COLORONCOLOR);
  EXPECT_EQ(at(image, 2, 2), kRed);  // drawn through as well
}

TEST_F(Gdi, EscapementOf900ReadsUpwardFromTheReferencePoint) {
  ImageSurface s(QSize(200, 200));
  gdi::LogFont font;
  font.faceName = "Liberation Sans";
  font.height = -20;
  font.escapement = 900;
  s.setFont(font);
  s.textOut(100, 150, QString::fromUtf8("M......"));
  QRect ink;
  long weightBelow = 0, weightAbove = 0;
  const QImage& img = s.image();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x)
      if (qGray(img.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
  ASSERT_FALSE(ink.isEmpty());
  for (int y = ink.top(); y <= ink.bottom(); ++y)
    for (int x = ink.left(); x <= ink.right(); ++x)
      if (qGray(img.pixel(x, y)) < 128) (y > ink.center().y() ? weightBelow : weightAbove) += 1;
  EXPECT_GT(ink.height(), ink.width());   // runs vertically
  EXPECT_LE(ink.bottom(), 150);           // above the reference point ...
  EXPECT_GE(ink.left(), 100);             // ... and to its right
  EXPECT_GT(weightBelow, weightAbove);    // the heavy "M" comes first, at the bottom
}

class PictureFiles : public Gdi {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("admitron_gdi_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    ASSERT_TRUE(imaging::loadVistrel());
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(PictureFiles, StretchDibDrawsFilesAndRefusesWhatIsNotThere) {
  const std::vector<std::uint32_t> four = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
  const std::string file = (dir_ / "four.pcx").string();
  fixtures::writeFile(file, fixtures::pcx8(2, 2, four, [](int x, int y) { return 2 * y + x; }));

  ImageSurface s(QSize(20, 20), QColor(0x80, 0x80, 0x80));
  s.setStretchBltMode(COLORONCOLOR);
  EXPECT_TRUE(_STRETCHDIB(&s, 0, 0, 10, 10, file));
  EXPECT_EQ(at(s, 7, 7), kYellow);
  // Names are matched ignoring letter case, as compositions name their pictures.
  EXPECT_TRUE(_STRETCHDIBA(&s, 10, 10, 10, 10, (dir_ / "FOUR.PCX").string()));
  EXPECT_EQ(at(s, 12, 12), 0xFF800000u);  // red AND grey
  EXPECT_EQ(at(s, 17, 17), 0xFF808000u);  // yellow AND grey

  RecordingSurface rec;
  EXPECT_FALSE(_STRETCHDIB(&rec, 0, 0, 10, 10, (dir_ / "missing.bmp").string()));
  EXPECT_FALSE(_STRETCHDIB(&rec, 0, 0, 10, 10, ""));
  fixtures::writeFile(dir_ / "broken.bmp", fixtures::Bytes{'B', 'M', 0, 0});
  EXPECT_FALSE(_STRETCHDIBA(&rec, 0, 0, 10, 10, (dir_ / "broken.bmp").string()));
  EXPECT_TRUE(rec.records().empty());

  // A decoded handle draws through _STRETCHDIBPTR and stays usable afterwards.
  const DIBHANDLE picture = DIBCreateFromFile(file);
  EXPECT_TRUE(_STRETCHDIBPTR(&rec, 1, 2, 30, 40, picture));
  EXPECT_NE(DIBGetInfo(picture), nullptr);
  DIBDelete(picture);
  EXPECT_FALSE(_STRETCHDIBPTR(&rec, 1, 2, 30, 40, 0));
  EXPECT_EQ(rec.lines(), QStringList{"picture 1,2 30x40 SRCCOPY from 2x2"});
}

// A picture file is decoded once per content: later draws reuse it, a changed file is decoded
// again, and what is drawn is what a fresh decode draws. Turned off, every draw decodes.
TEST_F(PictureFiles, PicturesAreDecodedOncePerFileContent) {
  const std::string file = (dir_ / "cached.pcx").string();
  const std::vector<std::uint32_t> red = {0xFF0000, 0x00FF00};
  fixtures::writeFile(file, fixtures::pcx8(2, 2, red, [](int, int) { return 0; }));
  clearPictureCache();
  ImageSurface s(QSize(10, 10));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(_STRETCHDIB(&s, 0, 0, 10, 10, file));
  EXPECT_EQ(pictureCacheStats().decodes, 1u);
  EXPECT_EQ(pictureCacheStats().hits, 2u);
  EXPECT_EQ(at(s, 5, 5), 0xFFFF0000u);

  // The same name with other content (another size) is decoded again and drawn as it is now.
  fixtures::writeFile(file, fixtures::pcx8(3, 3, red, [](int, int) { return 1; }));
  EXPECT_TRUE(_STRETCHDIB(&s, 0, 0, 10, 10, file));
  EXPECT_EQ(pictureCacheStats().decodes, 2u);
  EXPECT_EQ(pictureCacheStats().held, 1u);
  EXPECT_EQ(at(s, 5, 5), 0xFF00FF00u);

  setPictureCacheEnabled(false);
  EXPECT_EQ(pictureCacheStats().held, 0u);
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(_STRETCHDIBA(&s, 0, 0, 10, 10, file));
  EXPECT_EQ(pictureCacheStats().decodes, 2u);
  EXPECT_EQ(pictureCacheStats().hits, 0u);
  setPictureCacheEnabled(true);

  // Over the budget the least recently drawn picture goes.
  const std::string other = (dir_ / "other.pcx").string();
  fixtures::writeFile(other, fixtures::pcx8(2, 2, red, [](int, int) { return 0; }));
  setPictureCacheBudget(1);
  EXPECT_TRUE(_STRETCHDIB(&s, 0, 0, 10, 10, file));
  EXPECT_TRUE(_STRETCHDIB(&s, 0, 0, 10, 10, other));
  EXPECT_EQ(pictureCacheStats().held, 1u);
  setPictureCacheBudget(std::size_t(256) << 20);
  clearPictureCache();
}


// A picture file replaced by another of the same size and modification time (a restore, "cp -p",
// "touch -r"), written over in place or renamed into place, draws the new picture the next time,
// on the screen and on paper (whose pages keep a picture's pixels by its identity).
TEST_F(PictureFiles, APictureReplacedWithTheSameSizeAndTimeDrawsTheNewOne) {
  struct Case {
    const char* name;
    bool renamed;  // a new file renamed over the old one; else the old file written over
  };
  const std::vector<std::uint32_t> colours = {0xFF0000, 0x0000FF};
  const auto picture = [&](int index) { return fixtures::pcx8(2, 2, colours, [=](int, int) { return index; }); };
  for (const Case c : {Case{"written over", false}, Case{"renamed into place", true}}) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_ / "replaced.pcx";
    fixtures::writeFile(file, picture(0));
    ImageSurface screen(QSize(10, 10));
    RecordingSurface paper;
    paper.setKeepPictures(true);
    ASSERT_TRUE(_STRETCHDIB(&screen, 0, 0, 10, 10, file.string()));
    ASSERT_TRUE(_STRETCHDIB(&paper, 0, 0, 10, 10, file.string()));
    ASSERT_EQ(at(screen, 5, 5), kRed);

    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    if (c.renamed) {
      fixtures::writeFile(dir_ / "new.pcx", picture(1));
      fs::rename(dir_ / "new.pcx", file);
    } else {
      fixtures::writeFile(file, picture(1));
    }
    // The old modification time back, until the clock has moved on for the change time.
    struct stat after {};
    for (;;) {
      const timespec times[2] = {before.st_atim, before.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
      ASSERT_EQ(::stat(file.c_str(), &after), 0);
      if (after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec) break;
      ::usleep(1000);
    }
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    ASSERT_EQ(after.st_ino == before.st_ino, !c.renamed);

    ASSERT_TRUE(_STRETCHDIB(&screen, 0, 0, 10, 10, file.string()));
    ASSERT_TRUE(_STRETCHDIB(&paper, 0, 0, 10, 10, file.string()));
    EXPECT_EQ(at(screen, 5, 5), kBlue);
    ASSERT_EQ(paper.records().size(), 2u);
    EXPECT_EQ(paper.records()[0].image.pixel(1, 1), kRed);
    EXPECT_EQ(paper.records()[1].image.pixel(1, 1), kBlue);
  }
  clearPictureCache();
}

}  // namespace
