// The picture library as the program uses it: loaded by file name, pictures decoded into packed
// bitmaps, damaged files refused, and the operations yielding nothing without the library.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/imaging/packed_dib.h"
#include "platform/imaging/picture_decoder.h"
#include "platform/imaging/vistrel.h"
#include "tests/platform/imaging/picture_fixtures.h"

namespace fs = std::filesystem;
using platform::DIBHANDLE;
using platform::imaging::VistrelBinding;

namespace {

// Colours are 0xRRGGBB with no alpha byte. fourColourImage adds an opaque alpha before setPixel,
// and every comparison masks pixels back to their low 24 bits.
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00;
// The four-colour picture: red, green on top; blue, yellow below.
const std::vector<std::uint32_t> kFour = {kRed, kGreen, kBlue, kYellow};
// Gives a pixel's index in kFour by halves: top-left 0, top-right 1, bottom-left 2, bottom-right
// 3. With an odd size, the extra column or row goes to the right or lower half. For example,
// quadrant(2, 1, 3, 2) is 2 + 1 = 3 (yellow), because w / 2 is 1.
int quadrant(int x, int y, int w, int h) { return (y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1); }

// One expected colour at a pixel, with y counted from the top as in fixtures::PixelFn.
struct Sample {
  int x, y;
  std::uint32_t rgb;
};

// One file for EachFormatDecodesToItsSizeAndColours. make runs only when the loop reaches the
// case, so Qt and gm are called inside the test. tolerance is the largest per-channel difference
// allowed: 0 for lossless layouts, more for JPEG.
struct FormatCase {
  const char* name;
  const char* file;
  std::function<fixtures::Bytes()> make;
  int width, height;
  std::vector<Sample> samples;
  int tolerance;
};

// Encodes through a temporary file, because the file is what QImage::save writes. A quality of -1
// keeps Qt's default. The process id in the name keeps concurrent test processes apart, and a
// failed save counts as a non-fatal failure.
fixtures::Bytes viaQt(const QImage& image, const char* format, int quality = -1) {
  const fs::path temp = fs::temp_directory_path() / ("admitron_qt_fixture_" + std::to_string(::getpid()) + "." + std::string(format));
  EXPECT_TRUE(image.save(QString::fromStdString(temp.string()), format, quality));
  fixtures::Bytes bytes = fixtures::readFile(temp);
  fs::remove(temp);
  return bytes;
}

// Converted with the GraphicsMagick command line, for layouts Qt does not write.
fixtures::Bytes viaGm(const QImage& image, const std::string& options, const std::string& ext) {
  // Qt writes a PPM for gm to read. options goes between the input and output names and is split
  // into words by the shell. A non-zero exit status is reported together with the command text.
  const fs::path base = fs::temp_directory_path() / ("admitron_gm_" + std::to_string(::getpid()));
  const fs::path in = base.string() + ".ppm", out = base.string() + "." + ext;
  EXPECT_TRUE(image.save(QString::fromStdString(in.string()), "PPM"));
  const std::string command = "gm convert " + in.string() + " " + options + " " + out.string();
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  fixtures::Bytes bytes = fixtures::readFile(out);
  fs::remove(in);
  fs::remove(out);
  return bytes;
}

// Declared ahead because greyQuadrant calls it before its definition.
QImage fourColourImage(int w, int h);

// The grey Qt itself makes of the four-colour picture at (x, y).
std::uint32_t greyQuadrant(int x, int y) {
  // The expected grey comes from Qt's own conversion of the same 16x16 picture, so no luminance
  // values are written down. The case's tolerance of 8 covers the JPEG round trip.
  return fourColourImage(16, 16).convertToFormat(QImage::Format_Grayscale8).pixel(x, y) & 0xFFFFFF;
}

// Builds the picture in Format_RGB32 with full alpha, so each pixel is exactly one kFour colour.
QImage fourColourImage(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, 0xFF000000u | kFour[quadrant(x, y, w, h)]);
  return image;
}

// JPEG cases sample at 3 and 12 of 16, away from the quadrant borders where block compression
// blurs the colours. All lossless cases use a tolerance of 0.
std::vector<FormatCase> formatCases() {
  // Every pixel of the 2x2 four-colour picture. The 8-bit BMP, the 8-bit PCX and both 2x2 TIFF
  // cases share this list.
  const std::vector<Sample> four2x2 = {{0, 0, kRed}, {1, 0, kGreen}, {0, 1, kBlue}, {1, 1, kYellow}};
  auto idx2x2 = [](int x, int y) { return quadrant(x, y, 2, 2); };
  return {
      {"bmp 1 bit, width 9 pads its rows", "a.bmp",
       [] { return fixtures::bmp(9, 3, 1, {0x102030, 0xF0E0D0}, [](int x, int y) { return (x + y) & 1; }); },
       9, 3, {{0, 0, 0x102030}, {1, 0, 0xF0E0D0}, {8, 0, 0x102030}, {8, 1, 0xF0E0D0}, {8, 2, 0x102030}}, 0},
      {"bmp 4 bit, odd width", "b.bmp",
       [] { return fixtures::bmp(3, 2, 4, kFour, [](int x, int y) { return (x + 2 * y) % 4; }); },
       3, 2, {{0, 0, kRed}, {1, 0, kGreen}, {2, 0, kBlue}, {0, 1, kBlue}, {1, 1, kYellow}, {2, 1, kRed}}, 0},
      {"bmp 8 bit", "c.bmp", [=] { return fixtures::bmp(2, 2, 8, kFour, idx2x2); }, 2, 2, four2x2, 0},
      {"bmp 24 bit, odd width", "d.bmp",
       [] { return fixtures::bmp(3, 2, 24, {}, {}, [](int x, int y) { return kFour[(x + 2 * y) % 4]; }); },
       3, 2, {{0, 0, kRed}, {2, 0, kBlue}, {0, 1, kBlue}, {1, 1, kYellow}, {2, 1, kRed}}, 0},
      {"jpg", "e.jpg", [] { return viaQt(fourColourImage(16, 16), "JPG", 100); }, 16, 16,
       {{3, 3, kRed}, {12, 3, kGreen}, {3, 12, kBlue}, {12, 12, kYellow}}, 24},
      {"pcx 8 bit", "f.pcx", [=] { return fixtures::pcx8(2, 2, kFour, idx2x2); }, 2, 2, four2x2, 0},
      {"pcx 24 bit, odd width", "g.pcx",
       [] { return fixtures::pcx24(3, 2, [](int x, int y) { return kFour[(x + 2 * y) % 4]; }); },
       3, 2, {{0, 0, kRed}, {1, 0, kGreen}, {2, 0, kBlue}, {1, 1, kYellow}, {2, 1, kRed}}, 0},
      {"tif", "h.tif", [] { return viaQt(fourColourImage(2, 2), "TIFF"); }, 2, 2, four2x2, 0},
      {"jpg grey", "i.jpg",
       [] { return viaQt(fourColourImage(16, 16).convertToFormat(QImage::Format_Grayscale8), "JPG", 100); },
       16, 16, {{3, 3, greyQuadrant(3, 3)}, {12, 12, greyQuadrant(12, 12)}}, 8},
      {"jpg cmyk", "j.jpg", [] { return viaGm(fourColourImage(16, 16), "-colorspace CMYK -quality 100", "jpg"); },
       16, 16, {{3, 3, kRed}, {12, 3, kGreen}, {3, 12, kBlue}, {12, 12, kYellow}}, 40},
      {"tif with a colour table", "k.tif",
       [] { return viaQt(fourColourImage(2, 2).convertToFormat(QImage::Format_Indexed8), "TIFF"); }, 2, 2, four2x2, 0},
      {"tif with half-transparent pixels laid over white", "l.tif",
       [] {
         QImage image(2, 1, QImage::Format_ARGB32);
         // Half-transparent red over white gives red 255 and green and blue 255·(1 − 128/255) ≈
         // 127, hence 0xFF7F7F. The tolerance of 2 allows 128 instead.
         image.setPixel(0, 0, qRgba(255, 0, 0, 128));
         image.setPixel(1, 0, qRgba(0, 0, 255, 255));
         return viaQt(image, "TIFF");
       },
       2, 1, {{0, 0, 0xFF7F7F}, {1, 0, kBlue}}, 2},
      {"tif tiled and compressed", "m.tif", [] { return viaGm(fourColourImage(64, 64), "-compress LZW -define tiff:tile-geometry=16x16", "tif"); },
       64, 64, {{3, 3, kRed}, {60, 3, kGreen}, {3, 60, kBlue}, {60, 60, kYellow}}, 0},
  };
}

// Largest absolute difference among the low three bytes; the top byte is ignored. For example,
// 0xFF7F7F against 0xFF8080 gives 1.
int channelDistance(std::uint32_t a, std::uint32_t b) {
  int worst = 0;
  for (int shift : {0, 8, 16}) {
    worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  }
  return worst;
}

// Gives each test a fresh folder named after the process id and the test name, and removes it
// afterwards. SetUp also loads the picture library, so every TEST_F body runs with it loaded.
class PictureFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("admitron_imaging_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run with the same process id and test name before
    // recreating the folder.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // A fatal failure here makes googletest skip the test body.
    ASSERT_TRUE(platform::imaging::loadVistrel()) << "picture library not found beside the tests";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Returns the full path as a string, the form DIBCreateFromFile takes.
  std::string write(const std::string& name, const fixtures::Bytes& bytes) {
    fixtures::writeFile(dir_ / name, bytes);
    return (dir_ / name).string();
  }

  fs::path dir_;
};

TEST_F(PictureFolder, EachFormatDecodesToItsSizeAndColours) {
  for (const FormatCase& c : formatCases()) {
    SCOPED_TRACE(c.name);
    const DIBHANDLE handle = platform::DIBCreateFromFile(write(c.file, c.make()));
    // lastErrorMsg() yields the library's entry point, and the second call invokes it to print why
    // decoding failed.
    ASSERT_NE(handle, 0u) << platform::imaging::vistrel().lastErrorMsg()();
    const auto layout = platform::dib::inspectByHeader(platform::DIBGetInfo(handle));
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->width, c.width);
    EXPECT_EQ(layout->height, c.height);
    EXPECT_TRUE(layout->bottomUp);
    // The colour-table rule the drawing helpers use: full tables for 8 bits, none for 24.
    EXPECT_TRUE(layout->bitsPerPixel == 24 || (layout->bitsPerPixel == 8 && layout->colourCount == 256));
    // Each sample is compared channel by channel against the case's tolerance, with y counted from
    // the top.
    for (const Sample& s : c.samples) {
      const std::uint32_t got = platform::dib::pixelRgb(*layout, s.x, s.y);
      EXPECT_LE(channelDistance(got, s.rgb), c.tolerance)
          << "pixel " << s.x << "," << s.y << " is " << std::hex << got << " not " << s.rgb;
    }
    platform::DIBDelete(handle);
  }
}

// 24-bit uncompressed BMP files, whose rows the library takes as they are, come out as
// GraphicsMagick reads them: bottom-up or top-down, with a larger header, with a colour table or
// a gap before the rows, with padding that holds garbage.
TEST_F(PictureFolder, PlainBmpFilesComeOutAsGraphicsMagickReadsThem) {
  // The red channel is 40x + 7y, at most 181. Since 7y stays below 40, each of the 20 pixels gets
  // a different red value, so any swapped row or column shows.
  const auto pixel = [](int x, int y) { return static_cast<std::uint32_t>((x * 40 + y * 7) << 16 | (y * 50) << 8 | (x ^ y) * 30) & 0xFFFFFF; };
  struct Case {
    const char* name;
    std::function<void(fixtures::Bytes&)> change;
  };
  // A width of 5 at 24 bits needs 15 bytes per row, which pads to kStride.
  constexpr int kW = 5, kH = 4;
  constexpr std::size_t kStride = 16;  // 15 bytes of pixels and one of padding
  // Each case starts from a bottom-up file with a 40-byte header and its rows at byte 54.
  const std::vector<Case> cases = {
      {"bottom-up, garbage in the padding", [](fixtures::Bytes& b) {
         // Writes the padding byte of each row, at 54 + 16y + 15.
         for (int y = 0; y < kH; ++y) b[54 + kStride * y + 15] = 0xA5;
       }},
      {"top-down", [](fixtures::Bytes& b) {
         // The rows are copied out first because they are rewritten in place, in reverse order. A
         // negative height at offset 22 (two's complement of 4) marks the file top-down.
         fixtures::Bytes rows(b.begin() + 54, b.end());
         for (int y = 0; y < kH; ++y)
           std::copy_n(rows.begin() + kStride * (kH - 1 - y), kStride, b.begin() + 54 + kStride * y);
         fixtures::put32(b, 22, static_cast<std::uint32_t>(-kH));
       }},
      {"124-byte header", [](fixtures::Bytes& b) {
         // 84 zero bytes after the 40-byte header make it 124 bytes. The row offset at 10 moves to
         // 138, and the header size at 14 says 124.
         b.insert(b.begin() + 54, 84, 0);
         fixtures::put32(b, 10, 54 + 84);
         fixtures::put32(b, 14, 124);
       }},
      {"a colour table and a gap before the rows", [](fixtures::Bytes& b) {
         // The count at offset 46 claims 2 table entries (8 bytes). The remaining 12 of the 20
         // inserted bytes are a gap, and the rows start at 74.
         b.insert(b.begin() + 54, 20, 0x77);
         fixtures::put32(b, 10, 54 + 20);
         fixtures::put32(b, 46, 2);
       }},
      {"no image size, rows beyond the file's stated size", [](fixtures::Bytes& b) {
         // Zeroes the image-size field and sets the file size at offset 2 to just the headers, so
         // the rows lie past the stated size. The case still expects every pixel read.
         fixtures::put32(b, 34, 0);
         fixtures::put32(b, 2, 54);
       }},
  };
  // Each case is compared exactly against both GraphicsMagick's reading of the same file and
  // pixel() itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixtures::Bytes bytes = fixtures::bmp(kW, kH, 24, {}, {}, pixel);
    c.change(bytes);
    const std::string file = write("plain.bmp", bytes);
    const fs::path ppm = dir_ / "plain.ppm";
    // gm converts to PPM, which Qt reads. The paths are single-quoted for the shell.
    ASSERT_EQ(std::system(("gm convert '" + file + "' '" + ppm.string() + "'").c_str()), 0);
    const QImage byGm(QString::fromStdString(ppm.string()));
    ASSERT_EQ(byGm.size(), QSize(kW, kH));
    const DIBHANDLE handle = platform::DIBCreateFromFile(file);
    ASSERT_NE(handle, 0u);
    const auto layout = platform::dib::inspectByHeader(platform::DIBGetInfo(handle));
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->bitsPerPixel, 24);
    ASSERT_EQ(layout->width, kW);
    ASSERT_EQ(layout->height, kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        EXPECT_EQ(platform::dib::pixelRgb(*layout, x, y), byGm.pixel(x, y) & 0xFFFFFF) << x << "," << y;
        EXPECT_EQ(platform::dib::pixelRgb(*layout, x, y), pixel(x, y)) << x << "," << y;
      }
    platform::DIBDelete(handle);
  }
}

// Cuts each good file in half, to 12 bytes, and one byte short. Every result must give handle 0.
TEST_F(PictureFolder, DamagedAndTruncatedFilesGiveNoPicture) {
  struct Damage {
    const char* name;
    std::function<void(fixtures::Bytes&)> apply;
  };
  const std::vector<Damage> damages = {
      {"cut to half", [](fixtures::Bytes& b) { b.resize(b.size() / 2); }},
      {"cut after the signature", [](fixtures::Bytes& b) { b.resize(std::min<std::size_t>(b.size(), 12)); }},
      {"cut one byte short of the end", [](fixtures::Bytes& b) { b.pop_back(); }},
  };
  // Pictures large enough that a cut lands inside the pixel data.
  auto bigPixel = [](int x, int y) { return static_cast<std::uint32_t>((x * 7) ^ (y * 13) ^ (x * y)) & 0xFFFFFF; };
  // At 64x64 the cuts land in the pixel data. For example, the BMP is 54 + 64·192 = 12342 bytes,
  // so half of it, 6171, ends inside the rows.
  const std::vector<std::pair<std::string, fixtures::Bytes>> goods = {
      {"bmp", fixtures::bmp(64, 64, 24, {}, {}, bigPixel)},
      {"jpg", viaQt(QImage(fourColourImage(64, 64)), "JPG", 90)},
      {"pcx", fixtures::pcx24(64, 64, bigPixel)},
      {"tif", viaQt(QImage(fourColourImage(64, 64)), "TIFF")},
  };
  for (const auto& [ext, good] : goods) {
    for (const Damage& d : damages) {
      SCOPED_TRACE(ext + ": " + d.name);
      // Each damage starts from a fresh copy, so cuts do not add up.
      fixtures::Bytes bytes = good;
      d.apply(bytes);
      EXPECT_EQ(platform::DIBCreateFromFile(write("damaged." + ext, bytes)), 0u);
    }
  }
}

// Each header claims a size or layout the file cannot back, and every case must give handle 0.
TEST_F(PictureFolder, HostileHeadersAreRefusedWithoutHugeAllocations) {
  struct Hostile {
    const char* name;
    std::function<fixtures::Bytes()> make;
  };
  const std::vector<Hostile> cases = {
      {"bmp claiming 30000 x 30000", [] {
         auto b = fixtures::bmp(2, 2, 24, {}, {}, [](int, int) { return 0u; });
         // Offsets 18 and 22 are width and height (see bmpHeaders). At 24 bits a 30000-pixel row
         // takes 90000 bytes, so the rows would need 2.7e9 bytes, while the file holds a 2x2
         // picture.
         fixtures::put32(b, 18, 30000);
         fixtures::put32(b, 22, 30000);
         return b;
       }},
      {"bmp claiming 20000 x 20000 with 1 bit", [] {
         auto b = fixtures::bmp(8, 2, 1, {0, 0xFFFFFF}, [](int, int) { return 1; });
         // At 1 bit, a 20000-pixel row takes ((20000 + 31) / 32)·4 = 2500 bytes, or 50,000,000
         // bytes in all.
         fixtures::put32(b, 18, 20000);
         fixtures::put32(b, 22, 20000);
         return b;
       }},
      {"bmp with 7 bits per pixel", [] {
         auto b = fixtures::bmp(2, 2, 8, kFour, [](int x, int) { return x; });
         // Offset 28 holds bits per pixel.
         fixtures::put16(b, 28, 7);
         return b;
       }},
      {"bmp with a colour table beyond the file", [] {
         auto b = fixtures::bmp(2, 2, 8, kFour, [](int x, int) { return x; });
         // Offset 46 holds the colour count; 100000 entries would take 400000 bytes.
         fixtures::put32(b, 46, 100000);
         return b;
       }},
      {"pcx claiming 65535 x 65535", [] {
         auto b = fixtures::pcx24(2, 2, [](int, int) { return 0u; });
         // Offsets 8 and 10 hold the last column and row (see pcxHeader), so 65535 claims 65536 x
         // 65536.
         fixtures::put16(b, 8, 65535);
         fixtures::put16(b, 10, 65535);
         return b;
       }},
      {"pcx with 0 bytes per line", [] {
         auto b = fixtures::pcx24(2, 2, [](int, int) { return 0u; });
         // Offset 66 holds bytes per line (see pcxHeader).
         fixtures::put16(b, 66, 0);
         return b;
       }},
      {"tif whose directory lies beyond the file", [] {
         auto b = viaQt(fourColourImage(2, 2), "TIFF");
         // Offset 4 of a TIFF file holds the offset of its first directory.
         fixtures::put32(b, 4, 0x7FFFFFF0);
         return b;
       }},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::DIBCreateFromFile(write("hostile.pic", c.make())), 0u);
  }
}

TEST_F(PictureFolder, OnlyTheFourFormatsAreDecoded) {
  QImage image = fourColourImage(4, 4);
  const std::vector<std::pair<std::string, fixtures::Bytes>> others = {
      {"png named bmp", viaQt(image, "PNG")},
      {"ppm named bmp", fixtures::Bytes{'P', '6', ' ', '1', ' ', '1', ' ', '2', '5', '5', ' ', 1, 2, 3}},
      {"svg text named tif", fixtures::Bytes{'<', 's', 'v', 'g', '/', '>'}},
      {"empty file", {}},
  };
  int n = 0;
  for (const auto& [name, bytes] : others) {
    SCOPED_TRACE(name);
    // The counter gives each file its own name, always with the .bmp extension.
    EXPECT_EQ(platform::DIBCreateFromFile(write("other" + std::to_string(n++) + ".bmp", bytes)), 0u);
  }
  EXPECT_EQ(platform::DIBCreateFromFile((dir_ / "missing.bmp").string()), 0u);
  EXPECT_EQ(platform::DIBCreateFromFile(dir_.string()), 0u);
  EXPECT_EQ(platform::DIBCreateFromFile(""), 0u);

  // A picture is recognised by its content, not by its name.
  const DIBHANDLE jpegNamedBmp = platform::DIBCreateFromFile(write("photo.bmp", viaQt(image, "JPG", 100)));
  // The handle is deleted right away; only its being non-zero matters.
  EXPECT_NE(jpegNamedBmp, 0u);
  platform::DIBDelete(jpegNamedBmp);
}

// Decodes an 8-bit BMP, then stretches, saves and rereads it through the library's entry points.
// All three handles are deleted at the end.
TEST_F(PictureFolder, HandlesAreFreedOnceAndSavedPicturesReadBack) {
  const auto& lib = platform::imaging::vistrel();
  const std::string file = write("p.bmp", fixtures::bmp(2, 2, 8, kFour, [](int x, int y) { return quadrant(x, y, 2, 2); }));
  const DIBHANDLE handle = platform::DIBCreateFromFile(file);
  ASSERT_NE(handle, 0u);

  // Saved as BMP and stretched to twice the size, the picture keeps its colours.
  const std::string saved = (dir_ / "saved.bmp").string();
  // stretch() yields an entry point taking a handle and the new width and height. The source
  // handle stays valid and is deleted separately.
  const DIBHANDLE doubled = lib.stretch()(handle, 4, 4);
  ASSERT_NE(doubled, 0u);
  // The save entry point returns 1 on success and 0 on failure, as the next check of a missing
  // folder shows.
  ASSERT_EQ(lib.saveAs()(doubled, saved.c_str()), 1);
  const DIBHANDLE reread = platform::DIBCreateFromFile(saved);
  const auto layout = platform::dib::inspectByHeader(platform::DIBGetInfo(reread));
  ASSERT_TRUE(layout.has_value());
  EXPECT_EQ(layout->width, 4);
  // Each quadrant of the 4x4 picture is a 2x2 block: (3,0) is top-right green, (0,3) bottom-left
  // blue, (2,2) bottom-right yellow.
  EXPECT_EQ(platform::dib::pixelRgb(*layout, 3, 0), kGreen);
  EXPECT_EQ(platform::dib::pixelRgb(*layout, 0, 3), kBlue);
  EXPECT_EQ(platform::dib::pixelRgb(*layout, 2, 2), kYellow);

  // Saving into a folder that does not exist returns 0 and leaves a non-zero last error.
  EXPECT_EQ(lib.saveAs()(reread, (dir_ / "no_such_folder" / "x.bmp").string().c_str()), 0);
  EXPECT_NE(lib.lastError()(), 0);

  for (DIBHANDLE h : {handle, doubled, reread}) platform::DIBDelete(h);
  // A freed handle is refused, not reused.
  EXPECT_EQ(platform::DIBGetInfo(handle), nullptr);
  // A null pointer with length 0 yields no handle.
  EXPECT_EQ(lib.createFromPtr()(nullptr, 0), 0u);
}

// The library file is expected inside a folder named "lib".
TEST(VistrelBinding, FindsTheLibraryInTheProgramsLibFolder) {
  const fs::path folder = platform::imaging::programLibraryFolder();
  EXPECT_EQ(folder.filename(), "lib");
  EXPECT_TRUE(fs::exists(folder / platform::imaging::kVistrelFileName));
}

// A real BMP is written into a folder without the library, so any failure comes from the binding
// and not from the file. Each operation then returns its empty value.
TEST(VistrelBinding, WithoutTheLibraryEveryPictureOperationYieldsNothing) {
  const fs::path empty = fs::temp_directory_path() / ("admitron_no_library_" + std::to_string(::getpid()));
  fs::create_directories(empty);
  const fs::path picture = empty / "p.bmp";
  fixtures::writeFile(picture, fixtures::bmp(2, 2, 8, kFour, [](int x, int) { return x; }));

  VistrelBinding binding;
  EXPECT_FALSE(binding.load(empty));
  EXPECT_FALSE(binding.fileLoaded());
  EXPECT_FALSE(binding.loaded());
  EXPECT_EQ(binding.createFromFile(picture.string()), 0u);
  EXPECT_EQ(binding.getInfo(1), nullptr);
  binding.deletePicture(1);  // does nothing
  fs::remove_all(empty);
}

// vistrel_stub.cpp exports neither DIBCreateFromPTR nor VistrelLastError, and it drops DIBShow
// when STUB_WITHOUT_SHOW is defined.
TEST(VistrelBinding, LoadedFlagNeedsAllButTwoEntryPoints) {
  // Without "DIBCreateFromPTR" and "VistrelLastError" the library still counts as loaded ...
  VistrelBinding partial;
  EXPECT_TRUE(partial.load(fs::path(VISTREL_STUBS) / "stub_partial"));
  EXPECT_TRUE(partial.loaded());
  // With the symbol absent, the accessor yields a null entry point.
  EXPECT_EQ(partial.createFromPtr(), nullptr);
  // ... without "DIBShow" it is loaded as a file but not usable.
  VistrelBinding incomplete;
  EXPECT_TRUE(incomplete.load(fs::path(VISTREL_STUBS) / "stub_incomplete"));
  EXPECT_TRUE(incomplete.fileLoaded());
  EXPECT_FALSE(incomplete.loaded());
  // An unusable binding refuses even before looking for the file.
  EXPECT_EQ(incomplete.createFromFile("anything.bmp"), 0u);
}

}  // namespace
