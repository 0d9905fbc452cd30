#pragma once
// The Qt backend of the drawing surface: a QPainter on a widget, an image, a printer or a PDF
// file. Raster devices combine pictures by AND in place; paper devices (printer, PDF), which
// cannot read back what they hold, compose an AND picture with the pictures already on the page
// beneath it and lay the result over them.

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/gdi/fonts.h"
#include "platform/gdi/long_text.h"
#include "platform/gdi/surface.h"

namespace platform::gdi {

// Texts drawn again and again on paper (the same caption on every ticket of a run), each shaped
// once. A laid-out line draws the same glyphs at the same places, with the same text behind
// them, as plain drawText() at its baseline. Only a text seen before is laid out and kept, so
// texts that change every time (numbers) cost no more than before; both tables are bounded and
// emptied when full.
class ShapedTexts {
 public:
  struct Shaped {
    std::unique_ptr<QTextLayout> layout;
    double ascent = 0;  // from the line's top to its baseline
    int advance = 0;    // the font metrics' advance of the whole text
  };
  // The laid-out text in `font` (drawn as the logical font `key`, measured by `metrics`) on
  // `device`, or null when it is to be drawn plainly: seen for the first time (unless it is to be
  // shaped `now`, because it is about to be measured and drawn), or not a simple left-to-right line
  // (nor one that ends in a soft hyphen, which a laid-out line would show).
  const Shaped* find(const QString& text, const LogFont& key, const QFont& font, const QFontMetrics& metrics,
                     QPaintDevice* device, Qt::LayoutDirection direction, bool now = false);

 private:
  struct Key {
    QString text;
    LogFont font;
    int dpiX, dpiY, devType;
    Qt::LayoutDirection direction;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  static bool simple(const QString& text);
  static constexpr std::size_t kSeen = 4096, kShaped = 256;
  std::unordered_map<Key, Shaped, KeyHash> shaped_;
  std::unordered_set<std::size_t> seen_;
};

// The fonts drawn with on one device, each made once: a page switches between a few fonts, and
// the jobs of one PDF file draw on page surfaces of their own over the same painter.
class DeviceFonts {
 public:
  struct Entry {
    LogFont key;
    QFont font;
    std::optional<QFontMetrics> metrics;
  };
  // The font for `wanted`, measured on `device`; the fonts used lately are kept, most recent first.
  const Entry& find(const LogFont& wanted, QPaintDevice* device);

 private:
  static constexpr std::size_t kKept = 8;
  std::vector<Entry> fonts_;
};

class PainterSurface : public Surface {
 public:
  // The painter stays the caller's and must outlive the surface. The device capabilities start
  // as the painter's device reports them (resolution, size); setCaps() overrides them.
  explicit PainterSurface(QPainter* painter);

  QPainter* painter() const { return painter_; }
  // The part of the device that is being painted (a window's exposed area), in device pixels:
  // pictures are sampled only there. Empty: the whole device.
  void setVisibleArea(const QRect& area) { visibleArea_ = area; }
  // Texts shaped once for several surfaces on the same device (the jobs of one print run);
  // without it the surface keeps its own.
  void shareShapedTexts(std::shared_ptr<ShapedTexts> texts) { shapedTexts_ = std::move(texts); }
  // Fonts made once for several surfaces on this surface's painter.
  void shareFonts(std::shared_ptr<DeviceFonts> fonts) { fonts_ = std::move(fonts); }

  // Of a long text (long_text.h) only the stretch that lands on the device is laid out and drawn.
  void textOut(int x, int y, const QString& text) override;
  QSize textExtent(const QString& text) override;
  // The part of the device, in the painter's coordinates, that textOut() would draw on, or more:
  // the text's cells in the current font and alignment with a margin all round (of a long text,
  // those of the stretch it draws). A text placed by its width is shaped for the drawing that
  // follows.
  QRectF textArea(int x, int y, const QString& text);
  void lineTo(int x, int y) override;
  void rectangle(int left, int top, int right, int bottom) override;
  void drawImage(int x, int y, int width, int height, const QImage& image) override;
  void startPage() override;
  void endPage() override;

 protected:
  PainterSurface() = default;
  void setPainter(QPainter* painter);
  bool drawPicture(const PictureCall& call) override;

 private:
  using FontEntry = DeviceFonts::Entry;
  struct PagePicture {
    QRectF device;
    QImage image;
  };
  const FontEntry& currentFont();
  // Where a text goes from its reference point (device pixels along and across its line, and its
  // turn), in the current font and alignment; of a run of a long text's line, how far along the
  // line the run starts.
  struct TextPlace {
    const FontEntry& font;
    const ShapedTexts::Shaped* shaped = nullptr;
    double along = 0, across = 0, angle = 0;
    std::optional<double> run = std::nullopt;
  };
  // A text is drawn from its shaped line once it has been seen before, or shaped now to be
  // measured and drawn, or left unshaped when only its characters' advances are wanted.
  enum class Shaping { WhenSeenBefore, Now, None };
  TextPlace placeText(const QString& text, Shaping shaping);
  // The text laid out once for the file's pages when it is drawn on paper, else null (ShapedTexts).
  const ShapedTexts::Shaped* shapedOnPaper(const QString& text, const FontEntry& font, bool now);
  // Whether only the stretch of the text that lands on the device is drawn (long_text.h): a long
  // text of left-to-right scripts, on a painter that does not lay text out right to left.
  bool drawnInStretches(const QString& text) const;
  // The stretch of a text placed at (x, y) that lands on the device (and the paper around a
  // printer's page) as far as it is being painted, with a line height to spare at either end.
  TextStretch shownStretch(int x, int y, const QString& text, const TextPlace& place) const;
  void drawPlaced(int x, int y, const QString& text, const TextPlace& place);
  bool onPaper() const;
  bool drawPictureOnRaster(const PictureCall& call);
  bool drawPictureOnPaper(const PictureCall& call);
  QPoint devicePixel(int x, int y) const;

  QPainter* painter_ = nullptr;
  std::shared_ptr<DeviceFonts> fonts_;
  std::vector<PagePicture> pagePictures_;
  QRect visibleArea_;
  std::shared_ptr<ShapedTexts> shapedTexts_;
};

// A surface over an image of its own, white or `fill` to begin with: drawing that can be looked at
// pixel by pixel afterwards (the surface's tests and benchmarks draw on it). Device capabilities:
// the image's size at `dpi` dots per inch.
class ImageSurface : public PainterSurface {
 public:
  explicit ImageSurface(const QSize& size, const QColor& fill = Qt::white, int dpi = 96);
  ~ImageSurface() override;

  // The image as drawn so far.
  const QImage& image();

 private:
  QImage image_;
  std::unique_ptr<QPainter> ownPainter_;
};

}  // namespace platform::gdi
