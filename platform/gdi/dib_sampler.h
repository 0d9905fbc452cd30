#pragma once
// Nearest-neighbour sampling of a packed bitmap into a Qt image.

#include <QImage>
#include <QRect>
#include <QSize>

#include "platform/imaging/packed_dib.h"

namespace platform::gdi {

// Samples `source` (picture pixels, y from the top) stretched to `target` pixels, mirrored as
// asked, and returns the part `visible` of the stretched result (in target coordinates) as an
// RGB32 image. Each target pixel takes the source pixel under its centre.
QImage sampleDib(const dib::Layout& picture, const QRect& source, const QSize& target,
                 bool mirrorX, bool mirrorY, const QRect& visible);

// As sampleDib(), combining each sampled pixel by AND with the pixel of `into` it falls on: the
// part `visible` lands with its top-left corner at `at`. FALSE (nothing done) unless `into` is an
// RGB32 image that holds the whole part.
bool andSampledDib(QImage& into, const QPoint& at, const dib::Layout& picture, const QRect& source,
                   const QSize& target, bool mirrorX, bool mirrorY, const QRect& visible);

// The whole picture as an RGB32 image of its own size.
QImage dibToImage(const dib::Layout& picture);

// The source rectangle of a picture as an image of its own pixels, mirrored as asked. The same
// picture content (header, colour table, rows) and rectangle give the very same QImage (one
// cache key) for as long as it stays among the recently used ones, so that a document that
// holds images by key (a PDF file) keeps one copy of a picture drawn many times. The content is
// known by `identity` when the caller gives one (not 0), else by a hash of all its bytes.
QImage sourceImage(const dib::Layout& picture, const QRect& source, bool mirrorX, bool mirrorY,
                   std::uint64_t identity = 0);

}  // namespace platform::gdi
