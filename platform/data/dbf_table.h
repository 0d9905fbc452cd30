#pragma once
// The engine behind DBSERVER: one open DBF file with its DBT memo file, its
// NTX orders kept in memory, and the record cursor.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/data/dbserver.h"
#include "platform/data/dbt_file.h"
#include "platform/data/ntx.h"
#include "platform/runtime/known_file.h"

namespace platform::detail {

struct Field {
    std::string name;   // upper case
    char type = 'C';
    int length = 0;
    int decimals = 0;
    int offset = 0;     // within the record; the deletion flag is byte 0
    std::string alias;  // FIELDINFO(DBS_ALIAS)
};

// A file as a holder last read or wrote it, kept open: a file put under its name since (another
// holder's rewrite) is told apart by its identity.
using KnownFile = platform::KnownFile;

struct Order {
    std::string path;
    std::string expression;
    std::vector<int> fields;  // 0-based field indexes
    char keyType = 'C';       // 'C' (fields joined), or the type of the one field: 'N', 'D', 'L'
    uint16_t keyLength = 0;
    uint16_t keyDecimals = 0;
    bool unique = false;
    bool descending = false;
    std::vector<ntx::Entry> entries;  // in key order
    bool stale = true;                // entries must be rebuilt from the records
    bool changed = false;             // the file must be rewritten
    // Shared opens: the index file as this holder last read or wrote it, and whether the file
    // now under its name is one this order cannot be (it is then never written over).
    KnownFile file;
    bool notOurs = false;
};

// Validates a structure for DBCREATE; returns "" or what is wrong.
std::string checkStructure(const DbStruct& structure);
// Header bytes (with descriptors and terminator) for a new table.
std::string makeHeader(const DbStruct& structure, uint32_t recordCount);

class Table {
public:
    explicit Table(DBSERVER& owner) : owner_(owner) {}
    ~Table();

    bool open(const std::string& path, bool shared, bool readOnly);
    bool close();
    bool commit();

    // Structure
    const std::vector<Field>& fields() const { return fields_; }
    int fieldIndex(std::string_view name) const;  // -1 when absent
    bool shared() const { return shared_; }
    bool readOnly() const { return readOnly_; }
    const std::string& path() const { return path_; }
    // A scratch table, erased once used: its changes are written but not forced to the disk.
    void setScratch() { scratch_ = true; }

    // Cursor
    long count() const { return diskCount_ + static_cast<long>(pending_.size() / recLen_); }
    // RECCOUNT(): opened shared, the count on disk now.
    long recCount();
    long recno() const { return recno_; }
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool deleted() const { return !eof_ && buf_[0] == '*'; }
    bool goTop();
    bool goBottom();
    bool skip(long n);
    bool goTo(long recno);
    bool locate(const DBSERVER::Condition& condition, bool fromTop);
    bool seek(std::string_view key, bool softSeek);
    bool seekNumber(double key, bool softSeek);

    // Values
    Value get(int index);
    Value put(int index, const Value& value);
    bool append();
    bool setDeleted(bool deleted);

    // The memo file fits the table: a sound header, and every memo reference of every record
    // (deleted ones too) a block number inside the file. Reports what is wrong.
    bool checkMemoFile();

    bool pack();
    bool zap();
    bool copyTo(const std::string& target);
    bool appendFrom(Table& source);

    bool setIndex(const std::string& path);
    bool createIndex(const std::string& path, const std::string& expression, bool unique);
    bool setOrder(int order);
    int order() const { return order_; }

private:
    bool error(const char* operation, const std::string& text, int osCode = 0);
    std::string displayName() const;
    bool damaged(const std::string& what);

    bool readRaw(long recno, std::string& out);
    // The record as it is on disk now, past the cache (shared opens read every record so).
    bool readFresh(long recno, std::string& out);
    bool writeRaw(long recno, const std::string& record);
    bool flushCurrent();
    // Shared opens: the current record's changes written over the record as it is on disk
    // (the caller holds the change lock), so that what another holder changed in the other
    // fields stays.
    bool writeMerged();
    // A change lock the system did not give: reported; `unwritten` says what was not written.
    bool notLocked(const char* operation, int osCode, const std::string& unwritten);
    void noteChange(int fieldIndex);
    void noteAllChanged();
    void clearChanges();
    void syncMemo();
    bool flushPending();
    long countOnDisk();  // the header's count, bounded by the file size
    // Takes the count of records the file holds now, as an open counts them (with those past the
    // header's count up to the end-of-file mark); for a holder that has the table to itself.
    void adoptRecordsOnDisk();
    // The records from diskCount_ on up to the first whose flag byte is the end-of-file
    // mark, or up to `holds`: how many records the file holds by that count.
    long recordsUpToEndMark(long long holds);
    // Shared opens: take in what other holders did since the last look (records appended,
    // index files rewritten); the records are read from disk anyway.
    void catchUp();
    void catchUpCount();
    // Shared opens: an order whose index file another holder rewrote is rebuilt from the
    // records, and takes the key of a file rebuilt on another key.
    void refreshOrders();
    // What the index file open at `fd` is to `order`: the same index, one on another key that
    // the order now takes (and is rebuilt on), one this program cannot keep (not ours), or none
    // that can be read.
    enum class IndexFile { Same, Adopted, NotOurs, Unreadable };
    IndexFile readIndexDefinition(Order& order, int fd);
    // Keeps the index file now at the order's path as the one this holder knows.
    void holdIndexFile(Order& order);
    bool writeHeaderCount();
    bool stampCount();        // the header's date and count, under the change lock when shared
    void adoptCountOnDisk();  // shared: takes over records other holders appended meanwhile
    void markOrders(int fieldIndex);  // -1: every order
    // Rewrites the index files the changes touched; `saved` says the records were saved, so
    // that a failure tells the user the changes are in the table but not in the index.
    bool writeOrders(bool saved = false);
    bool writeOrder(Order& order, bool saved);

    void load(long recno);
    void toEof();
    bool visible();
    bool ensureOrder();
    bool rebuild(Order& order);
    std::string keyOf(const Order& order, const std::string& record) const;
    // Fills the fields and key layout of `order` from its expression; "" or why it cannot
    // be an order of this table.
    std::string resolveKey(Order& order) const;
    bool seekRaw(const std::string& key, bool softSeek);
    ntx::IndexInfo indexInfo(const Order& order) const;
    long slotCount() const;
    long recOfSlot(long slot) const;
    long currentSlot(bool& exact);
    bool moveSlot(long slot);
    // The first visible record from the top or the bottom of the order; at end of
    // file, with BOF set as well, when none is visible.
    bool goEnd(bool top);

    // A failed write: reported, and the record's unsaved changes dropped (a new record that
    // was never saved goes), so a later move or close cannot save half of them.
    void abandonRecord(const char* operation, const std::string& text, int osCode);
    void forgetFresh();

    bool memoBlock(const std::string& record, const Field& f, uint32_t& block);
    bool readMemoRaw(const std::string& record, const Field& f, std::string& out);
    void reportGarbage(int index, std::string_view raw, const char* what);

    bool buildReplacement(const std::string& header, const std::function<bool(int fd, off_t& at)>& body,
                          int& newFd, std::string& tmpPath);

    DBSERVER& owner_;
    std::string path_;
    int fd_ = -1;
    bool shared_ = false;
    bool readOnly_ = false;
    bool scratch_ = false;
    std::string header_;
    long recLen_ = 0;
    long diskCount_ = 0;
    std::vector<Field> fields_;
    std::unordered_map<std::string, int> byName_;
    DbtFile memo_;
    bool hasMemo_ = false;

    std::string pending_;  // appended records not yet written
    long cacheFirst_ = 0;  // first record number held in cache_
    long cacheCount_ = 0;
    std::string cache_;

    long recno_ = 1;
    bool eof_ = true;
    bool bof_ = true;
    std::string buf_;
    bool dirty_ = false;
    // Shared opens: the fields (and the deletion flag) of the current record this holder changed.
    std::vector<char> changed_;
    bool flagChanged_ = false;
    long slot_ = 0;
    bool slotValid_ = false;

    std::vector<Order> orders_;
    int order_ = 0;
    bool modified_ = false;
    std::vector<bool> garbageReported_;
    // Memo blocks written for the current record since it was last saved, per field: no saved
    // record refers to them, so a further change of that memo may overwrite them.
    struct FreshMemo {
        uint32_t block = 0;
        uint64_t capacity = 0;
    };
    std::vector<FreshMemo> fresh_;
    bool memoUnsynced_ = false;  // memo blocks written since the memo file was last synced
    bool abandoned_ = false;     // the current record's change failed and was dropped
    bool memoErrorReported_ = false;
};

} // namespace platform::detail
