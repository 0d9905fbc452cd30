/*
 * Turns the line-based text of one shipped table into a TableSource and checks every declaration
 * and value, so the generator can write them unchanged. "table", "memo" and "field" lines count
 * only before the first "record". After it, every other line adds "NAME value" pairs to the latest
 * record. Values stay as written, except that memo text has its \n escapes turned into CR LF.
 * readTableSource loads a file whole and puts its path in front of any error.
 */
#include "resources/shipped/table_source.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace shipped {

namespace {

std::string trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    // An all-blank string gives an empty result, because b reaches e.
    return s.substr(b, e - b);
}

// "NAME rest of line" -> {"NAME", "rest of line"}
std::pair<std::string, std::string> splitWord(const std::string& s)
{
    const std::string t = trim(s);
    size_t i = 0;
    while (i < t.size() && !std::isspace(static_cast<unsigned char>(t[i]))) ++i;
    // With no blank in the text, the second half is empty.
    return {t.substr(0, i), trim(t.substr(i))};
}

std::string upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool isInteger(const std::string& s)
{
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// A decimal number that fits a numeric field of this width and these decimals.
bool fitsNumeric(const std::string& v, const FieldDecl& f)
{
    size_t i = 0;
    bool negative = false;
    // A plus or minus sign is allowed; only a minus takes a column of the field.
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
    std::string intPart, fracPart;
    while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) intPart += v[i++];
    if (i < v.size() && v[i] == '.') {
        ++i;
        while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) fracPart += v[i++];
    }
    // This refuses trailing text and a bare sign or point, such as "-" or ".". "5." passes, with
    // an empty fraction.
    if (i != v.size() || (intPart.empty() && fracPart.empty())) return false;
    // Digits beyond the field's decimals would be rounded away: refuse unless they are zeros.
    for (size_t k = static_cast<size_t>(f.decimals); k < fracPart.size(); ++k)
        if (fracPart[k] != '0') return false;
    while (intPart.size() > 1 && intPart[0] == '0') intPart.erase(0, 1);
    // A value with no integer digits, such as ".5", still needs one column for its zero.
    if (intPart.empty()) intPart = "0";
    // The room for the sign and integer digits is the width less the decimals and the point. For
    // example, width 8 with 2 decimals leaves 5, so "-1234.50" fits (4 + 1) and "-12345.5" does
    // not. The field checks in the parser make this room at least 1.
    const size_t room = static_cast<size_t>(f.width) - (f.decimals > 0 ? f.decimals + 1 : 0);
    return intPart.size() + (negative ? 1 : 0) <= room;
}

} // namespace

// The search compares names exactly, so callers pass names already upper-cased.
const FieldDecl* TableSource::field(const std::string& name) const
{
    for (const auto& f : fields)
        if (f.name == name) return &f;
    return nullptr;
}

std::optional<TableSource> parseTableSource(const std::string& text, std::string& error)
{
    TableSource src;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    bool inRecord = false;
    // The lambda reads lineNo when it is called, so the message names the line being parsed.
    auto fail = [&](const std::string& what) {
        error = std::to_string(lineNo) + ": " + what;
        return std::nullopt;
    };

    while (std::getline(in, raw)) {
        ++lineNo;
        // The CR is removed so files with CR LF line ends parse the same as LF ones.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const std::string line = trim(raw);
        // A '#' starts a comment only as the first non-blank character of a line.
        if (line.empty() || line[0] == '#') continue;
        auto [word, rest] = splitWord(line);

        // Once a record has started, a "table" line is read as a value pair and fails as an
        // unknown field.
        if (!inRecord && word == "table") {
            if (rest.empty()) return fail("table without a file name");
            // A later "table" line replaces the earlier name.
            src.table = rest;
            continue;
        }
        if (!inRecord && word == "memo") {
            if (rest.empty()) return fail("memo without a file name");
            src.memo = rest;
            continue;
        }
        if (!inRecord && word == "field") {
            std::istringstream f(rest);
            FieldDecl d;
            std::string type, width, decimals, extra;
            f >> d.name >> type >> width >> decimals;
            // If an extra token can still be read, the field line has more than four parts.
            if (d.name.empty() || type.size() != 1 || !isInteger(width) || !isInteger(decimals) || (f >> extra))
                return fail("field needs a name, a type, a width and decimals");
            d.name = upper(d.name);
            d.type = static_cast<char>(std::toupper(static_cast<unsigned char>(type[0])));
            d.width = std::atoi(width.c_str());
            d.decimals = std::atoi(decimals.c_str());
            if (d.name.size() > 10) return fail("field name longer than 10 characters: " + d.name);
            if (std::string("CNLDM").find(d.type) == std::string::npos) return fail("unknown field type: " + type);
            // When there are decimals, they must leave room for the point and at least one integer
            // digit. For example, width 5 allows up to 3 decimals.
            if (d.width < 1 || d.width > 254 || d.decimals < 0 || (d.decimals > 0 && d.decimals >= d.width - 1))
                return fail("bad width or decimals for field " + d.name);
            if (d.type == 'L' && d.width != 1) return fail("a logical field is 1 wide: " + d.name);
            if (d.type == 'D' && d.width != 8) return fail("a date field is 8 wide: " + d.name);
            if (d.type == 'M' && d.width != 10) return fail("a memo field is 10 wide: " + d.name);
            // Names are upper-cased before this check, so "name" and "NAME" count as the same
            // field.
            if (src.field(d.name)) return fail("field declared twice: " + d.name);
            src.fields.push_back(d);
            continue;
        }
        if (word == "record") {
            if (src.table.empty() || src.fields.empty()) return fail("record before the table and its fields");
            if (!rest.empty()) return fail("text after \"record\"");
            // The record keeps the line number of its "record" line, which the generator uses in
            // its messages.
            src.records.push_back(SourceRecord{lineNo, {}, {}});
            inRecord = true;
            continue;
        }
        // Any other text before the first record is refused.
        if (!inRecord) return fail("unexpected line: " + line);

        // One or more "NAME value" pairs separated by " ; ".
        size_t start = 0;
        // Each ';' ends one part. After the last part, start moves past the end to stop the loop.
        // A value therefore cannot hold ';', and a trailing ';' gives an empty part, which is
        // refused.
        while (start <= raw.size()) {
            size_t sep = raw.find(';', start);
            const std::string part = raw.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
            start = sep == std::string::npos ? raw.size() + 1 : sep + 1;
            auto [name, value] = splitWord(part);
            if (name.empty()) return fail("empty entry");
            SourceRecord& rec = src.records.back();
            // "stock" is matched case-sensitively and kept apart from the field values. It is not
            // checked, and a later one replaces an earlier one.
            if (name == "stock") {
                rec.stock = value;
                continue;
            }
            // Field names in records are upper-cased, so they match declarations whatever their
            // case.
            name = upper(name);
            const FieldDecl* f = src.field(name);
            if (!f) return fail("no field named " + name);
            if (rec.values.count(name)) return fail("field given twice in one record: " + name);
            switch (f->type) {
            case 'C':
                // The length is counted in bytes of the trimmed value.
                if (static_cast<int>(value.size()) > f->width)
                    return fail("value longer than the field " + name + ": " + value);
                break;
            case 'N':
                if (!fitsNumeric(value, *f)) return fail("value does not fit the numeric field " + name + ": " + value);
                break;
            case 'L':
                if (value != "T" && value != "F") return fail("a logical value is T or F: " + name);
                break;
            case 'D':
                // Only the shape is checked: eight digits, not a real calendar date.
                if (value.size() != 8 || !isInteger(value)) return fail("a date value is YYYYMMDD: " + name);
                break;
            case 'M': {
                std::string memo;
                for (size_t k = 0; k < value.size(); ++k) {
                    // Only a backslash followed by 'n' is an escape; any other backslash is kept
                    // as it is.
                    if (value[k] == '\\' && k + 1 < value.size() && value[k + 1] == 'n') {
                        memo += "\r\n";
                        ++k;
                    } else {
                        memo += value[k];
                    }
                }
                value = memo;
                break;
            }
            }
            rec.values[name] = value;
        }
    }
    if (src.table.empty()) return fail("no table named");
    if (src.fields.empty()) return fail("no fields declared");
    bool hasMemo = false;
    for (const auto& f : src.fields) hasMemo = hasMemo || f.type == 'M';
    // A memo file is required only when there are memo fields. A memo name with no memo fields is
    // accepted.
    if (hasMemo && src.memo.empty()) return fail("memo fields without a memo file");
    return src;
}

std::optional<TableSource> readTableSource(const std::string& path, std::string& error)
{
    // The file is read in binary mode, so the CR of each line reaches the parser, which removes it
    // itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    auto src = parseTableSource(ss.str(), error);
    // The full message becomes "path:line: what is wrong".
    if (!src) error = path + ":" + error;
    return src;
}

} // namespace shipped
