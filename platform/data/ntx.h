// NTX index files: build a whole index from a list of keys, read one back in key order, seek.
//
// Layout (all numbers little-endian, 1024-byte pages):
//   page 0, the header:
//     0  uint16  signature: we write 6; 3, 6 and 7 are read
//     2  uint16  indexing version
//     4  uint32  file offset of the root page
//     8  uint32  file offset of the first free page (0 = none)
//    12  uint16  item size = key size + 8
//    14  uint16  key size
//    16  uint16  key decimals
//    18  uint16  max items per page
//    20  uint16  half page (minimum items in a non-root page)
//    22  char[256] key expression, NUL terminated
//   278  uint8   unique flag
//   every other byte zero.
//   B-tree pages:
//     0  uint16  item count n
//     2  uint16[max items + 1]  offsets (from the page start) of the item slots
//     items: uint32 child page offset (0 = none), uint32 record number, key bytes
//   A page holds n keys in its first n slots; slot n carries only the child page to the right
//   of the last key. Reading in order: for each i < n, child(i), then key(i); then child(n).
//   Keys compare as bytes (unsigned), so blank-padded fields order field by field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ntx {

inline constexpr std::size_t kPageSize = 1024;
inline constexpr std::size_t kMaxExprLen = 255;

struct Entry {
  std::string key;   // raw stored bytes of the key fields, exactly the key length
  uint32_t recno = 0;

  friend bool operator==(const Entry&, const Entry&) = default;
};

// Field names of a key expression such as "LODE+FOID": split at '+', blanks dropped, upper case.
std::vector<std::string> keyFields(const std::string& keyExpr);

// Builds a complete index file at `path` (written to a temporary file beside it, then renamed
// into place). Entries are sorted byte-wise by key, then by record number; a unique index
// keeps only the lowest record number of each key. Keys shorter than keyLen are padded with
// blanks, longer ones cut. Returns false with a message in *error on failure.
bool writeIndex(const std::string& path, const std::string& keyExpr, uint16_t keyLen, bool unique,
                std::vector<Entry> entries, std::string* error);

// A read-only view of an index file. The whole file is read at open; every page reference is
// checked against the file, so damaged files give an error, never a crash or an endless loop.
class Reader {
public:
  static std::optional<Reader> open(const std::string& path, std::string* error);

  const std::string& keyExpr() const { return keyExpr_; }
  uint16_t keyLen() const { return keyLen_; }
  bool unique() const { return unique_; }

  // All entries in key order.
  bool readAll(std::vector<Entry>& inKeyOrder, std::string* error) const;

  // Record number of the first entry whose key starts with `key` (a key shorter than the key
  // length matches as a prefix; a longer one is cut). With softSeek, when no key matches, the
  // record of the first greater key. nullopt when nothing is found or the file is damaged.
  std::optional<uint32_t> seek(std::string_view key, bool softSeek) const;

private:
  struct Item {
    uint32_t child;     // file offset of the page left of this key, 0 for none
    uint32_t recno;
    std::string_view key;
  };

  Reader() = default;
  bool checkPage(uint32_t offset, std::string* why) const;
  Item item(uint32_t pageOffset, std::size_t slot) const;   // page checked, slot <= its count
  std::string damaged(const char* what) const;

  std::string name_;     // file name shown in messages
  std::string data_;     // the whole file
  std::string keyExpr_;
  uint32_t root_ = 0;
  uint16_t keyLen_ = 0;
  uint16_t itemSize_ = 0;
  uint16_t maxItems_ = 0;
  bool unique_ = false;
};

}  // namespace platform::ntx
