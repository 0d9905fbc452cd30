/*
 * Writes and reads NTX index files. writeIndex pads, sorts and optionally de-duplicates the
 * entries. It has TreeBuilder lay them out as a balanced tree of pages, each parent before its
 * children, and writes header and pages to a scratch file that is renamed over the target. Reader
 * loads the whole file into memory and checks the header and the root page. readAll and seek then
 * follow page references as needed, checking each page before use and refusing to enter a page
 * twice. parseKeyExpression and numericKey give callers the field list of an expression and the
 * key text of a number.
 */
#include "platform/data/ntx.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/runtime/file_ops.h"
#include "platform/runtime/strings.h"

namespace platform::ntx {

namespace {

// Signature of every file written here; the reader also accepts 3, and this value with kForBit or
// kPartialBit added.
constexpr uint16_t kSignature = 6;
// Byte offsets in the header page, as in the layout in ntx.h; kExprField is the size of each
// NUL-terminated text field.
constexpr std::size_t kExprOffset = 22;
constexpr std::size_t kExprField = 256;
constexpr std::size_t kUniqueOffset = 278;
constexpr std::size_t kDescendOffset = 280;
constexpr std::size_t kForOffset = 282;
// Signature bits over the plain index (6): a FOR condition, made over a scope.
constexpr uint16_t kForBit = 0x01;
constexpr uint16_t kPartialBit = 0x08;

// A null error pointer just drops the message.
void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// Only '/' separates folders here, so messages show the text after the last one.
std::string baseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Little-endian reads and writes, done byte by byte, so the host's byte order and alignment never
// matter.
uint16_t get16(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(u[0] | (u[1] << 8));
}

uint32_t get32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint32_t>(u[0]) | (static_cast<uint32_t>(u[1]) << 8) |
         (static_cast<uint32_t>(u[2]) << 16) | (static_cast<uint32_t>(u[3]) << 24);
}

void put16(char* p, uint16_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8);
}

void put32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Largest even number of keys a page holds for this key length; the offset table has one more
// slot than that, for the child page right of the last key.
uint16_t maxItemsFor(uint16_t keyLen) {
  // For a key of 10 characters, perSlot is 20 and slots is (1024 - 2) / 20 = 51, giving 50 items.
  // The page then uses 2 + 2 * 51 + 51 * 18 = 1022 bytes. Fewer than three slots would leave at
  // most one item, which the even rounding turns into 0 anyway; the check also keeps slots - 1
  // from wrapping at 0.
  const std::size_t perSlot = std::size_t{keyLen} + 8 + 2;   // item plus its offset entry
  const std::size_t slots = (kPageSize - 2) / perSlot;
  if (slots < 3) return 0;
  auto items = static_cast<uint16_t>(slots - 1);
  if (items % 2) --items;
  return items;
}

// Where item slot i begins in a page laid out with its offsets in slot order.
std::size_t slotOffset(uint16_t maxItems, uint16_t itemSize, std::size_t i) {
  // With 50 items of 18 bytes, slot 0 starts at 104 and slot 1 at 122.
  return 2 + 2 * (std::size_t{maxItems} + 1) + i * itemSize;
}

// Builds the B-tree pages of a sorted run of entries, every leaf at the same depth and every
// page but the root at least half full.
class TreeBuilder {
public:
  // Keeps a reference to the entries, which must outlive the builder and already be in index
  // order.
  TreeBuilder(const std::vector<Entry>& entries, uint16_t keyLen, uint16_t maxItems)
      : entries_(entries), keyLen_(keyLen), itemSize_(static_cast<uint16_t>(keyLen + 8)),
        maxItems_(maxItems) {}

  // Returns the file offset of the root page; pages() holds pages 1..n in file order.
  uint32_t build() {
    // Takes the least height whose full tree holds every entry. With no entries, height 1 makes
    // one empty leaf as the root.
    int height = 1;
    while (capacity(height) < entries_.size()) ++height;
    return subtree(0, entries_.size(), height);
  }

  std::vector<std::string>& pages() { return pages_; }

private:
  // Most entries a subtree of the given height can hold: (maxItems + 1)^height - 1.
  std::size_t capacity(int height) const {
    // Saturates at SIZE_MAX instead of wrapping. With 50 items per page, height 1 holds 50 and
    // height 2 holds 51 * 51 - 1 = 2600.
    std::size_t cap = 1;
    for (int i = 0; i < height; ++i) {
      if (cap > SIZE_MAX / (maxItems_ + 1u)) return SIZE_MAX;
      cap *= (maxItems_ + 1u);
    }
    return cap - 1;
  }

  uint32_t subtree(std::size_t first, std::size_t count, int height) {
    // The page's slot is taken before its children are built, so a parent always precedes its
    // children in the file and its index gives its offset.
    const std::size_t pageIndex = pages_.size();
    pages_.emplace_back(kPageSize, '\0');
    std::vector<uint32_t> children;
    std::vector<std::size_t> keys;   // indexes into entries_ of the keys this page holds
    if (height == 1) {
      for (std::size_t i = 0; i < count; ++i) keys.push_back(first + i);
    } else {
      // Fewest children that can hold the entries, the entries shared out evenly among them.
      const std::size_t childCap = capacity(height - 1);
      // Each child plus the key after it uses childCap + 1 entries, and the last child needs no
      // key, hence (count + 1) / (childCap + 1) rounded up. Example with 50 items per page: 2601
      // entries need height 3. childCap 2600 then gives 2 children of 1300 and one key. Each 1300
      // at height 2 gets 26 children sharing 1275 entries (one of 50, the rest 49) and 25 keys.
      std::size_t nChildren = (count + 1 + childCap) / (childCap + 1);
      // Never fewer than two children, so an inner page always holds at least one key.
      nChildren = std::max<std::size_t>(nChildren, 2);
      const std::size_t inChildren = count - (nChildren - 1);
      std::size_t pos = first;
      for (std::size_t c = 0; c < nChildren; ++c) {
        // The first inChildren % nChildren children take one extra entry, so child sizes differ by
        // at most one.
        const std::size_t take = inChildren / nChildren + (c < inChildren % nChildren ? 1 : 0);
        children.push_back(subtree(pos, take, height - 1));
        pos += take;
        // The entry between two children becomes this page's key, which keeps the in-order
        // sequence of the entries.
        if (c + 1 < nChildren) keys.push_back(pos++);
      }
    }
    std::string& page = pages_[pageIndex];
    put16(page.data(), static_cast<uint16_t>(keys.size()));
    // Every slot offset is written, unused ones too. A leaf's child fields stay 0 from the
    // zero-filled page, and slot keys.size() gets only the rightmost child.
    for (std::size_t slot = 0; slot <= maxItems_; ++slot) {
      const std::size_t at = slotOffset(maxItems_, itemSize_, slot);
      put16(page.data() + 2 + 2 * slot, static_cast<uint16_t>(at));
      if (slot < children.size()) put32(page.data() + at, children[slot]);
      if (slot < keys.size()) {
        const Entry& e = entries_[keys[slot]];
        put32(page.data() + at + 4, e.recno);
        std::memcpy(page.data() + at + 8, e.key.data(), keyLen_);
      }
    }
    // Page 0 is the header, so page index i lives at offset (i + 1) * 1024.
    return static_cast<uint32_t>((pageIndex + 1) * kPageSize);
  }

  const std::vector<Entry>& entries_;
  uint16_t keyLen_;
  uint16_t itemSize_;
  uint16_t maxItems_;
  std::vector<std::string> pages_;
};

}  // namespace

namespace {

bool identStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool identChar(char c) { return identStart(c) || (c >= '0' && c <= '9'); }

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

KeyExpression parseKeyExpression(std::string_view text) {
  KeyExpression out;
  // A name followed by "(" calls a function, whatever else the expression holds.
  for (std::size_t i = 0; i < text.size();) {
    // Only the starts of identifiers are looked at; a letter right after a letter, digit or '_' is
    // inside a name.
    if (!identStart(text[i]) || (i > 0 && identChar(text[i - 1]))) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && identChar(text[end])) ++end;
    std::size_t next = end;
    while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) ++next;
    if (next < text.size() && text[next] == '(') {
      // Any call rejects the whole expression before the field list is parsed, including "UPPER
      // (NAME)" with blanks before the parenthesis.
      out.problem = "calls the function " + upper(text.substr(i, end - i)) + "(), which this program cannot evaluate";
      return out;
    }
    i = end;
  }
  std::size_t i = 0;
  auto blanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  // Reads one identifier, upper-cased, skipping blanks on both sides; it returns false when no
  // identifier starts here.
  auto name = [&](std::string& into) {
    blanks();
    if (i >= text.size() || !identStart(text[i])) return false;
    std::size_t from = i;
    while (i < text.size() && identChar(text[i])) ++i;
    into = upper(text.substr(from, i - from));
    blanks();
    return true;
  };
  for (;;) {
    KeyTerm term;
    if (!name(term.field)) break;
    // Blanks around the arrow are allowed because name skips them: "field -> last" gives alias
    // FIELD and field LAST.
    if (text.substr(i, 2) == "->") {
      i += 2;
      term.alias = std::move(term.field);
      if (!name(term.field)) break;
    }
    out.terms.push_back(std::move(term));
    // The parse succeeds only when the text ends right after a term. Empty text, a trailing '+' or
    // any other character falls through to the problem below.
    if (i == text.size()) return out;
    if (text[i] != '+') break;
    ++i;
  }
  out.terms.clear();
  out.problem = "is not a list of field names joined by \"+\"";
  return out;
}

std::string numericKey(double value, int length, int decimals) {
  // A zero or negative width gives an empty key.
  if (length <= 0) return {};
  std::string text = Str(value, length, decimals);
  // A '*' in the formatted text is taken as the number not fitting the width. For width 5 the
  // negative key is then "," followed by four '#', '#' being ',' - 9, the lowest a digit can
  // become; the positive key is "99999".
  if (text.find('*') != std::string::npos) {
    // Too wide for the field: above every positive key, or below every negative one.
    return value < 0 ? "," + std::string(static_cast<std::size_t>(length - 1), '#')
                     : std::string(static_cast<std::size_t>(length), '9');
  }
  const bool negative = text.find('-') != std::string::npos;
  // Blanks and the sign become '0', then each digit d of a negative number becomes ',' - d. Width
  // 5: "   12" gives "00012", while "  -12" gives "00012" and then ",,,+*". That sorts below every
  // positive key because ',' is below '0', and lower the larger the magnitude.
  for (char& c : text) {
    if (c == ' ' || c == '-') c = '0';
    if (negative && c >= '0' && c <= '9') c = static_cast<char>(',' - (c - '0'));
  }
  return text;
}

bool entryBefore(const Entry& a, const Entry& b, bool descending) {
  const int c = a.key.compare(b.key);   // std::string compares bytes as unsigned char
  if (c != 0) return descending ? c > 0 : c < 0;
  // Equal keys stay in ascending record order even in a descending index.
  return a.recno < b.recno;
}

bool writeIndex(const std::string& path, const IndexInfo& info, std::vector<Entry> entries, std::string* error) {
  const std::string& keyExpr = info.keyExpr;
  const uint16_t keyLen = info.keyLen;
  const bool unique = info.unique;
  const std::string name = baseName(path);
  const std::string cannot = "The index file " + name + " cannot be written: ";
  // A key length of 0 is mapped to 0 here because maxItemsFor(0) would return 100.
  const uint16_t maxItems = keyLen == 0 ? 0 : maxItemsFor(keyLen);
  if (maxItems == 0) {
    setError(error, cannot + "a key of " + std::to_string(keyLen) + " characters does not fit an index page.");
    return false;
  }
  // The expression plus its terminating NUL must fit the 256-byte field; the zero-filled header
  // supplies the NUL.
  if (keyExpr.size() > kMaxExprLen) {
    setError(error, cannot + "the key expression is longer than " + std::to_string(kMaxExprLen) + " characters.");
    return false;
  }

  for (Entry& e : entries) {
    // Record number 0 is refused before any padding or sorting.
    if (e.recno == 0) {
      setError(error, cannot + "record number 0 is not a record.");
      return false;
    }
    // Pads short keys with blanks and cuts long ones, so every key is exactly keyLen bytes.
    e.key.resize(keyLen, ' ');
  }
  std::sort(entries.begin(), entries.end(),
            [&](const Entry& a, const Entry& b) { return entryBefore(a, b, info.descending); });
  // std::unique keeps the first of each run of equal keys, which after the sort is the one with
  // the lowest record number.
  if (unique) {
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const Entry& a, const Entry& b) { return a.key == b.key; }),
                  entries.end());
  }

  TreeBuilder builder(entries, keyLen, maxItems);
  const uint32_t root = builder.build();
  std::vector<std::string>& pages = builder.pages();
  // Page offsets are (index + 1) * 1024 in 32 bits, so a page count whose offsets could overflow
  // is refused; the tree is already built when this is checked.
  if (pages.size() >= UINT32_MAX / kPageSize) {
    setError(error, cannot + "the index would be larger than an index file can be.");
    return false;
  }

  std::string header(kPageSize, '\0');
  put16(header.data() + 0, kSignature);
  put16(header.data() + 2, 1);          // indexing version
  put32(header.data() + 4, root);
  put32(header.data() + 8, 0);          // no free pages
  put16(header.data() + 12, static_cast<uint16_t>(keyLen + 8));
  put16(header.data() + 14, keyLen);
  put16(header.data() + 16, info.keyDecimals);
  put16(header.data() + 18, maxItems);
  // Half of maxItems, stored as the header's minimum item count for a non-root page.
  put16(header.data() + 20, static_cast<uint16_t>(maxItems / 2));
  std::memcpy(header.data() + kExprOffset, keyExpr.data(), keyExpr.size());
  header[kUniqueOffset] = unique ? 1 : 0;
  header[kDescendOffset] = info.descending ? 1 : 0;

  // A new file beside the target, renamed over it once complete.
  const std::string temp = platform::fileops::scratchNameBeside(path);
  const int fd = platform::fileops::createNew(temp);
  if (fd < 0) {
    setError(error, cannot + std::strerror(errno) + ".");
    return false;
  }
  // err keeps errno from the first failing step. A failing close counts only when every write and
  // the sync succeeded, so it never hides an earlier cause.
  int err = 0;
  off_t at = 0;
  // The header goes at offset 0 and the pages follow back to back in TreeBuilder's order, which
  // matches the offsets stored in the tree.
  bool ok = platform::fileops::writeAt(fd, header, at);
  at += static_cast<off_t>(header.size());
  for (std::size_t i = 0; ok && i < pages.size(); ++i) {
    ok = platform::fileops::writeAt(fd, pages[i], at);
    at += static_cast<off_t>(pages[i].size());
  }
  if (ok) ok = platform::fileops::syncFile(fd);
  if (!ok) err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && !platform::fileops::renameOver(temp, path)) {
    ok = false;
    err = errno;
  }
  // The rename is the only step that touches the target, so on any failure only the scratch file
  // needs removing.
  if (!ok) {
    ::unlink(temp.c_str());
    setError(error, cannot + std::strerror(err) + ".");
    return false;
  }
  return true;
}

// The descriptor is closed whether or not reading succeeded.
std::optional<Reader> Reader::open(const std::string& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    setError(error, "The index file " + baseName(path) + " cannot be opened: " + std::strerror(errno) + ".");
    return std::nullopt;
  }
  std::optional<Reader> r = read(fd, path, error);
  ::close(fd);
  return r;
}

std::optional<Reader> Reader::read(int fd, const std::string& path, std::string* error) {
  Reader r;
  r.name_ = baseName(path);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    setError(error, "The index file " + r.name_ + " cannot be opened: it is not a file.");
    return std::nullopt;
  }
  // Reads the whole file in 64 KiB chunks at the growing offset until a read returns nothing,
  // retrying any read interrupted by a signal.
  char buffer[64 * 1024];
  while (true) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(r.data_.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      setError(error, "The index file " + r.name_ + " cannot be read: " + std::strerror(errno) + ".");
      return std::nullopt;
    }
    if (n == 0) break;
    r.data_.append(buffer, static_cast<std::size_t>(n));
  }

  if (r.data_.size() < kPageSize) {
    setError(error, r.damaged("its header is incomplete."));
    return std::nullopt;
  }
  const char* h = r.data_.data();
  const uint16_t signature = get16(h);
  // Accepts 3, or 6 with any mix of kForBit and kPartialBit; a signature with any other bit set is
  // refused.
  if (signature != 3 && (signature & ~(kForBit | kPartialBit)) != 6) {
    setError(error, r.damaged("it does not begin with an index header."));
    return std::nullopt;
  }
  r.root_ = get32(h + 4);
  r.itemSize_ = get16(h + 12);
  r.keyLen_ = get16(h + 14);
  r.maxItems_ = get16(h + 18);
  // Item size must be key size plus 8, and the offset table plus one item must fit in a page:
  // keyLen 10 with 50 items needs 104 + 18 = 122 bytes.
  if (r.keyLen_ == 0 || r.itemSize_ != r.keyLen_ + 8u ||
      2 + 2 * (std::size_t{r.maxItems_} + 1) + r.itemSize_ > kPageSize) {
    setError(error, r.damaged("its key size does not fit an index page."));
    return std::nullopt;
  }
  if (r.maxItems_ == 0) {
    setError(error, r.damaged("its pages hold no keys."));
    return std::nullopt;
  }
  const char* expr = h + kExprOffset;
  // strnlen limits the search to the 256-byte field, so a missing NUL cannot run past it.
  r.keyExpr_.assign(expr, strnlen(expr, kExprField));
  r.unique_ = h[kUniqueOffset] != 0;
  r.keyDecimals_ = get16(h + 16);
  if (signature != 3) {   // the older format leaves these bytes unused
    r.descending_ = h[kDescendOffset] != 0;
    const char* condition = h + kForOffset;
    r.forCondition_.assign(condition, strnlen(condition, kExprField));
    // A FOR bit with no stored text still marks the index as conditional, through a non-empty
    // forCondition.
    if ((signature & kForBit) && r.forCondition_.empty()) r.forCondition_ = "?";
    r.partial_ = (signature & kPartialBit) != 0;
  }
  // Only the root is checked here; readAll and seek check every other page when they reach it.
  if (std::string why; !r.checkPage(r.root_, &why)) {
    setError(error, r.damaged(why.c_str()));
    return std::nullopt;
  }
  return r;
}

std::string Reader::damaged(const char* what) const {
  return "The index file " + name_ + " is damaged: " + what;
}

bool Reader::checkPage(uint32_t offset, std::string* why) const {
  // why must not be null. A page that passes every check below lies wholly inside the file, on a
  // page boundary after the header.
  if (offset < kPageSize) {
    *why = "a page points at the file header.";
    return false;
  }
  if (std::size_t{offset} + kPageSize > data_.size()) {
    *why = "a page points past the end of the file.";
    return false;
  }
  if (offset % kPageSize != 0) {
    *why = "a page points into the middle of another page.";
    return false;
  }
  const char* page = data_.data() + offset;
  const uint16_t count = get16(page);
  if (count > maxItems_) {
    *why = "a page holds more keys than fit on a page.";
    return false;
  }
  // count + 1 offsets are checked, since slot count carries the rightmost child. Each offset must
  // leave room for a whole item, for example at most 1006 with 18-byte items.
  for (std::size_t slot = 0; slot <= count; ++slot) {
    const uint16_t at = get16(page + 2 + 2 * slot);
    if (std::size_t{at} + itemSize_ > kPageSize || at < 2) {
      *why = "a key lies outside its page.";
      return false;
    }
  }
  return true;
}

Reader::Item Reader::item(uint32_t offset, std::size_t slot) const {
  const char* page = data_.data() + offset;
  // After checkPage, and with slot <= count, the 8 + keyLen bytes read here stay within the page.
  const char* at = page + get16(page + 2 + 2 * slot);
  return Item{get32(at), get32(at + 4), std::string_view(at + 8, keyLen_)};
}

bool Reader::readAll(std::vector<Entry>& inKeyOrder, std::string* error) const {
  inKeyOrder.clear();
  // Depth-first walk with an explicit stack; each page may be entered once, so a loop in the
  // page references ends the walk with an error instead of running forever.
  std::vector<bool> seen(data_.size() / kPageSize, false);
  struct Frame {
    uint32_t page;
    std::size_t slot;   // next slot whose child is to be visited
    uint16_t count;
  };
  std::vector<Frame> stack;
  // Checks a page, marks it seen and pushes it starting at slot 0; on failure the message goes to
  // *error.
  auto enter = [&](uint32_t offset) -> bool {
    std::string why;
    if (!checkPage(offset, &why)) {
      setError(error, damaged(why.c_str()));
      return false;
    }
    if (seen[offset / kPageSize]) {
      setError(error, damaged("a page is referred to more than once."));
      return false;
    }
    seen[offset / kPageSize] = true;
    stack.push_back(Frame{offset, 0, get16(data_.data() + offset)});
    return true;
  };
  if (!enter(root_)) {
    inKeyOrder.clear();
    return false;
  }
  while (!stack.empty()) {
    Frame& top = stack.back();
    // All count + 1 child slots of this page are done.
    if (top.slot > top.count) {
      stack.pop_back();
      if (!stack.empty()) {
        // Back in the parent: its key left of the next child comes now.
        Frame& parent = stack.back();
        // The parent's slot was already advanced past the child just finished, so slot - 1 is that
        // child's slot. Its key comes next unless it was the rightmost child (slot count).
        const std::size_t keySlot = parent.slot - 1;
        if (keySlot < parent.count) {
          const Item it = item(parent.page, keySlot);
          inKeyOrder.push_back(Entry{std::string(it.key), it.recno});
        }
      }
      continue;
    }
    const std::size_t slot = top.slot++;
    const Item it = item(top.page, slot);
    if (it.child != 0) {
      if (!enter(it.child)) {
        // Any error leaves the output empty rather than a partial list.
        inKeyOrder.clear();
        return false;
      }
      continue;   // the key of this slot follows once the child is done
    }
    // With no child, a key slot emits its key at once, and the last slot (count) has none. A leaf
    // with 2 keys emits slots 0 and 1, passes slot 2 and is popped at slot 3.
    if (slot < top.count) inKeyOrder.push_back(Entry{std::string(it.key), it.recno});
  }
  return true;
}

std::optional<uint32_t> Reader::seek(std::string_view key, bool softSeek) const {
  if (key.size() > keyLen_) key = key.substr(0, keyLen_);
  // Negative while the stored key comes before the sought one in index order.
  auto prefixCompare = [&](std::string_view stored) {
    const int c = stored.substr(0, key.size()).compare(key);
    return descending_ ? -c : c;
  };
  std::optional<Item> best;   // the first key in index order whose prefix is not before the sought key
  std::vector<bool> seen(data_.size() / kPageSize, false);
  uint32_t offset = root_;
  // Walks one path down from the root. At each page it takes the first slot whose key is not
  // before the sought one and moves into that slot's child. A key found deeper lies further left
  // in index order, so each key slot found replaces best.
  while (offset != 0) {
    std::string why;
    // A damaged page or a loop ends the seek with nothing found.
    if (!checkPage(offset, &why) || seen[offset / kPageSize]) return std::nullopt;
    seen[offset / kPageSize] = true;
    const uint16_t count = get16(data_.data() + offset);
    std::size_t slot = 0;
    while (slot < count && prefixCompare(item(offset, slot).key) < 0) ++slot;
    const Item it = item(offset, slot);
    // Slot count holds no key, only the rightmost child.
    if (slot < count) best = it;
    offset = it.child;
  }
  if (!best) return std::nullopt;
  // Example: an empty sought key compares equal to every key, so it finds the first entry in index
  // order. Without softSeek, the first key not before the sought one must also start with it.
  if (prefixCompare(best->key) == 0 || softSeek) return best->recno;
  return std::nullopt;
}

}  // namespace platform::ntx
