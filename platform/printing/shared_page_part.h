#pragma once
// What the pages of a PDF run draw alike, drawn once. The sheets of a ticket run repeat the same
// pictures and texts at the same places and differ only in their numbers. Once two pages in a row
// show that, the operations they share become one form in the file, drawn on a page of its own,
// and each page that repeats them exactly draws the form and then only its own operations.
//
// A page drawn that way shows what it would have shown drawn operation by operation: its own
// operations are all texts, every one of them is drawn after the shared operations instead of
// between them only where the texts it then covers lie clear of it, and every operation carries
// its own font, colour and pen. A page that differs in any other way is drawn in full.
//
// The shared operations are drawn on their page only when the first page that draws the form
// comes, so a file whose pages are all drawn in full is the file drawn without sharing. When the
// file is complete and holds the form's page, an update appended to it (the standard incremental
// update) turns that page into the form, puts the form before the own operations of the pages
// that use it and leaves the form's page out of the document's pages.

#include <QRectF>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/recording_surface.h"

namespace platform::gdi {
class PainterSurface;
}

namespace platform::printing {

class SharedPagePart {
 public:
  // The shared part of two pages in a row, from the operations of the first and the second;
  // nothing when they share too little or differ in more than texts.
  static std::optional<SharedPagePart> between(const std::vector<gdi::Recorded>& first,
                                               const std::vector<gdi::Recorded>& second);

  // Whether `page` repeats the shared part exactly (same operations at the same places in its
  // list, and nothing but texts of its own).
  bool repeatedIn(const std::vector<gdi::Recorded>& page) const;
  // Draws the mapping changes that come before any drawing (on the page being drawn).
  void setUpMapping(const std::vector<gdi::Recorded>& page, gdi::Surface& to) const;
  // Whether the page's own texts may be drawn after the shared part: none of them touches a
  // shared operation that comes after it in the page. Measured on `on` with the page's mapping
  // set (the shared texts the first time); nothing is drawn.
  bool ownDrawnLast(const std::vector<gdi::Recorded>& page, gdi::PainterSurface& on);
  // Draws the shared operations.
  void drawShared(gdi::Surface& to) const;
  // Draws the page's own operations.
  void drawOwn(const std::vector<gdi::Recorded>& page, gdi::Surface& to) const;

 private:
  std::vector<gdi::Recorded> records_;  // the page the part was found on
  std::vector<std::size_t> shared_;     // drawing operations shared, in order
  std::vector<std::size_t> own_;        // texts of each page's own
  std::vector<std::size_t> mapping_;    // mapping changes before the first drawing
  std::vector<QRectF> sharedAreas_;     // by position in records_ (empty: not a text)
  bool measured_ = false;
};

// How a page of the file written by the PDF writer is used: a page of the document drawn in full,
// a page of the document that draws the form first, or the form's own page.
enum class PdfPageRole { Whole, AfterForm, Form };

// The incremental update that puts the form in place in `file` (a complete file as the PDF
// writer wrote it, whose pages in order have the given roles: at most one Form page); nothing
// when the file is not laid out as that writer lays out its files.
std::optional<std::string> sharedPartUpdate(const std::string& file, const std::vector<PdfPageRole>& roles);

}  // namespace platform::printing
