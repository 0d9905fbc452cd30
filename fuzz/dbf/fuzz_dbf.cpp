// Feeds arbitrary bytes to the table engine as a DBF file with its DBT memo file:
// the first two bytes give the length of the DBF part, the rest is the memo file.
// Read-only use must leave both files unchanged; writing must not crash.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/data/dbserver.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"

namespace {

int gReports = 0;

const std::string& folder()
{
    static const std::string path = [] {
        // tmpfs when there is one: the engine syncs its files, which is slow on a disk.
        char name[] = "/dev/shm/fuzz_dbf_XXXXXX";
        if (::access("/dev/shm", W_OK) != 0) std::snprintf(name, sizeof name, "/tmp/fuzz_dbf_XXXXXX");
        if (!::mkdtemp(name)) std::abort();
        platform::setErrorHook([](const platform::ErrorInfo& e) {
            if (e.text.empty()) std::abort();  // every report says what happened
            ++gReports;
        });
        return std::string(name);
    }();
    return path;
}

void put(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

std::string get(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void readAll(platform::DBSERVER& db)
{
    for (db.GOTOP(); !db.Eof(); db.SKIP()) {
        for (int i = 1; i <= db.FCOUNT(); ++i) (void)db.FIELDGET(i);
        (void)db.DELETED();
    }
    db.GOBOTTOM();
    db.SKIP(-1);
    db.GOTO(db.RECCOUNT());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    size_t dbfSize = data[0] | (data[1] << 8);
    data += 2;
    size -= 2;
    if (dbfSize > size) dbfSize = size;
    const std::string dbf = folder() + "/t.dbf", dbt = folder() + "/t.dbt";
    put(dbf, data, dbfSize);
    put(dbt, data + dbfSize, size - dbfSize);
    ::unlink((folder() + "/c.dbf").c_str());
    ::unlink((folder() + "/c.dbt").c_str());
    const std::string before = get(dbf), memoBefore = get(dbt);

    gReports = 0;
    {
        platform::DBSERVER db(dbf, true, true);
        if (!db.isOpen() && gReports == 0) std::abort();  // a refused open is reported
        readAll(db);
    }
    if (get(dbf) != before || get(dbt) != memoBefore) std::abort();  // reading changed nothing

    platform::DBSERVER db(dbf, false, false);
    if (!db.isOpen()) return 0;
    readAll(db);
    db.GOTOP();
    const long first = db.RECNO(), count = db.RECCOUNT();
    for (int i = 1; i <= db.FCOUNT(); ++i) {
        platform::DbFieldInfo f = db.DBSTRUCT()[i - 1];
        if (f.type == 'M' || f.type == 'C') db.FIELDPUT(i, std::string(700, 'x'));
        if (f.type == 'N') db.FIELDPUT(i, 7.0);
        if (f.type == 'L') db.FIELDPUT(i, true);
        if (f.type == 'D') db.FIELDPUT(i, platform::Date{2024, 2, 29});
    }
    db.DELETE();
    if (!db.Eof()) {
        // Writing one record leaves every other record as it was.
        long recLen = 1;
        for (const auto& f : db.DBSTRUCT()) recLen += f.length;
        const size_t header = static_cast<size_t>(before[8] & 0xFF) | (static_cast<size_t>(before[9] & 0xFF) << 8);
        db.COMMIT();
        const std::string after = get(dbf);
        for (long r = 1; r <= count; ++r) {
            if (r == first) continue;
            const size_t at = header + static_cast<size_t>(r - 1) * recLen;
            if (after.compare(at, recLen, before, at, recLen) != 0) std::abort();
        }
    }
    db.APPEND();
    if (db.FCOUNT() > 0) {
        // An order on the first field, whatever its kind (numbers, dates and logicals have
        // keys of their own), then a soft seek in it.
        const char type = db.DBSTRUCT()[0].type;
        if (db.CREATEINDEX(folder() + "/t.ntx", db.FieldName(1), false)) {
            readAll(db);
            if (type == 'N' || type == 'F') {
                db.SEEK(-7.5, true);
            } else {
                db.SEEK("x", true);
            }
        }
    }
    db.COPYTO(folder() + "/c.dbf");
    db.PACK();
    readAll(db);
    return 0;
}
