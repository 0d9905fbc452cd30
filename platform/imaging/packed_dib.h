#pragma once
// The packed device-independent bitmap: a BITMAPINFOHEADER, its colour table and the pixel rows
// in one block, bottom-up rows padded to four bytes. The picture library hands these out; the
// drawing surface and the scanner read and write them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

#pragma pack(push, 1)
struct BITMAPINFOHEADER {
  std::uint32_t biSize;
  std::int32_t biWidth;
  std::int32_t biHeight;
  std::uint16_t biPlanes;
  std::uint16_t biBitCount;
  std::uint32_t biCompression;
  std::uint32_t biSizeImage;
  std::int32_t biXPelsPerMeter;
  std::int32_t biYPelsPerMeter;
  std::uint32_t biClrUsed;
  std::uint32_t biClrImportant;
};

struct RGBQUAD {
  std::uint8_t rgbBlue;
  std::uint8_t rgbGreen;
  std::uint8_t rgbRed;
  std::uint8_t rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
#pragma pack(pop)

static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(RGBQUAD) == 4);

inline constexpr std::uint32_t BI_RGB = 0;
inline constexpr std::uint32_t BI_RLE8 = 1;
inline constexpr std::uint32_t BI_RLE4 = 2;
inline constexpr std::uint32_t BI_BITFIELDS = 3;

}  // namespace platform

namespace platform::dib {

// Bytes in one pixel row of the given width and depth, padded to a multiple of four; 0 when
// the width or depth is out of range.
std::uint64_t rowStride(std::int64_t width, int bitsPerPixel);

// Colour-table entries that a bitmap with this header carries after its header (and its three
// bit-field masks, when it has them), as the drawing side reads the table.
std::uint32_t colourTableEntries(const BITMAPINFOHEADER& header);

// The red, green and blue masks that an uncompressed (BI_RGB) pixel of 16 bits (5-5-5) or 32
// bits (8-8-8) implies; other depths leave `masks` as it is.
void setRgbMasks(int bitsPerPixel, std::uint32_t (&masks)[3]);

// Where the parts of a well-formed packed bitmap lie.
struct Layout {
  const BITMAPINFOHEADER* header = nullptr;
  const RGBQUAD* colours = nullptr;
  std::uint32_t colourCount = 0;
  const std::uint8_t* rows = nullptr;
  int width = 0;
  int height = 0;           // always positive
  bool bottomUp = true;
  int bitsPerPixel = 0;
  std::uint64_t stride = 0;
  std::uint64_t totalSize = 0;  // header + masks + colour table + rows
  std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue of 16- and 32-bit pixels
};

// Checks a packed bitmap of `size` bytes: header size, dimensions, planes, depth (1, 4, 8, 16,
// 24, 32), uncompressed (BI_RGB, or BI_BITFIELDS for 16 and 32 bits) and that the colour table
// and every row lie inside the block. Returns nothing when any check fails.
std::optional<Layout> inspect(const void* packed, std::size_t size);

// The same checks for a packed bitmap whose block size is known only from its header: the block
// is taken to end where the header's image size (biSizeImage) says the rows end, so a header
// that leaves that field 0 or claims fewer bytes than its rows need is refused.
std::optional<Layout> inspectByHeader(const void* packed);

// The largest picture the program accepts, on each side and in total.
inline constexpr int kMaxSide = 20000;
inline constexpr std::int64_t kMaxPixels = 40'000'000;

// An owned packed bitmap.
class PackedDib {
 public:
  PackedDib() = default;
  // A blank bitmap; bitsPerPixel 1, 4 or 8 get a full colour table of 2^bits entries, 24 and 32
  // none. Returns an empty object when the size is out of range. With `zeroRows` false the rows
  // are left as allocated, for a caller that writes every byte of them (padding included).
  static PackedDib create(int width, int height, int bitsPerPixel, bool zeroRows = true);

  PackedDib(PackedDib&&) noexcept = default;
  PackedDib& operator=(PackedDib&&) noexcept = default;

  bool empty() const { return size_ == 0; }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::uint8_t* data() { return bytes_.get(); }
  std::size_t size() const { return size_; }
  BITMAPINFOHEADER& header() { return *reinterpret_cast<BITMAPINFOHEADER*>(bytes_.get()); }
  const BITMAPINFOHEADER& header() const {
    return *reinterpret_cast<const BITMAPINFOHEADER*>(bytes_.get());
  }
  int width() const { return header().biWidth; }
  int height() const { return header().biHeight < 0 ? -header().biHeight : header().biHeight; }
  RGBQUAD* colours();
  // Row y counted from the top of the picture.
  std::uint8_t* row(int y);
  const std::uint8_t* row(int y) const;
  std::uint64_t stride() const { return rowStride(width(), header().biBitCount); }

  // Copies a packed bitmap after checking it with inspect(); empty when it fails the checks.
  static PackedDib copyOf(const void* packed, std::size_t size);

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t size_ = 0;
};

// Colour of pixel (x, y), y from the top, of a checked bitmap, as 0xRRGGBB.
std::uint32_t pixelRgb(const Layout& layout, int x, int y);

// Writes the packed bitmap as a BMP file (file header plus the block): a new file beside the
// target first, renamed into place, so a failed write leaves no half-written file.
bool writeBmpFile(const std::filesystem::path& path, const void* packed, std::size_t size);

}  // namespace platform::dib
