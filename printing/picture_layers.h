#pragma once
// The pictures of one printed position (a ticket, an auction card) in their layers: beneath the
// background ("U"), the background itself combined by AND ("B"), on top of it ("O") and without
// a layer (" "), laid down in that order. They are the same at every position of a job, so they
// are composed once, at the printer's resolution, into one image with the AND done on it (a large
// one in bands of rows, so that no more than a band is ever held beside it), and that image is
// laid on each position; where no picture lies the page stays untouched. Pictures
// too large to compose at once go to the page one by one at each position instead. The jobs of
// one print run share the composition (print_run_cache.h) while the pictures, their places and
// their files (size and modification time) stay the same, so a run of one job a sheet composes
// once and lays one image, which a PDF file then holds once.

#include <QImage>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "printing/sheet_layout.h"

namespace platform::gdi {
class Surface;
}

// One picture of a position: its file and layer flag, and its rectangle in printer pixels from
// the position's origin (lower-left corner, y up).
struct LayerPicture {
  std::string file;
  char flag = ' ';
  long left = 0, bottom = 0, width = 0, height = 0;
};

// The part of a position that is printed: its designer's canvas, in printer pixels from the
// position's origin (lower-left corner, y up). What lies beyond it is not drawn.
struct LayerArea {
  long left = 0, bottom = 0, width = 0, height = 0;
};

class PictureLayers {
 public:
  // Pictures whose flag is none of the four layers, whose file does not exist or cannot be
  // decoded, or that have no size are left out. resolution: printer pixels per inch of the pages
  // drawn on. With an area, only the pictures' parts within it are composed and drawn, however
  // large their boxes.
  PictureLayers(std::vector<LayerPicture> pictures, int resolution, std::optional<LayerArea> area = std::nullopt);

  // Lays the pictures on the page with the position's origin at `at`.
  void draw(platform::gdi::Surface* dc, const SheetPoint& at);

  bool empty() const { return pictures_.empty(); }

 private:
  // Rows of the composition: its part from row `top` (0: the top row) down and from column
  // `left` on that any picture covers.
  struct Band {
    QImage image;  // the composed pictures; transparent where none lies
    int top = 0;
    int left = 0;
  };
  struct Composed {
    std::vector<Band> bands;  // the whole composition, from its top down
    long left = 0;            // its lower-left corner relative to a position's origin
    long bottom = 0;
    long height = 0;
    bool direct = false;  // too large to compose: each position draws its pictures itself
  };
  Composed compose() const;
  Band composeRows(long minLeft, long maxTop, int width, int first, int last, bool banded) const;
  // What makes two compositions the same: resolution, pictures, places and the files' states.
  std::string key() const;
  void drawDirect(platform::gdi::Surface* dc, const SheetPoint& at) const;

  std::vector<LayerPicture> pictures_;
  int resolution_;
  std::optional<LayerArea> area_;
  std::shared_ptr<const Composed> composed_;
};
