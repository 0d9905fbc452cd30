// The shipped tables as they land in the build's shipped folder: read by an independent
// reader (python3-dbfread) and held to their readable sources, and every sheet format held to
// the geometry rules that make a composition print on its ticket.

#include "resources/shipped/table_source.h"
#include "tables/formats_seating/formats_fields.h"
#include "tables/formats_seating/seating_fields.h"
#include "tables/layouts/layouts_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The build's output folder, where the shipped tables are checked as built rather than as written;
// ADMITRON_BINARY_DIR and ADMITRON_SOURCE_DIR come in as compile definitions.
const std::string kShipped = std::string(ADMITRON_BINARY_DIR) + "/shipped/";
// The readable sources, one text file per table, that the shipped tables must agree with.
const std::string kSources = std::string(ADMITRON_SOURCE_DIR) + "/resources/shipped/";

// Runs a shell command and returns its standard output. A nonzero exit status is marked by a
// leading "FAILED(status)" line ahead of whatever was read, which callers detect as a prefix.
std::string runCommand(const std::string& command)
{
    std::string out;
    // When popen itself fails, the result is an empty string with no FAILED mark.
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    const int status = pclose(p);
    if (status != 0) out = "FAILED(" + std::to_string(status) + ")\n" + out;
    return out;
}

// Undoes the dump script's backslash escapes: \t, \r and \n become tab, carriage return and
// newline, and any other escaped character stands for itself, so "\\" gives one backslash. A lone
// backslash at the very end is kept as it is.
std::string unescape(const std::string& s)
{
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            r += c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c;
        } else {
            r += s[i];
        }
    }
    return r;
}

// One field value as the dump reports it. The kind letter is s for text, n for number and b for
// logical, while '-' is a value with no kind.
struct ReadValue {
    char kind = '-';  // s, n, b, -
    std::string text;
    // Only numeric values convert; any other kind reads as 0, so a null number and a zero look the
    // same here.
    double number() const { return kind == 'n' ? std::stod(text) : 0.0; }
};

// ok is set only once the dump ran without a FAILED mark. Records map field names to values in the
// order the dump lists them.
struct ReadTable {
    bool ok = false;
    std::string error;
    std::vector<shipped::FieldDecl> fields;
    std::vector<std::map<std::string, ReadValue>> records;
};

// The table as dbfread reads it (the system's /usr/bin/python3 carries the Debian module).
ReadTable readWithDbfread(const std::string& path)
{
    ReadTable t;
    // Standard error is folded into the output so that a Python traceback reaches the test's
    // failure message.
    const std::string out = runCommand("/usr/bin/python3 '" + std::string(ADMITRON_SOURCE_DIR) +
                                       "/tests/resources/dump_dbf.py' '" + path + "' 2>&1");
    // rfind with position 0 only tests whether the output starts with "FAILED".
    if (out.rfind("FAILED", 0) == 0) {
        t.error = out;
        return t;
    }
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> parts;
        std::string part;
        std::istringstream ls(line);
        while (std::getline(ls, part, '\t')) parts.push_back(part);
        // getline drops an empty last field, so "V\tNAME\ts\t" would split into three parts.
        // Adding the empty part restores four, which keeps a value line with empty text from being
        // ignored.
        if (line.size() && line.back() == '\t') parts.push_back("");
        if (parts.empty()) continue;
        // A field line is F, name, type letter, width and decimals. Only the first character of
        // the type part is kept.
        if (parts[0] == "F" && parts.size() == 5) {
            t.fields.push_back({parts[1], parts[2][0], std::stoi(parts[3]), std::stoi(parts[4])});
        } else if (parts[0] == "R") {
            // An R line opens a record, and the V lines after it fill that record until the next
            // R.
            t.records.emplace_back();
        } else if (parts[0] == "V" && parts.size() == 4 && !t.records.empty()) {
            t.records.back()[parts[1]] = ReadValue{parts[2][0], unescape(parts[3])};
        }
    }
    t.ok = true;
    return t;
}

// Uses EXPECT rather than ASSERT because a helper that returns a value cannot use ASSERT. On
// failure it returns an empty source, which the caller's own checks then trip over.
shipped::TableSource source(const std::string& name)
{
    std::string error;
    auto src = shipped::readTableSource(kSources + name, error);
    EXPECT_TRUE(src.has_value()) << error;
    return src ? *src : shipped::TableSource{};
}

// ---------------------------------------------------------------------------------------------
// Every shipped table, read by dbfread, holds the fields and records its source describes.

TEST(ShippedTables, DbfreadReadsWhatTheSourcesDescribe)
{
    // syssetnu has no field list checked against a server, so it appears here but not in the
    // binding test below.
    for (const char* name : {"xformats.txt", "xlayouts.txt", "xseating.txt", "syssetnu.txt", "seatlist.txt"}) {
        SCOPED_TRACE(name);
        const shipped::TableSource src = source(name);
        ASSERT_FALSE(src.table.empty());
        const ReadTable read = readWithDbfread(kShipped + src.table);
        ASSERT_TRUE(read.ok) << read.error;

        // Fields are compared in their declared order, not as a set.
        ASSERT_EQ(read.fields.size(), src.fields.size());
        for (size_t i = 0; i < src.fields.size(); ++i) {
            EXPECT_EQ(read.fields[i].name, src.fields[i].name);
            EXPECT_EQ(read.fields[i].type, src.fields[i].type) << src.fields[i].name;
            EXPECT_EQ(read.fields[i].width, src.fields[i].width) << src.fields[i].name;
            EXPECT_EQ(read.fields[i].decimals, src.fields[i].decimals) << src.fields[i].name;
        }
        ASSERT_EQ(read.records.size(), src.records.size());
        for (size_t r = 0; r < src.records.size(); ++r) {
            for (const auto& f : src.fields) {
                SCOPED_TRACE("record " + std::to_string(r + 1) + " field " + f.name);
                const auto given = src.records[r].values.find(f.name);
                // at() throws if dbfread reported no value for a declared field, and gtest records
                // the exception as a failure.
                const ReadValue v = read.records[r].at(f.name);
                if (given == src.records[r].values.end()) {
                    // Blank in the source: an empty text, an empty number, FALSE.
                    if (f.type == 'C' || f.type == 'M') EXPECT_EQ(v.text, "");
                    // A blank numeric field may come back as null (kind '-') or as zero, and
                    // either one is accepted.
                    if (f.type == 'N') EXPECT_TRUE(v.kind == '-' || v.number() == 0.0);
                    // A blank logical is anything other than "T".
                    if (f.type == 'L') EXPECT_NE(v.text, "T");
                    continue;
                }
                switch (f.type) {
                // Numbers are compared within 1e-9 because both sides are parsed from decimal
                // text.
                case 'N': EXPECT_NEAR(v.number(), std::stod(given->second), 1e-9); break;
                case 'L': EXPECT_EQ(v.text, given->second); break;
                // Text, memo and every other type must come back character for character, after
                // the dump's escapes are undone.
                default: EXPECT_EQ(v.text, given->second); break;
                }
            }
        }
    }
}

// Every field a table server binds by name is in the shipped table with its type and width.
TEST(ShippedTables, CarryEveryFieldTheirServersBind)
{
    struct Declared {
        const char* name;
        char type;
        int width, decimals;
    };
// X-macro: each ADMITRON_*_FIELDS(X) expands to one Declared per field. #TYPE stringizes the type
// token and [0] takes its first letter, so X(NAME, C, W, D) becomes Declared{"NAME", 'C', W, D}.
#define X(NAME, TYPE, WIDTH, DEC) Declared{#NAME, (#TYPE)[0], WIDTH, DEC},
    const std::vector<Declared> formats{ADMITRON_FORMATS_FIELDS(X)};
    const std::vector<Declared> layouts{ADMITRON_LAYOUTS_FIELDS(X)};
    const std::vector<Declared> seating{ADMITRON_SEATING_FIELDS(X)};
    const std::vector<Declared> seatList{ADMITRON_SEATLIST_FIELDS(X)};
#undef X
    // Pointers let the four lists be walked without copying them.
    const std::pair<const char*, const std::vector<Declared>*> tables[] = {
        {"xformats.txt", &formats}, {"xlayouts.txt", &layouts}, {"xseating.txt", &seating}, {"seatlist.txt", &seatList}};
    for (const auto& [name, declared] : tables) {
        SCOPED_TRACE(name);
        const shipped::TableSource src = source(name);
        const ReadTable read = readWithDbfread(kShipped + src.table);
        ASSERT_TRUE(read.ok) << read.error;
        for (const Declared& d : *declared) {
            // Only presence, type, width and decimals are checked, so the shipped table may carry
            // extra fields and any field order.
            const auto it = std::find_if(read.fields.begin(), read.fields.end(),
                                         [&](const shipped::FieldDecl& f) { return f.name == d.name; });
            ASSERT_NE(it, read.fields.end()) << d.name;
            EXPECT_EQ(it->type, d.type) << d.name;
            EXPECT_EQ(it->width, d.width) << d.name;
            EXPECT_EQ(it->decimals, d.decimals) << d.name;
        }
    }
}

TEST(ShippedTables, CompositionsShipWithTheirMemoFile)
{
    FILE* f = std::fopen((kShipped + "xlayouts.dbt").c_str(), "rb");
    ASSERT_NE(f, nullptr) << "xlayouts.dbt missing beside xlayouts.dbf";
    std::fseek(f, 0, SEEK_END);
    EXPECT_GE(std::ftell(f), 512L);  // at least the memo file's header block
    std::fclose(f);
}

// ---------------------------------------------------------------------------------------------
// Sheet format geometry.

// What the ticket designer draws for a format: its stub guide lines at a distance d from the
// canvas edge, the outlined ticket of the five-up formats, the page outline of the custom
// formats, and the auction card's stub line at a fifth of the canvas width.
enum class Guide { None, Vertical, Across, BothVertical, BothAcross, OutlineWide, OutlineTall, Page, Auction };
// d is measured in the same design pixels as SWID and SHIG. The rule's meaning depends on guide,
// as the stub switch in geometryProblems shows.
struct FormatRule {
    Guide guide;
    int d;  // guide distance from the canvas edge, design pixels
};
const std::map<std::string, FormatRule> kFormats = {
    {"T001", {Guide::None, 0}},          {"T101", {Guide::Vertical, 235}},
    {"T102", {Guide::Across, 238}},      {"T301", {Guide::Vertical, 282}},
    {"T302", {Guide::Across, 282}},      {"T501", {Guide::OutlineWide, 240}},
    {"T502", {Guide::OutlineTall, 240}}, {"T601", {Guide::Vertical, 255}},
    {"T602", {Guide::Across, 258}},      {"T603", {Guide::Vertical, 350}},
    {"T604", {Guide::Across, 350}},      {"T661", {Guide::BothVertical, 260}},
    {"T662", {Guide::BothAcross, 268}},  {"T801", {Guide::None, 0}},
    {"C901", {Guide::Page, 0}},          {"C902", {Guide::Page, 0}},
    {"AU01", {Guide::Auction, 0}},
};

// Sizes are in inches as written in a source record's stock line.
struct Stock {
    bool ok = false;
    double sheetW = 0, sheetH = 0, ticketW = 0, ticketH = 0, stub = 0;
    bool landscape = false, hasStub = false;
};

// "sheet 8.5 x 11 portrait, ticket 8.5 x 3.667, stub 2.5"
Stock parseStock(const std::string& text)
{
    Stock s;
    char orientation[16] = {};
    // %15[a-z] takes the orientation word and stops at the comma, and its width of 15 leaves room
    // for the terminator in the 16-byte buffer. The call returns 6 with a stub clause and 5
    // without one.
    int n = std::sscanf(text.c_str(), "sheet %lf x %lf %15[a-z], ticket %lf x %lf, stub %lf", &s.sheetW, &s.sheetH,
                        orientation, &s.ticketW, &s.ticketH, &s.stub);
    s.landscape = std::string(orientation) == "landscape";
    s.hasStub = n == 6;
    // Five matched items are enough because the stub is optional. The orientation must be exactly
    // portrait or landscape.
    s.ok = n >= 5 && (s.landscape || std::string(orientation) == "portrait");
    return s;
}

using Record = std::map<std::string, ReadValue>;

// A field missing from the record reads as 0 or as empty text. Missing fields are therefore judged
// by the same rules as zero or blank ones.
double num(const Record& r, const std::string& f)
{
    auto it = r.find(f);
    return it == r.end() ? 0.0 : it->second.number();
}
std::string text(const Record& r, const std::string& f)
{
    auto it = r.find(f);
    return it == r.end() ? std::string() : it->second.text;
}

// Every rule a format record must meet; returns what is wrong, empty when it agrees with itself.
std::vector<std::string> geometryProblems(const std::string& id, const Record& r, const std::string& stockText)
{
    std::vector<std::string> bad;
    // Failed checks pile up instead of stopping, so a single run reports every problem in a
    // record.
    auto check = [&](bool ok, const std::string& what) {
        if (!ok) bad.push_back(what);
    };
    auto near = [](double a, double b, double tol) { return std::fabs(a - b) <= tol; };

    const auto rule = kFormats.at(id);
    const Stock st = parseStock(stockText);
    check(st.ok, "stock line not understood: " + stockText);
    // The later checks depend on the parsed stock, so nothing more is tested without it.
    if (!st.ok) return bad;

    // Description and sheet.
    const std::string fode = text(r, "FODE");
    check(!fode.empty(), "no description");
    // The test runs both ways: T001 must begin with "1 up", and no other format may.
    check((fode.rfind("1 up", 0) == 0) == (id == "T001"), "only the full-page format's description begins with \"1 up\"");
    // Sheet sizes must match within half a thousandth of an inch, and ticket sizes within 0.0015
    // inch.
    check(near(num(r, "FWID"), st.sheetW, 0.0005) && near(num(r, "FHIG"), st.sheetH, 0.0005), "sheet size differs from the stock");
    check((text(r, "FORI") == "L") == st.landscape, "orientation differs from the stock");
    check(st.landscape == (st.sheetW > st.sheetH), "a landscape sheet lies wider than high");
    check(near(num(r, "SUBW"), st.ticketW, 0.0015) && near(num(r, "SUBH"), st.ticketH, 0.0015), "ticket size differs from the stock");

    // Scale and canvas: one design pixel prints at SCAL/300 inch; the canvas holds one ticket
    // with the designer's margin around it.
    const double scal = num(r, "SCAL");
    check(scal > 0, "SCAL must be positive");
    // px divides the ticket sizes below, so a zero or negative scale stops here.
    if (scal <= 0) return bad;
    // px is inches per design pixel. With SCAL 3, px is 0.01, an 8.5 inch ticket is 850 pixels and
    // SWID must be 894 within one pixel.
    const double px = scal / 300.0;
    int mx = 22, my = 22, printShiftX = 22;
    // The outlined and page formats have a 50 pixel margin on every side. The auction card widens
    // only its horizontal margin and print shift to 27, and its vertical margin stays at 22.
    if (rule.guide == Guide::OutlineWide || rule.guide == Guide::OutlineTall || rule.guide == Guide::Page) mx = my = 50;
    if (rule.guide == Guide::Auction) mx = printShiftX = 27;
    const double ticketPxW = num(r, "SUBW") / px, ticketPxH = num(r, "SUBH") / px;
    check(near(num(r, "SWID"), ticketPxW + 2 * mx, 1.0), "SWID does not hold the ticket width with its margin");
    check(near(num(r, "SHIG"), ticketPxH + 2 * my, 1.0), "SHIG does not hold the ticket height with its margin");
    if (rule.guide == Guide::OutlineWide) check(near(ticketPxW, 720, 1) && near(ticketPxH, 240, 1), "ticket is not the 720 x 240 outline");
    if (rule.guide == Guide::OutlineTall) check(near(ticketPxW, 240, 1) && near(ticketPxH, 720, 1), "ticket is not the 240 x 720 outline");
    // FSCL is the same scale taken at 96 pixels per inch, so SCAL 3 calls for an FSCL of 0.96
    // within 0.0051.
    check(near(num(r, "FSCL"), scal * 96.0 / 300.0, 0.0051), "FSCL does not match the scale at 96 pixels per inch");

    // Tickets per sheet and their places: each ticket on the sheet, none over another.
    const int nsub = static_cast<int>(num(r, "NSUB"));
    check(nsub >= 1 && nsub <= 10, "NSUB outside 1..10");
    struct Box { double l, b, r, t; };
    std::vector<Box> boxes;
    // All ten position slots are read, so stray positions past NSUB are caught as well.
    for (int i = 1; i <= 10; ++i) {
        const double x = num(r, "X" + std::to_string(i) + "UP"), y = num(r, "Y" + std::to_string(i) + "UP");
        if (i > nsub) {
            check(x == 0 && y == 0, "position " + std::to_string(i) + " set beyond NSUB");
            continue;
        }
        // The printer puts canvas point (printShiftX, 22) on the position; the ticket lies at (mx, my).
        const double l = x + (mx - printShiftX) * px, b = y + (my - 22) * px;
        const Box box{l, b, l + st.ticketW, b + st.ticketH};
        const double tol = 0.005;
        check(box.l >= -tol && box.b >= -tol && box.r <= st.sheetW + tol && box.t <= st.sheetH + tol,
              "ticket " + std::to_string(i) + " leaves the sheet");
        for (const Box& o : boxes) {
            // Two tickets overlap only when both their shared width and their shared height exceed
            // the tolerance. Tickets that merely touch along an edge pass.
            const double w = std::min(box.r, o.r) - std::max(box.l, o.l), h = std::min(box.t, o.t) - std::max(box.b, o.b);
            check(w <= tol || h <= tol, "ticket " + std::to_string(i) + " overlaps another");
        }
        boxes.push_back(box);
    }

    // Stubs where the designer's guide lines stand.
    const bool wantsStub = rule.guide != Guide::None && rule.guide != Guide::Page;
    check(st.hasStub == wantsStub, wantsStub ? "stock names no stub for a format with a guide line" : "stock names a stub the designer does not show");
    if (st.hasStub && wantsStub) {
        double guidePx = 0, length = 0;
        int stubs = 1;
        switch (rule.guide) {
        // The stub guides are measured from the canvas edge, so taking away the 22 pixel margin
        // gives their distance into the ticket. The outline formats' d already counts from the
        // ticket.
        case Guide::Vertical: guidePx = rule.d - 22; length = st.ticketW; break;
        case Guide::Across: guidePx = rule.d - 22; length = st.ticketH; break;
        case Guide::BothVertical: guidePx = rule.d - 22; length = st.ticketW; stubs = 2; break;
        case Guide::BothAcross: guidePx = rule.d - 22; length = st.ticketH; stubs = 2; break;
        case Guide::OutlineWide: guidePx = rule.d; length = st.ticketW; break;
        case Guide::OutlineTall: guidePx = rule.d; length = st.ticketH; break;
        // The auction stub line falls at a fifth of SWID, rounded down, minus the card's
        // horizontal margin.
        case Guide::Auction: guidePx = std::floor(num(r, "SWID") / 5) - mx; length = st.ticketW; break;
        default: break;
        }
        // The stub may differ from the guide by up to one design pixel. With px 0.01, T301's guide
        // lies 260 pixels, or 2.60 inch, into the ticket.
        check(near(guidePx * px, st.stub, px), "stub does not end at the designer's guide line");
        // The Both formats carry two stubs, and together they must leave some ticket between them.
        check(stubs * st.stub < length, "stubs take the whole ticket");
    }

    // Auction cards: the printed 5 x 5 grid of 0.85 x 1.3 inch number boxes lies on the card.
    if (rule.guide == Guide::Auction && !boxes.empty()) {
        const Box& card = boxes.front();
        // The grid's left edge lies at canvas x 28, one pixel inside the card, and five columns
        // add 4.25 inch.
        const double left = card.l + (28 - 27) * px, right = left + 5 * 0.85;
        // The first row's bottom lies SHIG - 480 - 22 pixels above the card's bottom. The four
        // rows below it must stay on the card, and so must the first row's top.
        const double firstRowBottom = card.b + (num(r, "SHIG") - 480 - 22) * px;
        check(right <= card.r && firstRowBottom + 1.3 <= card.t && firstRowBottom - 4 * 1.3 >= card.b,
              "number box grid leaves the card");
    }

    check(!text(r, "FVER").empty(), "FVER missing or empty");
    // These are compared exactly, with no tolerance.
    check(num(r, "XDEV") == 0 && num(r, "YDEV") == 0 && num(r, "SDEV") == 0, "shipped adjustments must be 0");
    return bad;
}

struct ShippedFormats {
    std::map<std::string, Record> records;
    std::map<std::string, std::string> stock;
};

// Records come from the built table, keyed by FOID. Stock lines come from the readable source,
// because the shipped table holds no stock text.
ShippedFormats shippedFormats()
{
    ShippedFormats s;
    const shipped::TableSource src = source("xformats.txt");
    const ReadTable read = readWithDbfread(kShipped + "xformats.dbf");
    EXPECT_TRUE(read.ok) << read.error;
    for (const auto& rec : read.records) {
        const std::string id = rec.at("FOID").text;
        // A duplicate is reported, and then the later record replaces the earlier one in the map.
        EXPECT_EQ(s.records.count(id), 0u) << "format shipped twice: " << id;
        s.records[id] = rec;
    }
    // at() throws for a source record without an FOID.
    for (const auto& rec : src.records) s.stock[rec.values.at("FOID")] = rec.stock;
    return s;
}

TEST(ShippedFormats, OneRecordForEveryFormatId)
{
    const ShippedFormats s = shippedFormats();
    std::set<std::string> ids;
    for (const auto& [id, rec] : s.records) ids.insert(id);
    std::set<std::string> expected;
    for (const auto& [id, rule] : kFormats) expected.insert(id);
    // Set equality flags formats that are missing and formats that are unexpected.
    EXPECT_EQ(ids, expected);
}

TEST(ShippedFormats, EveryFormatAgreesWithItsStockAndTheDesigner)
{
    const ShippedFormats s = shippedFormats();
    for (const auto& [id, rec] : s.records) {
        // Ids not in kFormats would make kFormats.at throw inside geometryProblems. The test above
        // already reports them.
        if (!kFormats.count(id)) continue;
        const auto problems = geometryProblems(id, rec, s.stock.at(id));
        std::string all;
        for (const auto& p : problems) all += "\n  " + p;
        EXPECT_TRUE(problems.empty()) << id << ":" << all;
    }
}

// The rules catch the faults that would misprint: each case spoils one value of a sound record.
TEST(ShippedFormats, GeometryRulesCatchInconsistentRecords)
{
    const ShippedFormats s = shippedFormats();
    struct Case {
        const char* id;
        const char* field;
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {"T301", "SWID", 900, "SWID does not hold"},
        {"T102", "SHIG", 700, "SHIG does not hold"},
        {"T301", "SCAL", 2.5, "stub does not end at the designer's guide line"},
        {"T501", "SCAL", 2.4, "720 x 240 outline"},
        {"T101", "Y1UP", 9.0, "leaves the sheet"},
        {"T601", "X2UP", 5.0, "overlaps another"},
        {"T801", "X9UP", 1.0, "set beyond NSUB"},
        {"T603", "FSCL", 1.0, "FSCL"},
        {"AU01", "SHIG", 1300, "SHIG does not hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.field);
        // A copy, so that each case spoils exactly one field of an otherwise sound record.
        Record rec = s.records.at(c.id);
        rec[c.field] = ReadValue{'n', std::to_string(c.value)};
        const auto problems = geometryProblems(c.id, rec, s.stock.at(c.id));
        bool found = false;
        // Passing needs only one reported problem containing the expected words. The same spoiled
        // value may trip other rules too.
        for (const auto& p : problems) found = found || p.find(c.expected) != std::string::npos;
        EXPECT_TRUE(found) << "expected a problem containing \"" << c.expected << "\"";
    }
    Record rec = s.records.at("T001");
    // "Full page" does not begin with "1 up", so the full-page description rule fails.
    rec["FODE"] = ReadValue{'s', "Full page"};
    EXPECT_FALSE(geometryProblems("T001", rec, s.stock.at("T001")).empty());
    // A 3 inch stub no longer lies within one pixel of T301's 2.60 inch guide at the scale in the
    // example above.
    EXPECT_FALSE(geometryProblems("T301", s.records.at("T301"), "sheet 8.5 x 11 portrait, ticket 8.5 x 3.667, stub 3").empty());
}

// The sample theater shows what the seating plans can hold; the merge keeps one block per
// THEATER+SECTION, so no two blocks may share that key.
TEST(ShippedTables, SampleTheaterHasDistinctSectionsAndEveryKindOfBlock)
{
    const ReadTable read = readWithDbfread(kShipped + "xseating.dbf");
    ASSERT_TRUE(read.ok) << read.error;
    std::set<std::string> keys, oddEven;
    bool alpha = false, numeric = false, usesI = false;
    for (const auto& rec : read.records) {
        // insert reports false for a key already present. The "|" keeps pairs such as "AB"+"C" and
        // "A"+"BC" apart.
        EXPECT_TRUE(keys.insert(rec.at("THEATER").text + "|" + rec.at("SECTION").text).second);
        oddEven.insert(rec.at("ODDEVENALL").text);
        const std::string row = rec.at("FIRSTROW").text;
        (std::isdigit(static_cast<unsigned char>(row[0])) ? numeric : alpha) = true;
        usesI = usesI || rec.at("USEROWI").text == "T";
    }
    // The sample must use exactly the three values B, O and E, with none missing and no other
    // value.
    EXPECT_EQ(oddEven, (std::set<std::string>{"B", "O", "E"}));
    EXPECT_TRUE(alpha && numeric && usesI);
}

} // namespace
