#pragma once
// Drawing pictures from files and from decoded handles, stretched into a rectangle of a
// surface: copied over what is there, or combined with it by AND (background pictures).

#include <string>

#include "platform/gdi/surface.h"
#include "platform/imaging/vistrel.h"

// Draws the whole picture of the file into (x, y, width, height) with SRCCOPY; the file is
// decoded once per content and kept for later draws (picture_cache.h). TRUE when at least one scan line was drawn; FALSE when the file is missing, the picture
// library is not loaded or cannot decode it, or the decoded bitmap does not fit the colour-table
// rule of __WCPALETTESIZE. The surface's stretch mode is left as the caller set it.
bool _STRETCHDIB(platform::gdi::Surface* surface, int x, int y, int width, int height,
                 const std::string& fileName);

// As _STRETCHDIB, with SRCAND: white in the picture keeps what lies beneath, black stays black.
bool _STRETCHDIBA(platform::gdi::Surface* surface, int x, int y, int width, int height,
                  const std::string& fileName);

// Draws a picture already decoded by the picture library, with SRCCOPY; the handle stays the
// caller's. FALSE for a 0 handle, no packed bitmap, one that does not fit the rule, or nothing drawn.
bool _STRETCHDIBPTR(platform::gdi::Surface* surface, int x, int y, int width, int height,
                    platform::DIBHANDLE picture);

// Size in bytes of the colour table that follows a bitmap information header: 8, 64 or 1024
// for 1, 4 or 8 bits per pixel, else 0. The header's count of colours used is not consulted.
int __WCPALETTESIZE(const void* header);

namespace platform::gdi {

// Draws a packed bitmap by the __WCPALETTESIZE rule after checking that its header agrees with
// the rule and with the block it heads (rows inside the image size the header gives, no bit
// fields, no shortened colour table). Returns the scan lines drawn, 0 for a bitmap that fails.
// `identity` names the picture's content when the caller knows it (see Surface::stretchDIBits).
int drawPackedByPaletteRule(Surface* surface, int x, int y, int width, int height,
                            const BITMAPINFOHEADER* packed, std::uint32_t rop, std::uint64_t identity = 0);

// The identity of a picture file's content as one number (FileIdentity of
// platform/runtime/files.h); 0 when the file cannot be read.
std::uint64_t pictureFileIdentity(const std::string& fileName);

}  // namespace platform::gdi
