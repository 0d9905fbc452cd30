/*
 * Finds what two consecutive recorded pages draw alike, draws later pages as that shared part plus
 * their own texts, and rewrites a finished PDF so the shared part becomes one form. between
 * compares the pages index by index and sorts the indices into shared drawings, own texts and
 * leading mapping changes. repeatedIn checks later pages against the part; ownDrawnLast decides
 * whether their own texts may follow the shared ones, and the draw methods replay the chosen
 * indices. sharedPartUpdate reads the file through PdfObjects and appends an incremental update
 * that redefines objects by number.
 */
#include "platform/printing/shared_page_part.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>
#include <string_view>

#include "platform/gdi/painter_surface.h"

namespace platform::printing {

using gdi::Recorded;
using gdi::RecordingSurface;

// Both pages need the same record kinds in the same order. Matching drawings are shared; a
// differing drawing is allowed only for text, which becomes own. Mapping records must match and
// precede any drawing, because setUpMapping replays them once before anything is drawn. Other
// non-drawing records are not compared.
std::optional<SharedPagePart> SharedPagePart::between(const std::vector<Recorded>& first,
                                                      const std::vector<Recorded>& second) {
  if (first.size() != second.size()) return std::nullopt;
  SharedPagePart part;
  bool drawn = false;
  for (std::size_t i = 0; i < second.size(); ++i) {
    const Recorded& a = first[i];
    const Recorded& b = second[i];
    if (a.kind != b.kind) return std::nullopt;
    if (RecordingSurface::draws(b)) {
      drawn = true;
      if (RecordingSurface::sameOperation(a, b)) {
        part.shared_.push_back(i);
      } else if (b.kind == Recorded::Kind::Text) {
        part.own_.push_back(i);
      } else {
        return std::nullopt;
      }
    } else if (b.kind == Recorded::Kind::Mapping) {
      if (drawn || !RecordingSurface::sameOperation(a, b)) return std::nullopt;
      part.mapping_.push_back(i);
    }
  }
  // At least two shared drawings are required, otherwise there is no part.
  if (part.shared_.size() < 2) return std::nullopt;
  // The indices refer to the second page's records; own texts are read from each later page at the
  // same indices.
  part.records_ = second;
  return part;
}

// Own indices may hold any text, since the kinds already match; only shared and mapping records
// must equal the stored ones.
bool SharedPagePart::repeatedIn(const std::vector<Recorded>& page) const {
  if (page.size() != records_.size()) return false;
  for (std::size_t i = 0; i < page.size(); ++i) {
    if (page[i].kind != records_[i].kind) return false;
  }
  for (const std::size_t i : shared_) {
    if (!RecordingSurface::sameOperation(page[i], records_[i])) return false;
  }
  for (const std::size_t i : mapping_) {
    if (!RecordingSurface::sameOperation(page[i], records_[i])) return false;
  }
  return true;
}

void SharedPagePart::setUpMapping(const std::vector<Recorded>& page, gdi::Surface& to) const {
  // Replays the mapping from the page being drawn; repeatedIn has already shown it equal to the
  // stored mapping.
  RecordingSurface::replayDrawing(page, mapping_, to);
}

void SharedPagePart::drawShared(gdi::Surface& to) const { RecordingSurface::replayDrawing(records_, shared_, to); }

// Shared text areas are measured once, on the first call, and cached by record index; shared
// non-text drawings keep a null rect because their extent is not measured. An own text fails when
// any later shared drawing is null or overlaps it. shared_ is ascending, as upper_bound needs: for
// an own text at 5 with shared 2, 6 and 8, only 6 and 8 are checked.
bool SharedPagePart::ownDrawnLast(const std::vector<Recorded>& page, gdi::PainterSurface& on) {
  if (!measured_) {
    sharedAreas_.assign(records_.size(), QRectF());
    for (const std::size_t i : shared_) {
      const Recorded& r = records_[i];
      if (r.kind != Recorded::Kind::Text) continue;
      on.setFont(r.font);
      on.setTextAlign(r.align);
      sharedAreas_[i] = on.textArea(r.point.x(), r.point.y(), r.text);
    }
    measured_ = true;
  }
  for (const std::size_t i : own_) {
    const Recorded& r = page[i];
    on.setFont(r.font);
    on.setTextAlign(r.align);
    const QRectF area = on.textArea(r.point.x(), r.point.y(), r.text);
    for (auto j = std::upper_bound(shared_.begin(), shared_.end(), i); j != shared_.end(); ++j) {
      const QRectF& covered = sharedAreas_[*j];
      if (covered.isNull() || covered.intersects(area)) return false;
    }
  }
  return true;
}

void SharedPagePart::drawOwn(const std::vector<Recorded>& page, gdi::Surface& to) const {
  RecordingSurface::replayDrawing(page, own_, to);
}

// --- the update of the file ----------------------------------------------------------------------

namespace {

// The objects of a file as the PDF writer writes it: "N 0 obj ... endobj", found through the
// cross-reference table at its end.
class PdfObjects {
 public:
  // Keeps a reference to file, so the file must outlive this object and every view it returns.
  explicit PdfObjects(const std::string& file) : file_(file) {}

  // Follows the last startxref to a classic cross-reference table and records the offset of each
  // in-use entry, then reads /Size, /Root and /Info from the trailer. Free entries are skipped,
  // and a later subsection overrides an earlier one for the same number.
  bool read() {
    const std::size_t start = file_.rfind("startxref");
    if (start == std::string::npos) return false;
    // The offset follows the nine letters of startxref.
    xref_ = number(start + 9);
    if (xref_ <= 0 || static_cast<std::size_t>(xref_) >= file_.size()) return false;
    std::size_t at = static_cast<std::size_t>(xref_);
    if (file_.compare(at, 4, "xref") != 0) return false;
    at += 4;
    // Subsections: "first count" and then count entries of "offset generation n|f".
    while (true) {
      skipSpace(at);
      if (file_.compare(at, 7, "trailer") == 0) break;
      long first = 0, count = 0;
      // For example, "0 6" announces objects 0 to 5.
      if (!readLong(at, first) || !readLong(at, count) || first < 0 || count < 0) return false;
      for (long k = 0; k < count; ++k) {
        long offset = 0, generation = 0;
        if (!readLong(at, offset) || !readLong(at, generation)) return false;
        skipSpace(at);
        if (at >= file_.size()) return false;
        // Only the type letter is read; the next readLong skips the line end after it.
        if (file_[at] == 'n') offsets_[first + k] = offset;
        ++at;
      }
    }
    // The trailer dictionary is taken up to the first >> after the word trailer.
    const std::size_t trailerEnd = file_.find(">>", at);
    if (trailerEnd == std::string::npos) return false;
    const std::string_view trailer(file_.data() + at, trailerEnd - at);
    size_ = valueAfter(trailer, "/Size");
    root_ = valueAfter(trailer, "/Root");
    info_ = valueAfter(trailer, "/Info");
    // The file is usable only with a positive /Size and /Root.
    return size_ > 0 && root_ > 0;
  }

  // The text of object n from its "obj" to its "endobj" (its stream included), empty when absent.
  std::string_view object(long n) const {
    const auto found = offsets_.find(n);
    if (found == offsets_.end() || found->second < 0 || static_cast<std::size_t>(found->second) >= file_.size())
      return {};
    const std::size_t begin = static_cast<std::size_t>(found->second);
    const std::size_t head = file_.find("obj", begin);
    const std::size_t end = file_.find("endobj", begin);
    if (head == std::string::npos || end == std::string::npos || head > end) return {};
    // A view into the file, starting just after the "obj" of the object's head.
    return std::string_view(file_.data() + head + 3, end - head - 3);
  }
  // The dictionary of object n, without its stream.
  std::string_view dictionary(long n) const {
    std::string_view text = object(n);
    const std::size_t stream = text.find("stream");
    // Cut at the first "stream" keyword, which starts the stream data.
    return stream == std::string_view::npos ? text : text.substr(0, stream);
  }
  // The raw bytes of object n's stream.
  std::optional<std::string_view> stream(long n) const {
    const std::string_view text = object(n);
    const std::size_t begin = text.find("stream");
    if (begin == std::string_view::npos) return std::nullopt;
    // The data starts after the keyword and one CRLF or LF.
    std::size_t data = begin + 6;
    if (data < text.size() && text[data] == '\r') ++data;
    if (data < text.size() && text[data] == '\n') ++data;
    const std::string_view dict = text.substr(0, begin);
    long length = valueAfter(dict, "/Length");
    const std::size_t lengthAt = dict.find("/Length");
    // An indirect /Length is resolved by reading the number inside the referenced object; for
    // example, "/Length 12 0 R" with object 12 holding 1477 gives 1477 bytes.
    if (lengthAt != std::string_view::npos && refersTo(dict.substr(lengthAt + 7))) {
      const std::string_view lengthObject = object(length);
      std::size_t at = 0;
      while (at < lengthObject.size() && std::isspace(static_cast<unsigned char>(lengthObject[at]))) ++at;
      length = 0;
      std::from_chars(lengthObject.data() + at, lengthObject.data() + lengthObject.size(), length);
    }
    // A length of zero or less, or one that runs past endobj, gives nothing.
    if (length <= 0 || data + static_cast<std::size_t>(length) > text.size()) return std::nullopt;
    return text.substr(data, static_cast<std::size_t>(length));
  }

  // The number after `key` in `text` (the object number of a reference); 0 when absent.
  static long valueAfter(std::string_view text, std::string_view key) {
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return 0;
    std::size_t from = at + key.size();
    while (from < text.size() && std::isspace(static_cast<unsigned char>(text[from]))) ++from;
    long value = 0;
    // Reads only the leading digits, so "/Root 1 0 R" gives 1 and the rest is ignored.
    std::from_chars(text.data() + from, text.data() + text.size(), value);
    return value;
  }
  // The object numbers of the references "n 0 R" in `text`.
  static std::vector<long> references(std::string_view text) {
    std::vector<long> out;
    std::size_t at = 0;
    // Reads the digits just before each " 0 R", so "[3 0 R 7 0 R]" gives 3 and 7; numbers that are
    // not positive are dropped.
    while ((at = text.find(" 0 R", at)) != std::string_view::npos) {
      std::size_t begin = at;
      while (begin > 0 && std::isdigit(static_cast<unsigned char>(text[begin - 1]))) --begin;
      long value = 0;
      if (begin < at) std::from_chars(text.data() + begin, text.data() + at, value);
      if (value > 0) out.push_back(value);
      at += 4;
    }
    return out;
  }

  long xref() const { return xref_; }
  long size() const { return size_; }
  long root() const { return root_; }
  long info() const { return info_; }

 private:
  static bool refersTo(std::string_view afterKey) {
    // "/Length 12 0 R" refers to object 12; "/Length 1477" is the length itself.
    std::size_t at = 0;
    while (at < afterKey.size() && std::isspace(static_cast<unsigned char>(afterKey[at]))) ++at;
    while (at < afterKey.size() && std::isdigit(static_cast<unsigned char>(afterKey[at]))) ++at;
    return afterKey.substr(at, 4) == " 0 R";
  }
  void skipSpace(std::size_t& at) const {
    while (at < file_.size() && std::isspace(static_cast<unsigned char>(file_[at]))) ++at;
  }
  // Leaves `at` unchanged on failure.
  bool readLong(std::size_t& at, long& value) const {
    skipSpace(at);
    const auto [end, error] = std::from_chars(file_.data() + at, file_.data() + file_.size(), value);
    if (error != std::errc()) return false;
    at = static_cast<std::size_t>(end - file_.data());
    return true;
  }
  long number(std::size_t at) const {
    long value = 0;
    return readLong(at, value) ? value : 0;
  }

  const std::string& file_;
  // Maps object numbers to the byte offsets of in-use entries.
  std::map<long, long> offsets_;
  long xref_ = 0, size_ = 0, root_ = 0, info_ = 0;
};

// The text between the brackets that follow `key` in `text` ("[...]"), empty when absent.
std::string_view bracketsAfter(std::string_view text, std::string_view key) {
  const std::size_t at = text.find(key);
  if (at == std::string_view::npos) return {};
  const std::size_t open = text.find('[', at);
  // If no [ follows, open is npos and this find returns npos too, so the check below covers both
  // cases.
  const std::size_t close = text.find(']', open);
  if (open == std::string_view::npos || close == std::string_view::npos) return {};
  return text.substr(open + 1, close - open - 1);
}

// `dictionary` ("<< ... >>") with the entry `key` replaced by `value`.
std::optional<std::string> withEntry(std::string_view dictionary, std::string_view key, const std::string& value) {
  // Replaces everything from key to the end of its line, so the entry must sit on one line. For
  // example, "/Contents 9 0 R" becomes "/Contents [21 0 R 9 0 R]".
  const std::size_t at = dictionary.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t end = dictionary.find('\n', at);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(dictionary.substr(0, at)) + std::string(key) + ' ' + value + std::string(dictionary.substr(end));
}

}  // namespace

// Appends two new objects (the form XObject and a small stream that draws it), the rewritten
// AfterForm pages and their resources, a Pages node without the Form page, then an xref section
// and a trailer that links the old table through /Prev. New objects are numbered from the old
// /Size, so they do not collide with existing ones; readers take the latest definition of each
// number.
std::optional<std::string> sharedPartUpdate(const std::string& file, const std::vector<PdfPageRole>& roles) {
  PdfObjects objects(file);
  if (!objects.read()) return std::nullopt;
  const long pagesObject = PdfObjects::valueAfter(objects.dictionary(objects.root()), "/Pages");
  const std::string_view pagesDictionary = objects.dictionary(pagesObject);
  const std::vector<long> kids = PdfObjects::references(bracketsAfter(pagesDictionary, "/Kids"));
  // Roles must match the kids of the root Pages node one to one.
  if (pagesObject <= 0 || kids.size() != roles.size()) return std::nullopt;
  const auto formAt = std::find(roles.begin(), roles.end(), PdfPageRole::Form);
  if (formAt == roles.end() || std::count(roles.begin(), roles.end(), PdfPageRole::Form) != 1) return std::nullopt;

  const std::string_view formPage = objects.dictionary(kids[static_cast<std::size_t>(formAt - roles.begin())]);
  const long formContents = PdfObjects::valueAfter(formPage, "/Contents");
  const long formResources = PdfObjects::valueAfter(formPage, "/Resources");
  const std::string_view box = bracketsAfter(formPage, "/MediaBox");
  const std::optional<std::string_view> formStream = objects.stream(formContents);
  const std::string_view formStreamDictionary = objects.dictionary(formContents);
  if (formResources <= 0 || box.empty() || !formStream) return std::nullopt;
  // The form's stream bytes are copied unchanged, so its filter must carry over; only FlateDecode
  // is recognised.
  const bool compressed = formStreamDictionary.find("/FlateDecode") != std::string_view::npos;

  std::string update;
  std::vector<std::pair<long, std::size_t>> written;  // object number, offset
  // Records each object's offset in the final file, the old size plus the update so far, for the
  // xref table.
  const auto add = [&](long number, const std::string& body) {
    written.emplace_back(number, file.size() + update.size());
    update += std::to_string(number) + " 0 obj\n" + body + "endobj\n";
  };
  // For example, with /Size 20 the form becomes object 20, its drawing stream 21, and the new
  // /Size is 22.
  const long form = objects.size();
  const long drawForm = form + 1;
  // The form reuses the Form page's media box and resources, so its content draws as it did on
  // that page.
  add(form, "<<\n/Type /XObject\n/Subtype /Form\n/BBox [" + std::string(box) + "]\n/Resources " +
                std::to_string(formResources) + " 0 R\n/Length " + std::to_string(formStream->size()) + "\n" +
                (compressed ? "/Filter /FlateDecode\n" : "") + ">>\nstream\n" + std::string(*formStream) +
                "\nendstream\n");
  const std::string formName = "/Shared" + std::to_string(form);
  const std::string drawing = "q " + formName + " Do Q\n";
  // q and Q keep the form's graphics-state changes from reaching the page's own contents that
  // follow.
  add(drawForm, "<<\n/Length " + std::to_string(drawing.size()) + "\n>>\nstream\n" + drawing + "endstream\n");

  std::string pageKids;
  std::size_t pageCount = 0;
  std::vector<long> resourcesDone;
  for (std::size_t k = 0; k < roles.size(); ++k) {
    if (roles[k] == PdfPageRole::Form) continue;
    pageKids += std::to_string(kids[k]) + " 0 R ";
    ++pageCount;
    if (roles[k] != PdfPageRole::AfterForm) continue;
    const std::string_view page = objects.dictionary(kids[k]);
    const long contents = PdfObjects::valueAfter(page, "/Contents");
    const long resources = PdfObjects::valueAfter(page, "/Resources");
    if (contents <= 0 || resources <= 0) return std::nullopt;
    // The new contents array draws the form first, then the page's own stream.
    const auto newPage = withEntry(page, "/Contents",
                                   "[" + std::to_string(drawForm) + " 0 R " + std::to_string(contents) + " 0 R]");
    if (!newPage) return std::nullopt;
    add(kids[k], std::string(*newPage));
    // Pages may share one resources dictionary; it is rewritten only once.
    if (std::find(resourcesDone.begin(), resourcesDone.end(), resources) != resourcesDone.end()) continue;
    resourcesDone.push_back(resources);
    std::string dictionary(objects.dictionary(resources));
    const std::string entry = formName + ' ' + std::to_string(form) + " 0 R\n";
    // Adds the form to an existing XObject dictionary just after its 11-character "/XObject <<",
    // or else inserts a new one before the last >>.
    if (const std::size_t xobjects = dictionary.find("/XObject <<"); xobjects != std::string::npos) {
      dictionary.insert(xobjects + 11, "\n" + entry);
    } else if (const std::size_t end = dictionary.rfind(">>"); end != std::string::npos) {
      dictionary.insert(end, "/XObject <<\n" + entry + ">>\n");
    } else {
      return std::nullopt;
    }
    add(resources, dictionary);
  }
  // The new Pages node lists only the non-Form kids and their count; /ProcSet is the only other
  // old entry carried over.
  std::string pages = "<<\n/Type /Pages\n/Kids [" + pageKids + "]\n/Count " + std::to_string(pageCount) + "\n";
  if (const std::string_view procedures = bracketsAfter(pagesDictionary, "/ProcSet"); !procedures.empty())
    pages += "/ProcSet [" + std::string(procedures) + "]\n";
  add(pagesObject, pages + ">>\n");

  // The cross-reference section of the update, as readers expect it: from object 0 (the head of
  // the free list, which stays empty) up, one subsection for each run of consecutive objects.
  std::sort(written.begin(), written.end());
  // The new table's offset, after all the new objects, is what startxref points to.
  const std::size_t xref = file.size() + update.size();
  update += "xref\n";
  // Object 0's entry opens the first subsection, which is why written is sorted so that runs of
  // numbers extend it in order.
  std::vector<std::string> entries = {"0000000000 65535 f \n"};
  long first = 0;
  const auto subsection = [&] {
    update += std::to_string(first) + ' ' + std::to_string(entries.size()) + '\n';
    for (const std::string& entry : entries) update += entry;
    entries.clear();
  };
  for (const auto& [number, offset] : written) {
    // A number that does not continue the current run closes it. For example, objects 5, 20 and 21
    // after object 0 give the subsections "0 1", "5 1" and "20 2".
    if (number != first + static_cast<long>(entries.size())) {
      subsection();
      first = number;
    }
    char entry[32];
    // Each entry is a ten-digit offset, generation 00000 and n, padded to 20 bytes.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    entries.emplace_back(entry);
  }
  subsection();
  // /Size is one past drawForm, the highest new number; /Root and /Info keep their old values.
  update += "trailer\n<<\n/Size " + std::to_string(drawForm + 1) + "\n/Root " + std::to_string(objects.root()) +
            " 0 R\n";
  if (objects.info() > 0) update += "/Info " + std::to_string(objects.info()) + " 0 R\n";
  update += "/Prev " + std::to_string(objects.xref()) + "\n>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return update;
}

}  // namespace platform::printing
