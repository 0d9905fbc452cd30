#include "tables/formats_seating/seat_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/data/filespec.h"
#include "platform/data/workarea.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_ops.h"
#include "platform/runtime/file_replace.h"
#include "platform/runtime/files.h"
#include "tables/formats_seating/row_seat_sequences.h"
#include "tables/formats_seating/seating.h"

namespace {

constexpr const char* kSeatListFile = "SEATLIST.DBF";

// The table is scratch data rebuilt by every theater run, so a folder without one gets an
// empty table of the right structure rather than a failed run. FALSE when it could not be
// created (the engine has reported why).
bool createSeatListWhenMissing() {
  if (platform::FILESPEC(kSeatListFile).FIND()) return true;
  return platform::DBCREATE(kSeatListFile, platform::DbStruct{{"SECTION", 'C', 25, 0}, {"ROW", 'C', 3, 0}, {"SEAT", 'C', 4, 0}});
}

// Every label must fit as it is written ("ZZZ", "9999"), so each field must be character data
// of its full width: a narrower or numeric field would print wrong seats or refuse every one.
bool hasSeatListFields(SEATLIST& server) {
  const auto structure = server.DBSTRUCT();
  for (const auto& row : server.FIELDDESC()) {
    const std::string& name = row.name;
    const int pos = server.FieldPos(name);
    std::string problem;
    if (pos == 0) {
      problem = "The seat list table has no field " + name + ".";
    } else {
      const auto& field = structure[static_cast<size_t>(pos - 1)];
      const int width = row.fieldSpec->length();
      if (field.type != row.fieldSpec->valType().front() || field.length != width)
        problem = "The field " + name + " of the seat list table must be character data " + std::to_string(width) +
                  " wide.";
    }
    if (!problem.empty()) {
      platform::reportError({"Table error", problem, "open", server.fileName(), 0});
      return false;
    }
  }
  return true;
}

// The last rebuild of this program: the print dialog rebuilds the seat list and the print command
// rebuilds it again from the same blocks right after; while the file is still the one written
// the first time, writing millions of seats again would only make the user wait.
struct LastRebuild {
  std::vector<SeatBlock> blocks;
  platform::FileIdentity file;  // SEATLIST.DBF (its path too) as that rebuild left it
  long count = 0;
};
std::optional<LastRebuild>& lastRebuild() {
  static std::optional<LastRebuild> last;
  return last;
}

// While it stands, the engine's reports about the new table are kept instead of shown: they name
// a file the user never sees, and one failure can raise several. The first is kept.
class ReportsKept {
 public:
  ReportsKept() : previous_(platform::setErrorHook([this](const platform::ErrorInfo& e) {
                    if (!first_) first_ = e;
                  })) {}
  ~ReportsKept() { platform::setErrorHook(previous_); }
  ReportsKept(const ReportsKept&) = delete;
  ReportsKept& operator=(const ReportsKept&) = delete;

  // Runs `step` with the program's own handler in place (it may show whatever else goes wrong).
  bool outside(const SeatListGoOn& step) {
    platform::ErrorHook mine = platform::setErrorHook(previous_);
    const bool result = step();
    platform::setErrorHook(std::move(mine));
    return result;
  }
  // Why the rebuild failed, in the user's words.
  std::string why() const {
    if (!first_) return "it could not be written";
    if (first_->osCode != 0) return std::strerror(first_->osCode);
    return first_->text;
  }

 private:
  std::optional<platform::ErrorInfo> first_;
  platform::ErrorHook previous_;
};

// Opens SEATLIST.DBF for a rebuild. A theater run holds its seat list to its last sheet, so the
// table in use elsewhere is another copy of the program printing reserved seats: the refusal
// says so, and when Print works. Every other failure is reported as the engine words it.
std::unique_ptr<SEATLIST> openSeatList() {
  std::vector<platform::ErrorInfo> reports;
  platform::ErrorHook previous =
      platform::setErrorHook([&reports](const platform::ErrorInfo& e) { reports.push_back(e); });
  auto server = std::make_unique<SEATLIST>();
  platform::setErrorHook(previous);
  for (platform::ErrorInfo& e : reports) {
    if (e.operation == "open" && e.osCode == EWOULDBLOCK)
      e.text += " Another copy of the program is printing reserved seats; Print works once its run ends.";
    platform::reportError(e);
  }
  return server;
}

enum class Filled { Done, Stopped, Failed };

constexpr long kSeatsBetweenQuestions = 1024;

// Appends the seats of the blocks to `table`, committing after each block.
Filled fillSeats(platform::DBSERVER& table, const std::vector<SeatBlock>& blocks, const SeatListGoOn& goOn,
                 ReportsKept& reports) {
  // Fields by position: a name looked up for every one of millions of seats is most of the work.
  const int section = table.FieldPos("SECTION"), row = table.FieldPos("ROW"), seat = table.FieldPos("SEAT");
  long sinceAsked = 0;
  for (const SeatBlock& block : blocks) {
    const auto rows = GETROWS(block.firstRow, block.lastRow, block.useRowI);
    const auto seats = GETSEATS(block.firstSeat, block.lastSeat, block.oddEvenAll);
    const platform::Value sectionValue{block.section};
    for (const auto& rowLabel : rows) {
      const platform::Value rowValue{rowLabel};
      for (const auto& seatNumber : seats) {
        if (!table.APPEND() || platform::isNil(table.FIELDPUT(section, sectionValue)) ||
            platform::isNil(table.FIELDPUT(row, rowValue)) ||
            platform::isNil(table.FIELDPUT(seat, platform::Value{seatNumber})))
          return Filled::Failed;
        if (goOn && ++sinceAsked == kSeatsBetweenQuestions) {
          sinceAsked = 0;
          if (!reports.outside(goOn)) return Filled::Stopped;
        }
      }
    }
    if (!table.COMMIT()) return Filled::Failed;
  }
  return Filled::Done;
}

// Gives `made` the permission bits of `kept`, when there is such a file, so that a table shared
// with a group stays so when it is replaced. False (errno set) when they cannot be set.
bool takeModeOf(const std::string& kept, const std::string& made) {
  struct stat st;
  if (::stat(kept.c_str(), &st) != 0) return true;
  const int fd = ::open(made.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool set = platform::fileops::setMode(fd, st.st_mode & 0777);
  const int error = errno;
  ::close(fd);
  errno = error;
  return set;
}

// Writes the seats into a new table of the seat list's structure beside it and puts that in
// the seat list's place (with a memo file of its own when the structure has memo fields). The
// seat list's server holds the file meanwhile, and the new table is held (open for this
// program's exclusive use) before it takes the name, so nobody opens it in between. The new
// table's server and the seat count; none when `goOn` stopped the rebuild or it failed
// (reported), and the seat list is then as it was.
struct Written {
  std::unique_ptr<SEATLIST> held;
  long count = 0;
};
std::optional<Written> writeInPlaceOf(SEATLIST& server, const std::vector<SeatBlock>& blocks,
                                      const SeatListGoOn& goOn) {
  const std::string target = server.fileName();
  const platform::DbStruct structure = server.DBSTRUCT();
  const bool memo =
      std::any_of(structure.begin(), structure.end(), [](const platform::DbFieldInfo& f) { return f.type == 'M'; });
  const std::string scratch = platform::fileops::scratchNameBeside(target);
  std::vector<platform::FileMove> moves;
  if (memo) moves.push_back({platform::memoFileOf(scratch), platform::memoFileOf(target)});
  moves.push_back({scratch, target});
  const auto removeScratch = [&moves] {
    for (const auto& m : moves) ::unlink(m.from.c_str());
  };

  Filled filled = Filled::Failed;
  long count = 0;
  bool replaced = false, halfReplaced = false;
  std::unique_ptr<SEATLIST> held;
  std::string why;
  {
    ReportsKept reports;
    bool made = platform::DBCREATE(scratch, structure);
    for (const auto& m : moves) {
      if (made && !takeModeOf(m.to, m.from)) {
        made = false;
        why = std::strerror(errno);
      }
    }
    if (made) {
      platform::DBSERVER table(platform::FILESPEC(scratch), false, false);
      if (table.isOpen()) {
        filled = fillSeats(table, blocks, goOn, reports);
        count = table.RECCOUNT();
      }
      if (!table.CLOSE() && filled == Filled::Done) filled = Filled::Failed;
    }
    if (filled == Filled::Done) {
      // Held for reading from here on: the run's jobs read their seats from it.
      held = std::make_unique<SEATLIST>(platform::Value{scratch}, platform::Value{false}, platform::Value{true});
      if (!held->isOpen()) {
        held.reset();
        filled = Filled::Failed;
      }
    }
    if (filled == Filled::Done) {
      // The seat list's server holds the file: nobody else can have it while it is replaced.
      const platform::ReplaceResult r = platform::replaceTogether(moves, /*lockTargets=*/false);
      replaced = r.ok;
      if (!r.ok && !r.unchanged) {
        platform::finishReplacements(platform::FILESPEC(target).DRIVE() + platform::FILESPEC(target).PATH());
        replaced = !platform::fileExists(scratch);
        halfReplaced = !replaced;
      }
      if (!replaced && r.osCode != 0) why = r.refused ? r.refused.text : std::strerror(r.osCode);
    }
    if (why.empty()) why = reports.why();
  }
  if (replaced) return Written{std::move(held), count};
  held.reset();
  const platform::FILESPEC file(target);
  const std::string name = file.FILENAME() + file.EXTENSION();
  if (halfReplaced) {
    // The journal of the replacement finishes it when the table is next opened.
    platform::reportError({"Table error",
                           "The seat list " + name + " could not be replaced completely (" + why +
                               "); that is completed when it is next opened.",
                           "rebuild", target, 0});
    return std::nullopt;
  }
  removeScratch();
  if (filled != Filled::Stopped) {
    platform::reportError({"Table error",
                           "The seat list " + name + " could not be rebuilt: " + why +
                               ". It still holds the seats of the previous run.",
                           "rebuild", target, 0});
  }
  return std::nullopt;
}

}  // namespace

long blockSeatCount(const SeatBlock& block) {
  return static_cast<long>(GETROWS(block.firstRow, block.lastRow, block.useRowI).size() *
                           GETSEATS(block.firstSeat, block.lastSeat, block.oddEvenAll).size());
}

long SEATLIST_REBUILD(const std::vector<SeatBlock>& blocks, const SeatListGoOn& goOn) {
  RunSeatList list;
  return list.rebuild(blocks, goOn);
}

RunSeatList::RunSeatList() = default;

RunSeatList::~RunSeatList() { release(); }

void RunSeatList::release() {
  if (server_) server_->CLOSE();
  server_.reset();
  blocks_.clear();
  count_ = 0;
}

long RunSeatList::rebuild(const std::vector<SeatBlock>& blocks, const SeatListGoOn& goOn) {
  if (server_ && blocks == blocks_) return count_;
  release();
  if (blocks.empty()) return 0;

  if (!createSeatListWhenMissing()) return 0;
  auto server = openSeatList();
  if (server->hasError() || !server->isOpen() || !hasSeatListFields(*server)) return 0;

  const std::string target = server->fileName();
  std::optional<LastRebuild>& last = lastRebuild();
  if (last && last->blocks == blocks && platform::fileIdentityOf(target) == last->file) {
    // Still the file that rebuild wrote, and held from here on (when it has seats).
    if (last->count == 0) return 0;
    server_ = std::move(server);
    blocks_ = blocks;
    count_ = last->count;
    return count_;
  }
  last.reset();
  std::optional<Written> written = writeInPlaceOf(*server, blocks, goOn);
  server->CLOSE();
  if (!written) return 0;
  if (const auto file = platform::fileIdentityOf(target)) last = LastRebuild{blocks, *file, written->count};
  // A list without seats gives a run nothing to print: it is not held.
  if (written->count == 0) return 0;
  server_ = std::move(written->held);
  blocks_ = blocks;
  count_ = written->count;
  return count_;
}

std::optional<RunSeatList::Seat> RunSeatList::seat(long record) {
  why_.clear();
  if (!server_) {
    why_ = "The seat list is not held for this run.";
    return std::nullopt;
  }
  // The engine's reports name the table by the name it had when it was written; the reason is
  // kept and told as the seat list's.
  std::string failure;
  platform::ErrorHook previous = platform::setErrorHook([&failure](const platform::ErrorInfo& e) {
    if (failure.empty()) failure = e.osCode != 0 ? std::string(std::strerror(e.osCode)) : e.text;
  });
  server_->clearStatus();
  std::optional<Seat> found;
  if (record >= 1 && record <= count_ && server_->GOTO(record) && !server_->Eof() && server_->RECNO() == record) {
    Seat s{server_->SECTION(), server_->ROW(), server_->SEAT()};
    if (!server_->hasError() && failure.empty()) found = std::move(s);
  }
  platform::setErrorHook(previous);
  if (found) return found;
  if (failure.empty() && server_->hasError()) failure = server_->STATUS();
  if (failure.empty() && record > count_) failure = "the list holds " + std::to_string(count_) + " seats";
  why_ = "Seat " + std::to_string(record) + " of the seat list SEATLIST.DBF could not be read" +
         (failure.empty() ? std::string() : ": " + failure);
  if (why_.back() != '.') why_ += '.';
  return std::nullopt;
}
