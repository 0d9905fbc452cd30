#pragma once
// What the parts of the table engine (dbf_table*.cpp) share: header byte helpers, field value
// parsing and file naming.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/data/dbf_io.h"
#include "platform/data/dbserver.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"

namespace platform::detail::dbf_parts {

constexpr long kHeaderMin = 32;
constexpr size_t kPendingLimit = 256 * 1024;
constexpr size_t kCacheBytes = 64 * 1024;

inline uint32_t le32(const std::string& s, size_t at)
{
    auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(s[at + i])); };
    return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}
inline uint16_t le16(const std::string& s, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}
inline void putLe32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void putLe16(std::string& s, size_t at, uint16_t v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}

// Puts today's date and the record count into a table header.
inline void stampHeader(std::string& header, uint32_t records)
{
    unsigned char date[3];
    headerDate(date);
    header[1] = static_cast<char>(date[0]);
    header[2] = static_cast<char>(date[1]);
    header[3] = static_cast<char>(date[2]);
    putLe32(header, 4, records);
}

inline bool validName(const std::string& n)
{
    if (n.empty() || n.size() > 10) return false;
    if (!(n[0] >= 'A' && n[0] <= 'Z')) return false;
    for (char c : n) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

// Stored text of a number: optional blanks, sign, digits with at most one point, and an
// exponent as GIS tools write it ("1.111049E-01"). NUL bytes count as blanks, and the
// asterisks of a number that overflowed its field (some writers pad with them too) are
// dropped: a field that holds nothing else reads as empty, that is 0.
inline bool parseNumber(std::string_view raw, double& out)
{
    std::string t(raw);
    std::replace(t.begin(), t.end(), '\0', ' ');
    t = Trim(t);
    size_t first = t.find_first_not_of('*'), last = t.find_last_not_of('*');
    t = first == std::string::npos ? std::string() : Trim(t.substr(first, last - first + 1));
    out = 0;
    if (t.empty()) return true;
    size_t i = 0;
    auto digitsAt = [&] {
        size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        return i > from;
    };
    if (t[i] == '-' || t[i] == '+') ++i;
    bool digits = digitsAt();
    if (i < t.size() && t[i] == '.') {
        ++i;
        digits = digitsAt() || digits;
    }
    if (!digits) return false;
    if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
        ++i;
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
        if (!digitsAt()) return false;
    }
    if (i != t.size()) return false;
    double v = std::strtod(t.c_str(), nullptr);
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

// Only blanks, zeros or NUL bytes: a date field that holds no date.
inline bool blankDate(std::string_view raw)
{
    return raw.find_first_not_of(std::string_view(" 0\0", 3)) == std::string_view::npos;
}

// A character field as stored, with the NUL bytes that some writers pad it with read as
// blanks: only the run at its end, which no program means as text.
inline std::string_view withoutNulPadding(std::string_view raw, std::string& scratch)
{
    size_t end = raw.find_last_not_of(std::string_view(" \0", 2));
    end = end == std::string_view::npos ? 0 : end + 1;
    if (raw.find('\0', end) == std::string_view::npos) return raw;
    scratch.assign(raw.substr(0, end));
    scratch.resize(raw.size(), ' ');
    return scratch;
}

inline std::string memoNameFor(const std::string& tablePath)
{
    size_t slash = tablePath.rfind('/');
    size_t dot = tablePath.rfind('.');
    std::string base = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                           ? tablePath.substr(0, dot)
                           : tablePath;
    std::string ext = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                          ? tablePath.substr(dot + 1)
                          : std::string();
    bool upper = !ext.empty() && Upper(ext) == ext && Lower(ext) != ext;
    return resolvePath(base + (upper ? ".DBT" : ".dbt"));
}

inline std::string baseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What a table of another dBASE family member is, by its version byte; nullptr when the
// byte names none of them.
inline const char* otherTableKind(unsigned char version)
{
    switch (version) {
    case 0x02: case 0xFB: return "a FoxBASE table";
    case 0x30: case 0x31: case 0x32: return "a Visual FoxPro table";
    case 0xF5: return "a FoxPro table with a memo file";
    case 0x8B: return "a dBASE IV table with a memo file";
    case 0x43: case 0x63: case 0xCB: return "a dBASE IV SQL table";
    case 0x04: case 0x8C: return "a dBASE 7 table";
    default: return nullptr;
    }
}

// A field type letter as the message shows it: quoted, with what it means to the
// programs that write it.
inline std::string describeFieldType(char type)
{
    const char* meaning = nullptr;
    switch (type) {
    case 'Y': meaning = "currency"; break;
    case 'T': meaning = "date-time"; break;
    case '@': meaning = "timestamp"; break;
    case '+': meaning = "autoincrement"; break;
    case 'I': meaning = "integer"; break;
    case 'B': meaning = "double or binary"; break;
    case 'O': meaning = "double"; break;
    case 'G': meaning = "OLE object"; break;
    case 'P': meaning = "picture"; break;
    case 'V': meaning = "varchar"; break;
    case 'Q': meaning = "varbinary"; break;
    case 'W': meaning = "blob"; break;
    case '0': meaning = "null flags"; break;
    default: break;
    }
    unsigned char c = static_cast<unsigned char>(type);
    std::string shown;
    if (c >= 0x21 && c < 0x7F) {
        shown = "\"" + std::string(1, type) + "\"";
    } else {
        static const char* digits = "0123456789ABCDEF";
        shown = std::string("byte 0x") + digits[c >> 4] + digits[c & 15];
    }
    return meaning ? shown + " (" + meaning + ")" : shown;
}

inline std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

inline bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace platform::detail::dbf_parts
