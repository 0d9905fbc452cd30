#pragma once
// Picture decoding over GraphicsMagick, limited to BMP, JPEG, PCX and TIFF. The bytes are read
// by us and handed over in memory with the coder named, so the decoder never opens a file or
// guesses a format of its own.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/imaging/packed_dib.h"

namespace platform::imaging {

enum class PictureKind { Unknown, Bmp, Jpeg, Pcx, Tiff };

// The kind of picture the bytes hold, from their signature.
PictureKind sniffPicture(const std::uint8_t* data, std::size_t size);

// The largest picture file read.
inline constexpr std::uintmax_t kMaxFileBytes = 256u * 1024 * 1024;

struct DecodeResult {
  dib::PackedDib dib;  // empty when the picture could not be decoded
  std::string error;   // why not
};

// Decodes an encoded picture into a packed bitmap: 8 bits with a full 256-entry colour table
// for pictures of at most 256 colours, else 24 bits; transparency is laid over white.
DecodeResult decodePicture(const std::uint8_t* data, std::size_t size);

// Reads the file (regular files only, up to kMaxFileBytes) and decodes it.
DecodeResult decodePictureFile(const std::filesystem::path& path);

}  // namespace platform::imaging
