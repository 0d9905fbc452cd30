/*
 * Decodes JPEG and TIFF pictures held in memory, and plain 24-bit BMP files read through a
 * callback, into packed bitmaps of 24 bits (8-bit grey with a grey palette for one-component
 * JPEG). Each decoder returns Decoded with `out` filled; on any other result `out` is emptied, and
 * `error` is set except where decodeTiff hands a layout back as NotHandled. libjpeg errors come
 * back by longjmp into runJpeg, and its damaged-data warnings fail the decode too. TIFF bytes are
 * served by in-memory callbacks: a strip-by-strip path takes 8-bit contiguous RGB, and libtiff's
 * RGBA reader takes other layouts. For BMP, plainBmp checks the headers first, then decodePlainBmp
 * copies the rows.
 */
#include "platform/imaging/direct_decoders.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <tiffio.h>

namespace platform::imaging::detail {

namespace {

// One cap, 512 MiB, given to both libraries: libjpeg's memory limit and libtiff's largest single
// allocation.
constexpr long kMaxDecoderMemory = 512L * 1024 * 1024;

// Both sides must be nonzero and within kMaxSide, and the product within kMaxPixels. The product
// is taken in 64 bits from values already bounded by kMaxSide.
bool sizeAllowed(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width <= static_cast<std::uint64_t>(dib::kMaxSide) &&
         height <= static_cast<std::uint64_t>(dib::kMaxSide) &&
         width * height <= static_cast<std::uint64_t>(dib::kMaxPixels);
}

// Rows are created with zeroRows false, so the bytes between the pixels and the stride would
// otherwise hold whatever the allocation held.
void clearPadding(std::uint8_t* row, std::size_t used, std::uint64_t stride) {
  if (stride > used) std::memset(row + used, 0, static_cast<std::size_t>(stride - used));
}

// --- JPEG ------------------------------------------------------------------------------------

struct JpegErrors {
  // Must stay the first member: cinfo->err points at it and is cast back to JpegErrors.
  jpeg_error_mgr pub;
  // Set by setjmp in runJpeg; jpegError jumps here.
  std::jmp_buf jump;
  // Count of damaged-data warnings; any at all makes the decode fail.
  int warnings;
  // Text of the fatal error, or of the first warning when there was no error.
  char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's exiting handler: keeps the text and unwinds to runJpeg's setjmp, which
// returns Failed.
[[noreturn]] void jpegError(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, errors->message);
  std::longjmp(errors->jump, 1);
}

// Level -1 is a warning about damaged data (a cut-off stream, a bad Huffman code).
void jpegMessage(j_common_ptr cinfo, int level) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  // Only the first warning's text is kept, and only when nothing has been formatted since.
  if (level < 0 && errors->warnings++ == 0) (*cinfo->err->format_message)(cinfo, errors->message);
}

// Everything that longjmp may skip lives in this plain function with no C++ objects of its own.
DirectResult runJpeg(jpeg_decompress_struct& cinfo, JpegErrors& errors, const std::uint8_t* data,
                     std::size_t size, dib::PackedDib& out) {
  // A second return here comes from jpegError, after any libjpeg call below failed.
  if (setjmp(errors.jump)) return DirectResult::Failed;
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return DirectResult::Failed;
  if (!sizeAllowed(cinfo.image_width, cinfo.image_height)) {
    std::snprintf(errors.message, sizeof errors.message, "the picture is too large");
    return DirectResult::Failed;
  }
  // Four-component JPEGs are left to another decoder. Its error text is then set from an empty
  // message, giving the generic text.
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    return DirectResult::NotHandled;
  }
  const bool grey = cinfo.num_components == 1;
  cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  // output_width and output_height are known only after jpeg_start_decompress.
  out = dib::PackedDib::create(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height),
                               grey ? 8 : 24, /*zeroRows=*/false);
  if (out.empty()) return DirectResult::Failed;
  if (grey) {
    // An 8-bit bitmap needs a colour table: entry i is grey i, so the sample values stand for
    // themselves.
    for (int i = 0; i < 256; ++i) {
      const auto v = static_cast<std::uint8_t>(i);
      out.colours()[i] = RGBQUAD{v, v, v, 0};
    }
  }
  // Pixel bytes per row, e.g. 3 per pixel for BGR, so 100 pixels use 300 bytes before padding.
  const std::size_t used = static_cast<std::size_t>(cinfo.output_width) * (grey ? 1 : 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    // Scanlines come top row first and go to out.row(scanline), so row 0 is the top row.
    JSAMPROW row = out.row(static_cast<int>(cinfo.output_scanline));
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) return DirectResult::Failed;
    clearPadding(row, used, out.stride());
  }
  jpeg_finish_decompress(&cinfo);
  // A stream that decoded to the end but raised a damaged-data warning still counts as Failed.
  return errors.warnings == 0 ? DirectResult::Decoded : DirectResult::Failed;
}

// --- TIFF ------------------------------------------------------------------------------------

struct MemoryFile {
  // The caller's bytes; not copied.
  const std::uint8_t* data;
  // Position may go past size after a seek; reads there return 0 bytes.
  toff_t size;
  toff_t position;
};

tmsize_t memRead(thandle_t h, void* buffer, tmsize_t n) {
  auto* f = static_cast<MemoryFile*>(h);
  // Reads are clipped to the bytes left: 100 bytes at position 90 asked for 20 give 10.
  if (n <= 0 || f->position >= f->size) return 0;
  const toff_t count = std::min<toff_t>(static_cast<toff_t>(n), f->size - f->position);
  std::memcpy(buffer, f->data + f->position, static_cast<std::size_t>(count));
  f->position += count;
  return static_cast<tmsize_t>(count);
}

// Opened read-only; any write reports failure.
tmsize_t memWrite(thandle_t, void*, tmsize_t) { return -1; }

toff_t memSeek(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  toff_t base = 0;
  if (whence == SEEK_CUR) base = f->position;
  else if (whence == SEEK_END) base = f->size;
  // Refuses an offset that would wrap toff_t past its maximum.
  if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
  f->position = base + offset;  // beyond the end reads nothing
  return f->position;
}

int memClose(thandle_t) { return 0; }
toff_t memSize(thandle_t h) { return static_cast<MemoryFile*>(h)->size; }
// No mapping is offered, so libtiff reads everything through memRead.
int memMap(thandle_t, void**, toff_t*) { return 0; }
void memUnmap(thandle_t, void*, toff_t) {}

struct TiffErrors {
  // Errors reported by libtiff during open and reads; the strip and RGBA paths check it after
  // reading.
  int count = 0;
  // Text of the first error only.
  std::string first;
};

int tiffError(TIFF*, void* user, const char* module, const char* format, va_list args) {
  auto* errors = static_cast<TiffErrors*>(user);
  if (errors->count++ == 0) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    errors->first = text;
  }
  // Warnings and errors alike return 1; only errors are counted, and callers test the count.
  return 1;
}

int tiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }  // unknown tags and the like

inline std::uint8_t overWhite(std::uint32_t value, std::uint32_t alpha) {
  // libtiff's RGBA values are premultiplied by alpha for associated alpha, straight otherwise;
  // both come out right enough laid over white as value + (255 - alpha).
  const std::uint32_t v = value + (255 - alpha);
  // Example: a value of 100 at alpha 128 gives 100 + 127 = 227; a transparent pixel (alpha 0)
  // turns white.
  return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

// The common layout read strip by strip straight into the rows: 8-bit RGB or RGBA samples
// stored together, in strips, top row first. Returns false when the file has another layout.
bool readContiguousRgb(TIFF* tif, std::uint32_t width, std::uint32_t height, const TiffErrors& errors,
                       dib::PackedDib& out, bool& ok) {
  std::uint16_t bits = 0, samples = 0, photometric = 0, planar = PLANARCONFIG_CONTIG;
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  std::uint16_t extraCount = 0;
  std::uint16_t* extraKinds = nullptr;
  // Tiled files and files without a Photometric tag go to the RGBA path.
  if (TIFFIsTiled(tif) || !TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits) ||
      !TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples) ||
      !TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) {
    return false;
  }
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds);
  if (bits != 8 || photometric != PHOTOMETRIC_RGB || planar != PLANARCONFIG_CONTIG ||
      orientation != ORIENTATION_TOPLEFT || (samples != 3 && samples != 4)) {
    return false;
  }
  // Four samples are taken only when the fourth is declared alpha; any other extra sample hands
  // the file to the RGBA path.
  const bool alpha = samples == 4 && extraCount == 1 && extraKinds != nullptr &&
                     (extraKinds[0] == EXTRASAMPLE_ASSOCALPHA || extraKinds[0] == EXTRASAMPLE_UNASSALPHA);
  if (samples == 4 && !alpha) return false;
  const bool premultiplied = alpha && extraKinds[0] == EXTRASAMPLE_ASSOCALPHA;

  std::uint32_t rowsPerStrip = height;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  // Clamped to 1..height: a RowsPerStrip larger than the picture means one strip.
  rowsPerStrip = std::max<std::uint32_t>(1, std::min(rowsPerStrip, height));
  const std::size_t rowBytes = static_cast<std::size_t>(width) * samples;
  // Guards the strip buffer size: a scanline of another size means a layout this path does not
  // read.
  if (TIFFScanlineSize64(tif) != static_cast<std::uint64_t>(rowBytes)) return false;
  std::vector<std::uint8_t> strip(rowBytes * rowsPerStrip);

  // From here the function returns true; `ok` alone tells whether the read worked.
  out = dib::PackedDib::create(static_cast<int>(width), static_cast<int>(height), 24, /*zeroRows=*/false);
  ok = !out.empty();
  for (std::uint32_t top = 0; ok && top < height; top += rowsPerStrip) {
    const std::uint32_t rows = std::min(rowsPerStrip, height - top);
    // The last strip may be shorter: height 10 in strips of 4 reads 4, 4, then 2 rows.
    const tmsize_t want = static_cast<tmsize_t>(rowBytes * rows);
    ok = TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, top, 0), strip.data(), want) == want &&
         errors.count == 0;
    for (std::uint32_t r = 0; ok && r < rows; ++r) {
      const std::uint8_t* from = strip.data() + r * rowBytes;
      std::uint8_t* row = out.row(static_cast<int>(top + r));
      if (!alpha) {
        for (std::uint32_t x = 0; x < width; ++x, from += 3) {
          // TIFF stores red, green, blue; bitmap rows hold blue, green, red.
          row[3 * x] = from[2];
          row[3 * x + 1] = from[1];
          row[3 * x + 2] = from[0];
        }
      } else {
        for (std::uint32_t x = 0; x < width; ++x, from += 4) {
          const std::uint32_t a = from[3];
          for (int c = 0; c < 3; ++c) {
            // c = 0 writes blue from sample 2. Straight alpha is premultiplied here first: 200 at
            // alpha 128 gives (25600 + 127) / 255 = 100, and over white 227.
            const std::uint32_t v = premultiplied ? from[2 - c] : (from[2 - c] * a + 127) / 255;
            row[3 * x + c] = overWhite(v, a);
          }
        }
      }
      clearPadding(row, 3 * static_cast<std::size_t>(width), out.stride());
    }
  }
  return true;
}

}  // namespace

DirectResult decodeJpeg(const std::uint8_t* data, std::size_t size, dib::PackedDib& out, std::string& error) {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  std::memset(&cinfo, 0, sizeof cinfo);
  // err must be set before jpeg_create_decompress runs in runJpeg.
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = jpegError;
  errors.pub.emit_message = jpegMessage;
  errors.warnings = 0;
  errors.message[0] = '\0';
  const DirectResult result = runJpeg(cinfo, errors, data, size, out);
  // Runs for every result, including after a longjmp.
  jpeg_destroy_decompress(&cinfo);
  if (result != DirectResult::Decoded) {
    out = dib::PackedDib();
    error = errors.message[0] ? errors.message : "the picture could not be decoded";
  }
  return result;
}

DirectResult decodeTiff(const std::uint8_t* data, std::size_t size, dib::PackedDib& out, std::string& error) {
  // Position starts at 0; memSeek and memRead move it.
  MemoryFile file{data, static_cast<toff_t>(size), 0};
  TiffErrors errors;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, tiffError, &errors);
  TIFFOpenOptionsSetWarningHandlerExtR(options, tiffWarning, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxDecoderMemory);
  // "m": no memory mapping; the bytes are ours already.
  TIFF* tif = TIFFClientOpenExt("picture", "rm", &file, memRead, memWrite, memSeek, memClose, memSize,
                                memMap, memUnmap, options);
  // The options are freed as soon as the open returns.
  TIFFOpenOptionsFree(options);
  if (tif == nullptr) {
    // A file libtiff cannot open counts as Failed, not NotHandled.
    error = errors.first.empty() ? "not a readable TIFF picture" : errors.first;
    return DirectResult::Failed;
  }
  DirectResult result = DirectResult::Failed;
  std::uint32_t width = 0, height = 0;
  // Filled by libtiff's RGBA functions with the reason they refuse a file.
  char message[1024] = "";
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  if (!sizeAllowed(width, height)) {
    error = "the picture is too large";
  } else if (bool ok = false; readContiguousRgb(tif, width, height, errors, out, ok)) {
    if (ok) result = DirectResult::Decoded;
  } else if (!TIFFRGBAImageOK(tif, message)) {
    // Layouts the RGBA reader cannot take are left to another decoder, with no error text.
    result = DirectResult::NotHandled;
  } else {
    TIFFRGBAImage image;
    if (TIFFRGBAImageBegin(&image, tif, 0, message)) {
      // The whole picture at once, top row first: libtiff reads each strip or tile once that way.
      image.req_orientation = ORIENTATION_TOPLEFT;
      const bool alpha = image.alpha != 0;
      const std::size_t pixels = static_cast<std::size_t>(width) * height;
      // One 32-bit RGBA value per pixel, row r of the top-left-oriented raster at offset r *
      // width.
      std::unique_ptr<std::uint32_t[]> raster(new std::uint32_t[pixels]);  // filled by libtiff
      out = dib::PackedDib::create(static_cast<int>(width), static_cast<int>(height), 24, /*zeroRows=*/false);
      // An error reported by libtiff during the read fails the decode even when TIFFRGBAImageGet
      // succeeded.
      bool ok = !out.empty() && TIFFRGBAImageGet(&image, raster.get(), width, height) != 0 &&
                errors.count == 0;
      {
        for (std::uint32_t r = 0; ok && r < height; ++r) {
          std::uint8_t* row = out.row(static_cast<int>(r));
          const std::uint32_t* from = raster.get() + static_cast<std::size_t>(r) * width;
          if (alpha) {
            for (std::uint32_t x = 0; x < width; ++x) {
              const std::uint32_t p = from[x];
              const std::uint32_t a = TIFFGetA(p);
              // Channels are written blue, green, red, each laid over white by its alpha.
              row[3 * x] = overWhite(TIFFGetB(p), a);
              row[3 * x + 1] = overWhite(TIFFGetG(p), a);
              row[3 * x + 2] = overWhite(TIFFGetR(p), a);
            }
          } else {
            for (std::uint32_t x = 0; x < width; ++x) {
              const std::uint32_t p = from[x];
              row[3 * x] = static_cast<std::uint8_t>(TIFFGetB(p));
              row[3 * x + 1] = static_cast<std::uint8_t>(TIFFGetG(p));
              row[3 * x + 2] = static_cast<std::uint8_t>(TIFFGetR(p));
            }
          }
          clearPadding(row, 3 * static_cast<std::size_t>(width), out.stride());
        }
      }
      TIFFRGBAImageEnd(&image);
      if (ok) result = DirectResult::Decoded;
    }
    if (result != DirectResult::Decoded) {
      // libtiff's first reported error wins, then the RGBA reader's message, then a generic text.
      error = !errors.first.empty() ? errors.first : (message[0] ? message : "the picture could not be decoded");
    }
  }
  TIFFClose(tif);
  if (result != DirectResult::Decoded) out = dib::PackedDib();
  return result;
}

std::optional<PlainBmp> plainBmp(const std::uint8_t* head, std::size_t headSize, std::uint64_t fileSize) {
  // A file shorter than the two headers is never plain.
  if (head == nullptr || headSize < kBmpHeadBytes || head[0] != 'B' || head[1] != 'M') return std::nullopt;
  std::uint32_t rowsAt = 0;
  BITMAPINFOHEADER h;
  // Offset 10 of the file header holds where the pixel rows start; the information header follows
  // at 14.
  std::memcpy(&rowsAt, head + 10, 4);
  std::memcpy(&h, head + 14, sizeof h);
  // Only the first 40 bytes of the longer 108- and 124-byte headers are read; their fields are
  // laid out like the 40-byte one.
  if (h.biSize != 40 && h.biSize != 108 && h.biSize != 124) return std::nullopt;
  if (h.biPlanes != 1 || h.biBitCount != 24 || h.biCompression != BI_RGB) return std::nullopt;
  // A negative height marks top-down rows; negating in 64 bits cannot overflow.
  const std::int64_t height = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
  if (h.biWidth <= 0 || !sizeAllowed(static_cast<std::uint64_t>(h.biWidth), static_cast<std::uint64_t>(height)))
    return std::nullopt;
  const std::uint64_t rows = dib::rowStride(h.biWidth, 24) * static_cast<std::uint64_t>(height);
  // Rows must start after both headers and fit in the file; rowsAt <= fileSize is tested first so
  // the subtraction cannot wrap. In a 1000-byte file with rows at 54, rows may take up to 946
  // bytes.
  if (rowsAt < 14 + h.biSize || rowsAt > fileSize || rows > fileSize - rowsAt) return std::nullopt;
  return PlainBmp{h.biWidth, static_cast<int>(height), h.biHeight < 0, rowsAt};
}

DirectResult decodePlainBmp(const PlainBmp& bmp, const FileRead& read, dib::PackedDib& out, std::string& error) {
  out = dib::PackedDib::create(bmp.width, bmp.height, 24, /*zeroRows=*/false);
  if (out.empty()) {
    error = "the picture is too large";
    return DirectResult::Failed;
  }
  const std::uint64_t stride = out.stride();
  bool ok = true;
  if (!bmp.topDown) {
    // Stored bottom row first, as the bitmap keeps them: one read.
    ok = read(bmp.rowsAt, out.row(bmp.height - 1), static_cast<std::size_t>(stride * bmp.height));
  } else {
    // Top-down files are read a row at a time, file row y into out.row(y).
    for (int y = 0; ok && y < bmp.height; ++y)
      ok = read(bmp.rowsAt + stride * static_cast<std::uint64_t>(y), out.row(y), static_cast<std::size_t>(stride));
  }
  if (!ok) {
    out = dib::PackedDib();
    error = "the picture file cannot be read";
    return DirectResult::Failed;
  }
  // The file's padding bytes are copied as they are, so they are cleared after the read.
  for (int y = 0; y < bmp.height; ++y) clearPadding(out.row(y), 3 * static_cast<std::size_t>(bmp.width), stride);
  return DirectResult::Decoded;
}

}  // namespace platform::imaging::detail
