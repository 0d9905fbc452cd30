#pragma once
// DBT memo file of dBASE III: 512-byte blocks; block 0 holds the number of the
// next free block; a memo starts at a block and ends with 0x1A 0x1A.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::detail {

class DbtFile {
public:
    static constexpr uint32_t kBlock = 512;
    // The longest memo text read, in bytes before its end marker; a longer one counts as damage.
    static constexpr size_t kMaxMemo = 64u << 20;

    DbtFile() = default;
    ~DbtFile();
    DbtFile(const DbtFile&) = delete;
    DbtFile& operator=(const DbtFile&) = delete;

    // Opens an existing memo file; `why` says what is wrong when it fails.
    bool open(const std::string& path, bool readOnly, std::string& why);
    // Writes an empty memo file (header block only) to the descriptor.
    static bool writeEmpty(int fd);
    // Takes over the descriptor of an open memo file, such as a freshly written one.
    bool adopt(int fd, const std::string& path, std::string& why);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

    // Raw (code page) text of the memo at `block`; block 0 is the empty memo. False, with `why`
    // and no text, when there is no memo to read there. A memo that runs into the end of the
    // file without its end marker is read up to that end: true, with `why` saying so. Opened
    // shared, the file is measured again first: other holders add memos.
    bool read(uint32_t block, std::string& out, std::string& why);
    // Where the memo at `block` (not 0) ends: at its end marker inside the file as last measured
    // and within the longest memo read, or not.
    enum class MemoEnd { Inside, Missing, TooLong, Unreadable };
    MemoEnd endOf(uint32_t block) const;
    // What a memo longer than kMaxMemo is, in messages.
    static constexpr const char* kTooLong = "longer than the 64 MB a memo may hold";
    // Stores `text` (raw code page bytes) in new blocks after the end of the file
    // and gives the first; nothing already stored reads otherwise after it (a memo that ran into
    // the end of the file gets its end marker right where it was read to). Opened shared, the
    // blocks are taken under a lock on the memo file, from its real end, so that
    // two programs adding memos at once never take the same blocks.
    bool append(std::string_view text, uint32_t& newBlock, std::string& why);
    // Overwrites the memo at `block`, which owns `capacity` bytes, when `text`
    // fits there; false (nothing written, `why` empty) when it does not fit.
    // Only for blocks that no saved record refers to yet.
    bool rewrite(uint32_t block, uint64_t capacity, std::string_view text, std::string& why);
    // The bytes the blocks of a memo of `size` characters own.
    static uint64_t capacityFor(size_t size) { return (size + 2 + kBlock - 1) / kBlock * kBlock; }
    // The header as the file stands now: a whole first block, and a next free block that lies
    // within the file (or right at its end). False, with `why`, when it does not.
    bool checkHeader(std::string& why);
    // A memo starting at `block` (not 0) begins inside the file as last measured.
    bool holds(uint32_t block) const { return static_cast<uint64_t>(block) * kBlock < size_; }
    void setShared(bool shared) { shared_ = shared; }
    bool sync();

private:
    bool loadHeader(std::string& why);
    // Where the bytes a memo starting at `start` may take end: its text of at most kMaxMemo
    // bytes and its end marker, or the end of the file.
    uint64_t memoLimit(uint64_t start) const;
    // Finds out whether the file's last block holds a whole end marker (0x1A 0x1A) of its own;
    // false, with `why`, when the file cannot be read.
    bool endsWithMarker(std::string& why);
    int fd_ = -1;
    std::string path_;
    uint64_t size_ = 0;
    bool shared_ = false;
    bool endsWithMarker_ = false;  // as last found, or as our own append left it
};

} // namespace platform::detail
