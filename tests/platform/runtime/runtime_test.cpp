// Runtime helpers: strings, dates, code page, files and the error handler.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/runtime/codepage.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_ops.h"
#include "platform/runtime/file_replace.h"
#include "platform/runtime/held_files.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"
#include "support/fault_runner.h"

using namespace platform;

namespace {

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class Folder : public ::testing::Test {
protected:
    void SetUp() override
    {
        old_ = defaultFolder();
        char tmpl[] = "/tmp/admitron-rt-XXXXXX";
        path_ = ::mkdtemp(tmpl);
        ASSERT_TRUE(setDefaultFolder(path_));
    }
    void TearDown() override
    {
        setDefaultFolder(old_);
        [[maybe_unused]] int rc = std::system(("rm -rf '" + path_ + "'").c_str());
    }
    std::string old_, path_;
};

TEST(Strings, TrimAndPadCountCharacters)
{
    EXPECT_EQ(Trim("  a b  "), "a b");
    EXPECT_EQ(RTrim("  a  "), "  a");
    EXPECT_EQ(LTrim("  a  "), "a  ");
    EXPECT_EQ(Trim("    "), "");
    EXPECT_EQ(PadR("é", 3), "é  ");
    EXPECT_EQ(PadR("ééé€", 3), "ééé");  // cut on a character boundary
    EXPECT_EQ(PadL("7", 3, '0'), "007");
    EXPECT_EQ(PadL("12345", 3), "123");
    EXPECT_EQ(Upper("abc é ÿ œ"), "ABC É Ÿ Œ");
    EXPECT_EQ(Len("Zoë"), 3);
}

TEST(Strings, StrIsRightAlignedRoundedAndStarsOnOverflow)
{
    struct Case {
        double n;
        int len, dec;
        const char* out;
    } cases[] = {
        {12, 4, 0, "  12"},      {12.5, 4, 0, "  13"},    {-12.5, 4, 0, " -13"},  {2.675, 6, 2, "  2.68"},
        {0.004, 5, 2, " 0.00"},  {-0.004, 5, 2, " 0.00"}, {12345, 4, 0, "****"},  {-999, 4, 0, "-999"},
        {-1000, 4, 0, "****"},   {1.5, 3, 2, "***"},      {7, 10, 0, "         7"}, {42.25, 5, 1, " 42.3"},
    };
    for (const Case& c : cases) EXPECT_EQ(Str(c.n, c.len, c.dec), c.out) << c.n << " " << c.len << "," << c.dec;
}

TEST(Strings, ValReadsTheLeadingNumber)
{
    struct Case {
        const char* text;
        double n;
    } cases[] = {{"12", 12}, {"  -3.5kg", -3.5}, {"1.2.3", 1.2}, {"abc", 0}, {"", 0}, {"-", 0}, {".5", 0.5}, {"1e3", 1}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Val(c.text), c.n) << c.text;
}

TEST(Dates, MonthDayYearWithoutCentury)
{
    EXPECT_EQ(DToC(Date{2024, 2, 29}), "02/29/24");
    EXPECT_EQ(DToC(Date{}), "  /  /  ");
    EXPECT_EQ(CToD("02/29/24"), (Date{2024, 2, 29}));
    EXPECT_EQ(CToD("12/31/99"), (Date{1999, 12, 31}));
    EXPECT_EQ(CToD("1/2/2030"), (Date{2030, 1, 2}));
    for (const char* bad : {"02/30/24", "13/01/24", "02/29/23", "aa/bb/cc", "", "  /  /  "}) {
        EXPECT_TRUE(CToD(bad).isEmpty()) << bad;
    }
    EXPECT_EQ(DToS(Date{1999, 1, 5}), "19990105");
    EXPECT_TRUE(SToD("19990230").isEmpty());
    EXPECT_TRUE(isValidDate(Today()));
}

TEST(CodePage, RoundTripAndRefusal)
{
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    std::string back;
    ASSERT_TRUE(utf8ToCp1252(cp1252ToUtf8(all), back));
    EXPECT_EQ(back, all);
    EXPECT_EQ(cp1252ToUtf8("\x80\xE9"), "€é");
    std::string bad;
    EXPECT_FALSE(utf8ToCp1252("ok Ω", back, &bad));
    EXPECT_EQ(bad, "Ω");
    EXPECT_FALSE(utf8ToCp1252("\xC3", back));        // cut sequence
    EXPECT_FALSE(utf8ToCp1252("\xC0\x80", back));    // overlong
}

TEST_F(Folder, NamesResolveIgnoringCase)
{
    spit("tformats.dbf", "x");
    ASSERT_TRUE(makeFolder("Pics"));
    spit("Pics/Logo.BMP", "b");
    EXPECT_TRUE(fileExists("TFORMATS.DBF"));
    EXPECT_EQ(resolvePath("TFORMATS.DBF"), "tformats.dbf");
    EXPECT_EQ(resolvePath("pics\\logo.bmp"), "Pics/Logo.BMP");
    EXPECT_EQ(resolvePath("PICS/new.bmp"), "Pics/new.bmp");  // a new file keeps the name given
    EXPECT_EQ(listFiles("pics\\*.bmp"), (std::vector<std::string>{"Logo.BMP"}));
    EXPECT_TRUE(listFiles("*.jpg").empty());
    EXPECT_EQ(CurDrive(), "");
    EXPECT_EQ("/" + CurDir(), defaultFolder());
    auto when = fileDateTime("TFORMATS.dbf");
    ASSERT_TRUE(when);
    EXPECT_EQ(when->date, Today());
}

TEST_F(Folder, CopyRenameErase)
{
    spit("a.dbf", "new contents");
    spit("b.dbf", "old");
    EXPECT_TRUE(copyFile("A.DBF", "B.DBF"));
    EXPECT_EQ(slurp("b.dbf"), "new contents");
    EXPECT_FALSE(copyFile("missing.dbf", "b.dbf"));
    EXPECT_EQ(slurp("b.dbf"), "new contents");  // a failed copy leaves the target
    ::mkdir("locked", 0755);
    EXPECT_FALSE(copyFile("a.dbf", "nofolder/x.dbf"));
    EXPECT_FALSE(renameFile("a.dbf", "B.dbf"));  // target exists
    EXPECT_TRUE(renameFile("A.dbf", "c.dbf"));
    EXPECT_TRUE(fileExists("c.dbf"));
    EXPECT_TRUE(eraseFile("C.DBF"));
    EXPECT_FALSE(eraseFile("c.dbf"));
    EXPECT_EQ(listFiles("*"), (std::vector<std::string>{"b.dbf"}));  // no temporary copies left
}

// A copy carries its source's last-change time, to the nanosecond, and only ever under the
// target's name together with the new contents: a run killed before any one of the copy's
// file calls leaves the old target as it was, or the new contents with the source's time.
TEST_F(Folder, CopyKeepsTheSourcesDateEvenWhenKilledHalfWay)
{
    const struct timespec when = {1'700'000'000, 123'456'789};
    auto mtimeOf = [](const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return std::make_pair(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    };
    faulttest::FaultRoot root;
    std::pair<long, long> oldTarget;
    const long points = faulttest::everyPoint(
        faulttest::Fault::Stop,
        [&] {
            spit("source.dbf", "new contents");
            spit("target.dbf", "old");
            const struct timespec times[2] = {when, when};
            ASSERT_EQ(::utimensat(AT_FDCWD, "source.dbf", times, 0), 0);
            oldTarget = mtimeOf("target.dbf");
        },
        [] { return copyFile("SOURCE.DBF", "target.dbf"); },
        [&](const faulttest::Outcome& o) {
            const auto now = mtimeOf("target.dbf");
            if (slurp("target.dbf") == "old") {
                EXPECT_NE(o.point, 0) << "the undisturbed copy left the old target";
                EXPECT_EQ(now, oldTarget) << "killed at call " << o.point;
            } else {
                EXPECT_EQ(slurp("target.dbf"), "new contents") << "killed at call " << o.point;
                EXPECT_EQ(now, std::make_pair(long(when.tv_sec), long(when.tv_nsec))) << "killed at call " << o.point;
            }
            EXPECT_EQ(mtimeOf("source.dbf"), std::make_pair(long(when.tv_sec), long(when.tv_nsec)));
        },
        root.path());
    EXPECT_GT(points, 2);
}

TEST_F(Folder, ErrorsGoToTheHookAndTheLog)
{
    std::vector<ErrorInfo> seen;
    ErrorHook old = setErrorHook([&](const ErrorInfo& e) { seen.push_back(e); });
    reportError({"Table error", "first", "open", "x.dbf", 0});
    EXPECT_FALSE(fileExists("APPERROR.LOG"));
    bool was = setErrorLogging(true);
    reportError({"Table error", "second", "open", "x.dbf", 2});
    setErrorLogging(was);
    setErrorHook(old);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].text, "second");
    std::string log = slurp(resolvePath("APPERROR.LOG"));
    EXPECT_NE(log.find("Table error: second"), std::string::npos);
    EXPECT_EQ(log.find("first"), std::string::npos);
}

}  // namespace

// A full disk refuses new space only: a file is still overwritten within its size, renamed
// and removed. The seam counts every file-changing call from when it is armed.
TEST_F(Folder, DiskFullSeamRefusesOnlyNewSpace)
{
    spit("a.dbf", "0123456789");
    int fd = fileops::openFile("a.dbf", O_RDWR);
    ASSERT_GE(fd, 0);
    faults::diskFullFrom(1);
    EXPECT_TRUE(fileops::writeAt(fd, "ab", 0));
    EXPECT_FALSE(fileops::writeAt(fd, "past the end", 5));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(fileops::createNew("b.dbf"), -1);
    EXPECT_TRUE(fileops::renameOver("a.dbf", "c.dbf"));
    EXPECT_EQ(faults::calls(), 4);
    faults::clear();
    ::close(fd);
    EXPECT_EQ(slurp("c.dbf"), "ab23456789");
    EXPECT_TRUE(fileops::removeFile("c.dbf"));
}

// A group of renames left half done (here: the second rename failed) is completed by the
// next look at the folder, so the files are all new; a whole group leaves no journal.
TEST_F(Folder, HalfDoneReplacementIsCompletedLater)
{
    spit("t.dbf", "old table");
    spit("t.dbt", "old memo");
    spit("t.dbf.new-1-1", "new table");
    spit("t.dbt.new-1-2", "new memo");
    faults::failAt(5, EIO);  // the journal: create, write, rename; then the two renames
    ReplaceResult r = replaceTogether({{"t.dbt.new-1-2", "t.dbt"}, {"t.dbf.new-1-1", "t.dbf"}});
    faults::clear();
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.unchanged);
    EXPECT_EQ(slurp("t.dbt"), "new memo");
    EXPECT_EQ(slurp("t.dbf"), "old table");
    finishReplacements(defaultFolder());
    EXPECT_EQ(slurp("t.dbt"), "new memo");
    EXPECT_EQ(slurp("t.dbf"), "new table");
    EXPECT_EQ(listFiles("*"), (std::vector<std::string>{"t.dbf", "t.dbt"}));
    EXPECT_FALSE(fileExists(".admitron-replace"));

    // The first rename failing: nothing moved, no journal, the new files stay for the caller.
    spit("t.dbf.new-1-3", "newer table");
    spit("t.dbt.new-1-4", "newer memo");
    faults::failAt(4, EIO);
    r = replaceTogether({{"t.dbt.new-1-4", "t.dbt"}, {"t.dbf.new-1-3", "t.dbf"}});
    faults::clear();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.unchanged);
    finishReplacements(defaultFolder());
    EXPECT_EQ(slurp("t.dbf"), "new table");
    EXPECT_EQ(slurp("t.dbt"), "new memo");
}

// A target another holder has open (a lock on it) refuses the whole group before anything moves.
TEST_F(Folder, ReplacementRefusesATargetInUse)
{
    spit("t.dbf", "old table");
    spit("t.dbt", "old memo");
    spit("t.dbf.new-1-1", "new table");
    spit("t.dbt.new-1-2", "new memo");
    int holder = ::open("t.dbf", O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_SH), 0);
    EXPECT_TRUE(heldElsewhere("T.DBF"));
    ReplaceResult r = replaceTogether({{"t.dbt.new-1-2", "t.dbt"}, {"t.dbf.new-1-1", "t.dbf"}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.busy, "t.dbf");
    EXPECT_EQ(slurp("t.dbt"), "old memo");
    ::close(holder);
    EXPECT_FALSE(heldElsewhere("t.dbf"));
    EXPECT_TRUE(replaceTogether({{"t.dbt.new-1-2", "t.dbt"}, {"t.dbf.new-1-1", "t.dbf"}}).ok);
    EXPECT_EQ(slurp("t.dbf"), "new table");
}

// The files a set holds refuse every other holder, as a table open for exclusive use does
// (another set in this process too); a second hold in the set is the same hold. The replacement
// given the set puts new files in place of a held one, which stays held until the set lets go;
// one not given the set is refused as for any file in use. Nothing is held of a missing file, and
// a file another holder has is not held.
TEST_F(Folder, HeldFilesRefuseOtherHoldersButNotTheirOwnReplacement)
{
    spit("t.dbf", "old table");
    spit("t.dbt", "old memo");
    const int other = ::open("t.dbf", O_RDONLY);
    {
        HeldFiles held;
        ASSERT_EQ(held.hold("T.DBF"), HeldFiles::Hold::Held);
        EXPECT_NE(::flock(other, LOCK_SH | LOCK_NB), 0);
        EXPECT_TRUE(heldElsewhere("t.dbf"));
        EXPECT_EQ(held.hold("t.dbf"), HeldFiles::Hold::Held);
        HeldFiles another;
        EXPECT_EQ(another.hold("t.dbf"), HeldFiles::Hold::Busy);
        spit("t.dbf.new-1-1", "new table");
        spit("t.dbt.new-1-2", "new memo");
        const std::vector<FileMove> moves = {{"t.dbt.new-1-2", "t.dbt"}, {"t.dbf.new-1-1", "t.dbf"}};
        EXPECT_EQ(replaceTogether(moves).busy, "t.dbf");
        EXPECT_EQ(slurp("t.dbt"), "old memo");
        EXPECT_TRUE(replaceTogether(moves, held).ok);
        EXPECT_EQ(slurp("t.dbf"), "new table");
        EXPECT_EQ(slurp("t.dbt"), "new memo");
        EXPECT_NE(::flock(other, LOCK_SH | LOCK_NB), 0);  // the file replaced stays held until the end
    }
    EXPECT_EQ(::flock(other, LOCK_SH | LOCK_NB), 0);
    EXPECT_EQ(HeldFiles().hold("t.dbf.held-elsewhere"), HeldFiles::Hold::Missing);
    const int holder = ::open("t.dbf", O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_SH), 0);
    EXPECT_EQ(HeldFiles().hold("t.dbf"), HeldFiles::Hold::Busy);
    ::close(holder);
    ::close(other);
}

// Scratch files of runs that ended are removed; those of a running process, the program's
// fixed scratch names that someone holds, and the user's own files stay, whatever their names
// look like: names with other digits, leading zeros, a process id no process can have, another
// machine's or container's mark, an earlier version's form, a link, and a file that a journal
// still has to put in place.
TEST_F(Folder, StaleScratchFilesAreRemoved)
{
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = std::to_string(gone);
    const std::string deadName = fileops::scratchNameFor("x.dbf", gone, 1);
    const std::string own = fileops::scratchNameKeepingExtension("tlayouts.dbf");
    EXPECT_EQ(own.substr(own.size() - 4), ".dbf");
    ASSERT_TRUE(fileops::ownScratchName(own));
    EXPECT_EQ(fileops::ownScratchName(own)->stem, "tlayouts");
    // A table of its own beside another keeps the extension, so its memo file pairs with it.
    const std::string deadTable = fileops::scratchNameFor("x", gone, 5) + ".dbf";
    const std::string deadMemo = fileops::scratchNameFor("x", gone, 5) + ".dbt";
    const std::string liveName = fileops::scratchNameFor("y.dbf", ::getppid(), 2);
    const std::string mark = deadName.substr(deadName.find(".admitron-"), 26);  // ".admitron-" and the writer
    std::string otherMark = mark;
    otherMark.back() = otherMark.back() == '0' ? '1' : '0';
    const std::vector<std::string> lookAlikes = {
        "notes.new-2025-11", "minutes.new-1999-12", "budget.xls.new-2025-1", "x.dbf.new-" + dead + "-1",
        "x.dbf" + mark + "-0" + dead + "-1", "x.dbf" + mark + "-" + dead + "-01", "x.dbf" + mark + "-99999999-1",
        "x.dbf" + mark + "--1", "x.dbf" + otherMark + "-" + dead + "-1", "x.dbf" + mark + "-" + dead + "-1-1",
        "notes.new-abc", "tlayouts.dbf", fileops::scratchNameFor("x", gone, 6) + ".dbfx",
        fileops::scratchNameFor("x", gone, 7) + ".d-t", fileops::scratchNameFor("x", gone, 8) + "."};
    for (const std::string& n : lookAlikes) spit(n, "x");
    for (const std::string& n : {deadName, deadTable, deadMemo, liveName, std::string("NUSTRU.DBF"), std::string("temp.dbf")})
        spit(n, "x");
    const std::string linkName = fileops::scratchNameFor("z.dbf", gone, 3);
    ASSERT_EQ(::symlink("tlayouts.dbf", linkName.c_str()), 0);
    // A replacement that cannot be completed (its target is a folder) still needs its new file.
    const std::string pending = fileops::scratchNameFor("t.dbf", gone, 4);
    spit(pending, "new table");
    ASSERT_EQ(::mkdir("t.dbf", 0755), 0);
    spit("t.dbf/in-the-way", "x");
    spit(".admitron-replace", "ADMITRON REPLACE 1\n" + pending + "\tt.dbf\nEND\n");
    int holder = ::open("temp.dbf", O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    auto removed = removeStaleScratch(defaultFolder(), {"nustru.dbf", "temp.dbf", "lname.ntx"});
    ::close(holder);
    std::sort(removed.begin(), removed.end());
    std::vector<std::string> expected = {"NUSTRU.DBF", deadName, deadTable, deadMemo};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
    std::vector<std::string> left = lookAlikes;
    for (const std::string& n : {std::string("temp.dbf"), liveName, linkName, pending, std::string(".admitron-replace")})
        left.push_back(n);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(listFiles("*"), left);
    EXPECT_EQ(slurp(pending), "new table");
}
