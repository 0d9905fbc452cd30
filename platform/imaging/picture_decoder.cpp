/*
 * Decodes BMP, JPEG, PCX and TIFF bytes into a packed bitmap. decodePicture sniffs the signature
 * and hands plain BMPs to a direct decoder reading straight from memory. It then tries the direct
 * JPEG and TIFF decoders and otherwise falls back to GraphicsMagick, with the coder named and
 * outside access refused. The result is 8-bit indexed when the palette fits 256 entries without
 * transparency, else 24 bits with transparency laid over white. decodePictureFile streams plain
 * BMP files into their bitmap and reads others whole into a per-thread buffer that later calls
 * reuse.
 */
#include "platform/imaging/picture_decoder.h"

#include "platform/imaging/direct_decoders.h"

#include <magick/api.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <system_error>
#include <vector>

namespace platform::imaging {

namespace {

// The decoder works from memory only: any attempt to open a file, run a program or fetch an
// address while decoding is refused.
MagickPassFail refuseAccess(const ConfirmAccessMode, const char*, ExceptionInfo*) {
  return MagickFail;
}

void initialiseDecoder() {
  // Runs once per process even when several threads decode at once.
  static std::once_flag once;
  std::call_once(once, [] {
    ExceptionInfo exception;
    GetExceptionInfo(&exception);
    InitializeMagickEx(nullptr, MAGICK_OPT_NO_SIGNAL_HANDER, &exception);
    DestroyExceptionInfo(&exception);
    // These limits match the bounds PackedDib::create accepts, so oversized pictures are refused
    // while decoding.
    SetMagickResourceLimit(WidthResource, dib::kMaxSide);
    SetMagickResourceLimit(HeightResource, dib::kMaxSide);
    SetMagickResourceLimit(PixelsResource, dib::kMaxPixels);
    SetMagickResourceLimit(MemoryResource, 1024LL * 1024 * 1024);
    SetMagickResourceLimit(MapResource, 1024LL * 1024 * 1024);
    // A disk limit of 0 gives the decoder no disk space; input is capped at kMaxFileBytes, as
    // decodePictureFile does.
    SetMagickResourceLimit(DiskResource, 0);
    SetMagickResourceLimit(ReadResource, static_cast<magick_int64_t>(kMaxFileBytes));
    MagickSetConfirmAccessHandler(refuseAccess);
  });
}

const char* coderName(PictureKind kind) {
  // Unknown yields null, which decodePicture reports as an unsupported picture.
  switch (kind) {
    case PictureKind::Bmp: return "BMP";
    case PictureKind::Jpeg: return "JPEG";
    case PictureKind::Pcx: return "PCX";
    case PictureKind::Tiff: return "TIFF";
    default: return nullptr;
  }
}

// The top eight bits: exact for pictures of eight bits a sample, which are nearly all of them,
// and much cheaper than a division.
inline std::uint8_t toByte(Quantum q) { return static_cast<std::uint8_t>(q >> (QuantumDepth - 8)); }

// Zeroes the padding at the end of a row that the copy loops do not write.
void clearPadding(std::uint8_t* row, std::size_t used, std::uint64_t stride) {
  // With width 3 at 8 bits, the stride is 4 and one pad byte is zeroed.
  if (stride > used) std::memset(row + used, 0, static_cast<std::size_t>(stride - used));
}

// Lays a channel with the given opacity (0 opaque, MaxRGB clear) over white.
inline std::uint8_t overWhite(Quantum value, Quantum opacity) {
  // alpha + opacity equals MaxRGB, so the sum is at most MaxRGB squared; with MaxRGB 255, value 0
  // at opacity 128 gives 128 and a fully clear pixel gives 255, white.
  const std::uint32_t alpha = MaxRGB - opacity;
  const std::uint32_t mixed = (static_cast<std::uint32_t>(value) * alpha +
                               static_cast<std::uint32_t>(MaxRGB) * opacity) / MaxRGB;
  return ScaleQuantumToChar(static_cast<Quantum>(mixed));
}

// Expects an 8-bit bitmap with a 256-entry table; only image->colors entries are filled, the rest
// stay zero from create.
bool copyIndexed(Image* image, dib::PackedDib& out, ExceptionInfo* exception) {
  const long width = static_cast<long>(image->columns);
  RGBQUAD* table = out.colours();
  for (unsigned long i = 0; i < image->colors; ++i) {
    table[i].rgbRed = toByte(image->colormap[i].red);
    table[i].rgbGreen = toByte(image->colormap[i].green);
    table[i].rgbBlue = toByte(image->colormap[i].blue);
    table[i].rgbReserved = 0;
  }
  for (long y = 0; y < static_cast<long>(image->rows); ++y) {
    // The row is acquired first because the index array read next belongs to the most recently
    // acquired row.
    const PixelPacket* pixels = AcquireImagePixels(image, 0, y, image->columns, 1, exception);
    const IndexPacket* indexes = AccessImmutableIndexes(image);
    if (pixels == nullptr || indexes == nullptr) return false;
    // out.row flips to bottom-up storage, so y counts from the top as the decoder does.
    std::uint8_t* row = out.row(static_cast<int>(y));
    for (long x = 0; x < width; ++x) {
      const IndexPacket index = indexes[x];
      // An index past the palette fails the decode instead of pointing at an unset table entry.
      if (index >= image->colors) return false;
      row[x] = static_cast<std::uint8_t>(index);
    }
    clearPadding(row, static_cast<std::size_t>(width), out.stride());
  }
  return true;
}

bool copyDirect(Image* image, dib::PackedDib& out, ExceptionInfo* exception) {
  const long width = static_cast<long>(image->columns);
  const bool matte = image->matte != MagickFalse;
  for (long y = 0; y < static_cast<long>(image->rows); ++y) {
    const PixelPacket* pixels = AcquireImagePixels(image, 0, y, image->columns, 1, exception);
    if (pixels == nullptr) return false;
    std::uint8_t* row = out.row(static_cast<int>(y));
    if (matte) {
      for (long x = 0; x < width; ++x) {
        // The bitmap stores blue, green, red in that order.
        row[3 * x] = overWhite(pixels[x].blue, pixels[x].opacity);
        row[3 * x + 1] = overWhite(pixels[x].green, pixels[x].opacity);
        row[3 * x + 2] = overWhite(pixels[x].red, pixels[x].opacity);
      }
    } else {
      for (long x = 0; x < width; ++x) {
        row[3 * x] = toByte(pixels[x].blue);
        row[3 * x + 1] = toByte(pixels[x].green);
        row[3 * x + 2] = toByte(pixels[x].red);
      }
    }
    clearPadding(row, 3 * static_cast<std::size_t>(width), out.stride());
  }
  return true;
}

// Warnings that mean the pixels are not what the file meant (a cut-off or garbled stream).
bool damaged(const ExceptionInfo& exception) {
  // Other warnings still let the picture through.
  return exception.severity >= ErrorException || exception.severity == CorruptImageWarning;
}

std::string describe(const ExceptionInfo& exception, const char* fallback) {
  std::string text = exception.reason ? exception.reason : fallback;
  if (exception.description) {
    text += " (";
    text += exception.description;
    text += ")";
  }
  return text;
}

}  // namespace

PictureKind sniffPicture(const std::uint8_t* data, std::size_t size) {
  // Fewer than four bytes cannot hold any signature checked below.
  if (data == nullptr || size < 4) return PictureKind::Unknown;
  if (data[0] == 'B' && data[1] == 'M') return PictureKind::Bmp;
  if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return PictureKind::Jpeg;
  // "II" little-endian or "MM" big-endian order, magic 42 for classic TIFF or 43 for BigTIFF.
  if ((data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0) ||
      (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43))) {
    return PictureKind::Tiff;
  }
  // PCX: byte 0x0A, a version at most 5 but not 1, encoding 0 or 1, and room for a 128-byte
  // header.
  if (size >= 128 && data[0] == 0x0A && data[1] <= 5 && data[1] != 1 && data[2] <= 1) {
    return PictureKind::Pcx;
  }
  return PictureKind::Unknown;
}

DecodeResult decodePicture(const std::uint8_t* data, std::size_t size) {
  DecodeResult result;
  const PictureKind kind = sniffPicture(data, size);
  const char* coder = coderName(kind);
  if (coder == nullptr) {
    result.error = "not a BMP, JPEG, PCX or TIFF picture";
    return result;
  }
  if (kind == PictureKind::Bmp) {
    // The callback copies each requested range straight from `data`; a BMP plainBmp declines falls
    // through to GraphicsMagick.
    if (const auto bmp = detail::plainBmp(data, size, size)) {
      detail::decodePlainBmp(
          *bmp,
          [&](std::uint64_t offset, std::uint8_t* into, std::size_t bytes) {
            std::memcpy(into, data + offset, bytes);
            return true;
          },
          result.dib, result.error);
      return result;
    }
  }
  if (kind == PictureKind::Jpeg || kind == PictureKind::Tiff) {
    const detail::DirectResult direct =
        kind == PictureKind::Jpeg ? detail::decodeJpeg(data, size, result.dib, result.error)
                                  : detail::decodeTiff(data, size, result.dib, result.error);
    // Any result other than NotHandled, success or failure, is final; NotHandled falls back with
    // the direct decoder's message cleared.
    if (direct != detail::DirectResult::NotHandled) return result;
    result.error.clear();
  }
  initialiseDecoder();

  ExceptionInfo exception;
  GetExceptionInfo(&exception);
  ImageInfo* info = CloneImageInfo(nullptr);
  // "CODER:" names the coder outright; the decoder then neither looks at a name nor sniffs.
  std::snprintf(info->filename, sizeof info->filename, "%s:picture", coder);
  std::snprintf(info->magick, sizeof info->magick, "%s", coder);
  info->affirm = MagickTrue;
  info->subimage = 0;
  info->subrange = 1;  // first page of a multi-page TIFF

  Image* image = BlobToImage(info, data, size, &exception);
  // Errors, corrupt-stream warnings or a zero side all refuse the picture, using the decoder's
  // message when it has one.
  if (image == nullptr || damaged(exception) || image->columns == 0 || image->rows == 0) {
    result.error = describe(exception, "the picture could not be decoded");
  } else {
    // Converting to RGB first lets the copy loops read red, green and blue directly.
    if (image->colorspace != RGBColorspace) TransformColorspace(image, RGBColorspace);
    // Transparent images go to 24 bits, where copyDirect blends them over white.
    const bool indexed = image->storage_class == PseudoClass && image->colors > 0 &&
                         image->colors <= 256 && image->matte == MagickFalse;
    // zeroRows is false because both copy loops write every pixel byte and clear the padding
    // themselves.
    result.dib = dib::PackedDib::create(static_cast<int>(image->columns),
                                        static_cast<int>(image->rows), indexed ? 8 : 24,
                                        /*zeroRows=*/false);
    if (result.dib.empty()) {
      result.error = "the picture is too large";
    } else {
      const bool copied = indexed ? copyIndexed(image, result.dib, &exception)
                                  : copyDirect(image, result.dib, &exception);
      if (!copied) {
        // A half-copied bitmap is dropped, so the result holds either a bitmap or an error.
        result.dib = dib::PackedDib();
        result.error = describe(exception, "the picture's pixels could not be read");
      }
    }
  }
  // Reached on every path after initialisation, releasing image, info and exception once each.
  if (image != nullptr) DestroyImageList(image);
  DestroyImageInfo(info);
  DestroyExceptionInfo(&exception);
  return result;
}

DecodeResult decodePictureFile(const std::filesystem::path& path) {
  DecodeResult result;
  std::error_code ec;
  // With an error code, failures also return false, so missing, unreadable and non-regular paths
  // share this message.
  if (!std::filesystem::is_regular_file(path, ec)) {
    result.error = "no such picture file";
    return result;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxFileBytes) {
    result.error = ec ? "the picture file cannot be read" : "the picture file is too large";
    return result;
  }
  std::ifstream in(path, std::ios::binary);
  // A plain BMP file is read straight into its bitmap, without a copy of the file before it.
  std::uint8_t head[detail::kBmpHeadBytes];
  // Files shorter than the head buffer are read whole; plainBmp gets the head plus the real file
  // size.
  const std::size_t headSize = static_cast<std::size_t>(std::min<std::uintmax_t>(size, sizeof head));
  if (in && in.read(reinterpret_cast<char*>(head), static_cast<std::streamsize>(headSize))) {
    if (const auto bmp = detail::plainBmp(head, headSize, size)) {
      detail::decodePlainBmp(
          *bmp,
          [&](std::uint64_t offset, std::uint8_t* into, std::size_t bytes) {
            // Each range is fetched by seeking to its file offset and reading straight into the
            // bitmap.
            return static_cast<bool>(in.seekg(static_cast<std::streamoff>(offset)) &&
                                     in.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(bytes)));
          },
          result.dib, result.error);
      return result;
    }
  }
  // Clears any failure from the head read and rewinds so the whole-file read starts at byte 0.
  in.clear();
  in.seekg(0);
  // The designer and the printers read the same files again and again; a thread keeps its read
  // buffer for the next file unless it grew large.
  constexpr std::size_t kKeptBuffer = 32u * 1024 * 1024;
  thread_local std::vector<std::uint8_t> bytes;
  // resize reuses the buffer's existing capacity when it suffices.
  bytes.resize(static_cast<std::size_t>(size));
  const bool read =
      in && in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  if (read) result = decodePicture(bytes.data(), bytes.size());
  else result.error = "the picture file cannot be read";
  // Buffers past 32 MiB are released; smaller ones stay for the next file.
  if (bytes.capacity() > kKeptBuffer) std::vector<std::uint8_t>().swap(bytes);
  return result;
}

}  // namespace platform::imaging
