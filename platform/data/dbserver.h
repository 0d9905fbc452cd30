#pragma once
// DBSERVER: a dBASE III table (DBF, with its DBT memo file and NTX orders) opened
// as a data server. Values are read and written by field name; text is UTF-8 in
// the program and Windows-1252 in the file.
//
// Failures set the server's error status (hasError(), STATUS()) and are reported
// through platform::reportError(); nothing throws.
//
// How it behaves where dBASE leaves room:
// - SetExclusive() is on at start: a table is held by one server at a time and a
//   second open (in this or another process) fails cleanly. Locks are flock()
//   advisory locks on the table file, and the fcntl() locks below; no record is
//   locked.
// - A table whose header counts more records than the file holds is refused at
//   open (as are a short header, descriptors past the header, a record length
//   that disagrees with the fields, a logical field not 1 or a date field not 8
//   bytes wide, and a missing or headerless memo file). Whole records past the
//   header's count, up to one whose flag byte is the end-of-file mark, are
//   records, as other readers take them; the count is put right on the next write.
// - Tables of other dBASE family members (FoxPro, dBASE IV with memo, dBASE 7 ...)
//   and dBASE III tables with fields of other types than C, N, F, L, D, M are
//   refused at open with a message that says what they are. The field list may
//   end with a line feed instead of a carriage return.
// - Character fields may be up to 65535 wide: a width over 255 keeps its high
//   byte in the descriptor's decimals byte (the Clipper convention, which
//   dbfread reads too), and that byte is always read so for a character field.
//   A numeric field whose decimals leave no room in its width opens and reads,
//   and refuses every value written to it as too wide.
// - Memo blocks are always 512 bytes (dBASE III); whatever else the memo
//   file's header holds besides the next free block is ignored.
// - Numbers may be written with an exponent ("1.111049E-01"). NUL bytes read as
//   blanks (trailing ones in character fields), and a number of asterisks only
//   (an overflow) as empty, without a message.
// - A damaged numeric, logical or date field reads as 0 / FALSE / empty date and
//   is reported once per field and open; a memo reference past the memo file or
//   not a number reads as an empty memo and is reported once per open.
// - Operations on a server whose table did not open do nothing and return
//   failure (NIL, end of file), setting the status without a second report.
// - LOCATE searches from the top in the controlling order; CONTINUE goes on
//   from the record after the current one.
// - Changes are buffered per record and written on a move, COMMIT or CLOSE;
//   new records are written in batches, always before the header count. A
//   changed memo goes to new blocks (the saved record keeps its old text until
//   the record is saved). A write that fails (a full disk) is reported once and
//   leaves the record as it was: the rest of that change is refused, a new
//   record is dropped, and COMMIT says it failed.
// - Shared opens (several servers, in this program or others, on one table) work
//   from the files as they are on disk, never from what they read before: every
//   move reads its records from disk and takes in the records the others
//   appended, and a memo is read from the memo file as it is then. A saved change
//   writes only the fields this server set (and the deletion mark when DELETE or
//   RECALL set it), whether or not it set the value it had read, over the record
//   as it is on disk then, under a lock, so what another holder changed in the
//   other fields stays. There are no record locks: of two changes to one field,
//   the one saved last is kept.
// - Shared opens: a lock the system cannot give (no locks left) stops the change
//   with a message and writes nothing: a record's change and new records stay
//   unsaved for the next COMMIT; a memo that cannot be stored leaves its record
//   as it was, as a failed write does. A table opened read-only takes the lock as
//   a read lock, so its index waits for another holder's change all the same.
// - Shared opens: new records and new memo blocks are placed under a lock, from
//   the files' real ends, so two programs appending at once never collide. A new
//   record is numbered when it is written (at COMMIT or CLOSE, or when many
//   wait), after whatever the others appended meanwhile: its RECNO() is final
//   once COMMIT has returned, and is then higher than at APPEND when another
//   holder appended first.
// - Shared opens: PACK and ZAP need the table to themselves. While another holder
//   has it open they are refused, and the holder keeps its share throughout:
//   holders also hold a read lock on one byte of the table, which the one packing
//   turns into a write lock in one step (a flock() upgrade would let go first).
//   A holder that takes flock()'s shared lock alone (another program) is seen by
//   the flock() upgrade that follows; refused, the packing holder takes its
//   shared flock() back at once, its write lock keeping this program's holders
//   out meanwhile. Once granted, they take the table as it is on disk then. An
//   open checks, once it holds its locks, that the name still names the file it
//   opened (another program may have packed or replaced it meanwhile). A ZAP that
//   fails keeps the unsaved change and the new records not yet written.
// - Shared opens: an order follows the records the others append and every index
//   file another holder rewrites (it is rebuilt from the records; an index file
//   rebuilt on another key gives the order that key). Index files are written
//   under the same lock as the records, from the records as they are on disk
//   then. A key changed by a holder that does not have the index open shows in
//   the order once the index file is next rewritten or records are appended.
// - PACK rewrites the table beside the old one and renames it into place; the
//   memo file keeps its blocks (the records keep their references). ZAP, COPY
//   TO and DBCREATE write new files beside the old ones and replace table and
//   memo file as one change (platform/runtime/file_replace.h): a program killed
//   at any point leaves the old pair or the new one, never none and never a
//   mix; a half-done replacement is completed by the next open.
// - An index file that disagrees with the table when it is set (left behind by
//   a crash) is rewritten at the next commit or close.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/fieldspec.h"
#include "platform/data/filespec.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/value.h"

namespace platform {

// One field of a table structure, as DBSTRUCT() gives it and DBCREATE() takes it.
struct DbFieldInfo {
    std::string name;  // upper case, up to 10 characters
    char type = 'C';   // 'C', 'N', 'L', 'D', 'M'
    int length = 0;
    int decimals = 0;
    bool operator==(const DbFieldInfo&) const = default;
};
using DbStruct = std::vector<DbFieldInfo>;

// Run-wide switches. SetDeleted: hide records marked deleted (off at start;
// the shell turns it on). SetExclusive: what a server opens with when no open
// mode is given; on by default, so a table is held by one server at a time.
// The setters return the previous value.
bool SetDeleted();
bool SetDeleted(bool hide);
bool SetExclusive();
bool SetExclusive(bool exclusive);

// FIELDINFO information codes.
enum : int { DBS_NAME = 1, DBS_TYPE = 2, DBS_LEN = 3, DBS_DEC = 4, DBS_ALIAS = 5 };

namespace detail { class Table; }

class DBSERVER {
public:
    using Condition = std::function<bool(DBSERVER&)>;

    // A server with no table; open() opens one later (so that a derived class
    // can run its hooks around the open).
    DBSERVER();
    DBSERVER(const FILESPEC& file, bool shared, bool readOnly, const std::string& driver = "DBFNTX");
    virtual ~DBSERVER();  // closes the table
    DBSERVER(const DBSERVER&) = delete;
    DBSERVER& operator=(const DBSERVER&) = delete;

    // Opens table and memo file (a missing ".dbf" extension is added). On failure
    // the error status is set, the error reported, and false returned.
    bool open(const FILESPEC& file, bool shared, bool readOnly, const std::string& driver = "DBFNTX");
    virtual void PREINIT() {}
    virtual void POSTINIT() {}

    bool isOpen() const;
    bool isShared() const;
    bool isReadOnly() const;
    const std::string& fileName() const;  // the table file as opened (resolved path)
    std::string ALIAS() const;
    void setAlias(std::string alias);
    const HYPERLABEL& hyperLabel() const { return label_; }
    void setHyperLabel(HYPERLABEL label) { label_ = std::move(label); }

    // Error status of the last operation that failed; cleared by open().
    bool hasError() const { return hasError_; }
    std::string STATUS() const { return hasError_ ? lastError_.text : std::string(); }
    const ErrorInfo& lastError() const { return lastError_; }
    void clearStatus() { hasError_ = false; lastError_ = {}; }

    // Structure.
    int FieldPos(std::string_view name) const;     // 1-based; 0 when absent (name or alias)
    int FCOUNT() const;
    std::string FieldName(int pos) const;           // "" when out of range
    DbStruct DBSTRUCT() const;
    bool SETDATAFIELD(int pos, DATAFIELD field);
    const DATAFIELD* dataField(int pos) const;      // nullptr when none attached
    // DBS_ALIAS with a new value sets the field's alias; returns the (old) information.
    Value FIELDINFO(int kind, int pos, const Value& newValue = Value{});

    // Movement. Visible records: not hidden as deleted (SetDeleted) and
    // matching the filter; in the controlling order when one is set.
    bool GOTOP();
    bool GOBOTTOM();
    bool SKIP(long count = 1);
    bool GOTO(long recno);
    bool Eof() const;  // "EOF" is a C macro
    bool BOF() const;
    long RECNO() const;     // RECCOUNT() + 1 at end of file
    long RECCOUNT() const;
    long LASTREC() const { return RECCOUNT(); }

    // From the top: the first visible record, in the current order, for which
    // the condition holds, else end of file. CONTINUE goes on from the record
    // after the current one.
    bool LOCATE(Condition condition);
    bool CONTINUE();
    bool FOUND() const { return found_; }
    void SETFILTER(Condition condition);
    void CLEARFILTER();

    // Values: C and M as UTF-8 strings (C with its trailing blanks), N as a number
    // (blank or damaged text reads 0), L as a logical (blank reads FALSE), D as a date.
    Value FIELDGET(std::string_view name);
    Value FIELDGET(int pos);
    // Returns the value written, or NIL when it was refused (unknown field,
    // read-only table, wrong type, a character Windows-1252 cannot hold, a number
    // too wide for the field); a refusal is reported and sets the error status.
    Value FIELDPUT(std::string_view name, const Value& value);
    Value FIELDPUT(int pos, const Value& value);

    // TRUE when the memo file fits the table (and for a table without memo fields): its header
    // is a whole block whose next free block lies within the file, and the memo reference of
    // every memo field of every record, deleted ones too, is a block number inside the file.
    // Otherwise the damage is reported and the error status set. Reading takes whatever a
    // damaged memo file still holds; this is for deciding whether to take a pair at all.
    bool checkMemoFile();

    bool APPEND();          // a new blank record becomes current
    bool DELETE();
    bool RECALL();
    bool DELETED() const;
    bool PACK();            // needs the only open of the table
    bool ZAP();             // needs the only open of the table
    bool COMMIT();
    // Marks the open table as scratch, a file erased once used: COMMIT and CLOSE write its
    // changes but do not wait for the disk to have them.
    void markScratch();
    bool CLOSE();

    // Orders (NTX). A key expression is one field, or character fields joined by
    // "+"; a field may be written FIELD->NAME or with the table's alias. Keys are
    // the fields' stored bytes, except that a numeric field's key is its number in
    // the form Clipper-compatible programs seek (see ntx.h). Indexes made by other
    // programs keep their descending order; one with a FOR condition or over part of
    // the records is refused. A file name without extension gets ".ntx".
    bool SETINDEX(const FILESPEC& file);
    bool SETORDER(int order);   // 0 = record order
    int ORDER() const;
    bool CREATEINDEX(const FILESPEC& file, std::string_view keyExpression, bool unique = false);
    // Positions on the first visible record whose key begins with `key`
    // (UTF-8, converted to the table's code page); else at end of file, or with
    // softSeek on the first greater key.
    bool SEEK(std::string_view key, bool softSeek = false);
    // The same in an order keyed on a numeric field.
    bool SEEK(double key, bool softSeek = false);

    // Whole-table operations.
    bool COPYTO(std::string_view file);     // visible records, current order, with memos
    // Fields matched by name. The source is opened read-only and shared, so that other holders
    // keep it meanwhile; with `shared` FALSE it is held for this program's exclusive use while it
    // is read (refused when another holder has it), and its records are read through the cache.
    bool APPENDFROM(std::string_view file, bool shared = true);

private:
    friend class detail::Table;
    bool fail(const ErrorInfo& error);  // sets the status, reports; returns false
    bool ensureOpen(const char* operation);
    // A field the table lacks: the status is set on every use, the user is told once per open,
    // so a search over every record does not raise one message per record.
    void missingField(const std::string& field, const char* operation);

    std::unique_ptr<detail::Table> table_;
    HYPERLABEL label_;
    std::string alias_;
    std::vector<DATAFIELD> dataFields_;
    Condition filter_;
    Condition locate_;
    bool found_ = false;
    bool hasError_ = false;
    ErrorInfo lastError_;
    std::vector<std::string> missingReported_;
};

} // namespace platform
