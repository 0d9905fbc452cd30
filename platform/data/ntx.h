// NTX index files: build a whole index from a list of keys, read one back in key order, seek.
//
// Layout (all numbers little-endian, 1024-byte pages):
//   page 0, the header:
//     0  uint16  signature: we write 6; 3 and 6 are read, and 6 with the bits 1 (a FOR condition)
//                or 8 (made over part of the records), which the table engine refuses to use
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
//   280  uint8   descending flag
//   282  char[256] FOR condition of a conditional index, NUL terminated (signature 7)
//   every other byte zero.
//   B-tree pages:
//     0  uint16  item count n
//     2  uint16[max items + 1]  offsets (from the page start) of the item slots
//     items: uint32 child page offset (0 = none), uint32 record number, key bytes
//   A page holds n keys in its first n slots; slot n carries only the child page to the right
//   of the last key. Reading in order: for each i < n, child(i), then key(i); then child(n).
//   Keys compare as bytes (unsigned), so blank-padded fields order field by field; a descending
//   index holds the same keys in the opposite order. A numeric key is the number as text of
//   the field's width with leading zeros; in a negative one every digit d is written as the
//   character ',' - d, so that negative numbers sort below positive ones and among themselves.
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

// One field a key expression names, as FIELD or ALIAS->FIELD (both upper case, alias "" when
// none is written).
struct KeyTerm {
  std::string alias;
  std::string field;

  friend bool operator==(const KeyTerm&, const KeyTerm&) = default;
};

// A key expression read as field names joined by '+' ("LODE+FOID", "FIELD->LAST"). When it is
// anything else, `problem` says what it is, for a message ("calls the function UPPER(), ...").
struct KeyExpression {
  std::vector<KeyTerm> terms;
  std::string problem;
};
KeyExpression parseKeyExpression(std::string_view text);

// The key of a number in a numeric index whose field has this width and these decimals. A
// number too wide for the field gets the highest (or, negative, the lowest) key.
std::string numericKey(double value, int length, int decimals);

// Index order: by key (reversed in a descending index), equal keys by record number.
bool entryBefore(const Entry& a, const Entry& b, bool descending);

struct IndexInfo {
  std::string keyExpr;
  uint16_t keyLen = 0;
  uint16_t keyDecimals = 0;   // a numeric key's decimals, else 0
  bool unique = false;
  bool descending = false;
};

// Builds a complete index file at `path` (written to a temporary file beside it, then renamed
// into place). Entries are sorted in index order; a unique index keeps only the lowest record
// number of each key. Keys shorter than keyLen are padded with blanks, longer ones cut.
// Returns false with a message in *error on failure.
bool writeIndex(const std::string& path, const IndexInfo& info, std::vector<Entry> entries, std::string* error);

// A read-only view of an index file. The whole file is read at open; every page reference is
// checked against the file, so damaged files give an error, never a crash or an endless loop.
class Reader {
public:
  static std::optional<Reader> open(const std::string& path, std::string* error);
  // The same from a descriptor open on the file named `path` (which it leaves open).
  static std::optional<Reader> read(int fd, const std::string& path, std::string* error);

  const std::string& keyExpr() const { return keyExpr_; }
  uint16_t keyLen() const { return keyLen_; }
  uint16_t keyDecimals() const { return keyDecimals_; }
  bool unique() const { return unique_; }
  bool descending() const { return descending_; }
  // A conditional index holds only the records for which its FOR condition holds; a partial
  // one (made over a scope) only some records, without saying which.
  const std::string& forCondition() const { return forCondition_; }
  bool partial() const { return partial_; }

  // All entries in key order.
  bool readAll(std::vector<Entry>& inKeyOrder, std::string* error) const;

  // Record number of the first entry whose key starts with `key` (a key shorter than the key
  // length matches as a prefix; a longer one is cut). With softSeek, when no key matches, the
  // record of the next key in index order. nullopt when nothing is found or the file is damaged.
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
  std::string forCondition_;
  uint16_t keyLen_ = 0;
  uint16_t keyDecimals_ = 0;
  uint16_t itemSize_ = 0;
  uint16_t maxItems_ = 0;
  bool unique_ = false;
  bool descending_ = false;
  bool partial_ = false;
};

}  // namespace platform::ntx
