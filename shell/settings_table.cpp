#include "shell/settings_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string_view>

#include "platform/data/workarea.h"
#include "platform/runtime/file_ops.h"
#include "platform/runtime/files.h"

bool LPMFEDGE = true;
bool LRITEDGE = true;
bool LPJSPOOL = false;
bool LPFROT = false;
bool LPSETSIZ = false;

const char* const kDamagedSettings = "sysset.bad";

namespace {

using namespace platform;

constexpr const char* kSettings = "sysset.dbf";
constexpr const char* kShipped = "syssetnu.dbf";
constexpr const char* kScratch = "oldsys.dbf";

const std::array<const char*, 5> kOptionNames{"LPMFEDGE", "LRITEDGE", "LPJSPOOL", "LPFROT", "LPSETSIZ"};

std::array<bool*, 5> options() { return {&LPMFEDGE, &LRITEDGE, &LPJSPOOL, &LPFROT, &LPSETSIZ}; }

// The options as this program last read them from the settings table or wrote them there: a
// save writes only those this program has changed since, so that another copy of the program
// saving in between keeps what it saved. Nothing when this program has not read the table.
std::optional<std::array<bool, 5>>& knownInTable() {
  static std::optional<std::array<bool, 5>> known;
  return known;
}

std::array<bool, 5> current() {
  std::array<bool, 5> values{};
  for (size_t i = 0; i < values.size(); ++i) values[i] = *options()[i];
  return values;
}

bool openSettings(bool readOnly = false) {
  return DbUseArea(true, "DBFNTX", kSettings, "sysset", /*shared=*/false, readOnly);
}

bool hasField(const DbStruct& s, std::string_view name) {
  for (const auto& f : s)
    if (f.name == name) return true;
  return false;
}

// The default folder lets the settings table be rewritten: the folder takes new files and the
// table opens for writing.
bool folderWritable() {
  if (::access(".", W_OK) != 0) return false;
  if (!fileExists(kSettings)) return true;
  const int fd = fileops::openFile(resolvePath(kSettings), O_RDWR);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  return errno != EACCES && errno != EROFS && errno != EPERM;
}

// Opens a table quietly: TRUE when it opens and holds a record.
bool holdsRecord(const char* file) {
  ErrorHook previous = setErrorHook([](const ErrorInfo&) {});
  bool ok = false;
  {
    DBSERVER t(FILESPEC(file), false, true);
    ok = t.isOpen() && t.RECCOUNT() > 0;
  }
  setErrorHook(previous);
  return ok;
}

// A kept copy left by a start that was killed during the upgrade: the settings table itself is
// whole (the new one is renamed into place only once complete), so the copy is needed only when
// the table is missing or unusable.
void recoverKeptCopy() {
  if (!fileExists(kScratch)) return;
  if (!holdsRecord(kSettings) && holdsRecord(kScratch)) {
    fileops::renameOver(resolvePath(kScratch), resolvePath(kSettings));
    fileops::syncFolderOf(resolvePath(kSettings));
  } else {
    eraseFile(kScratch);
  }
}

// Writes a table with `structure` holding the rows of `from` (fields matched by name), or a
// single record of the printer options when `from` is empty, beside the settings table under
// a scratch name; "" when it could not be built.
std::string buildBeside(const DbStruct& structure, const char* from) {
  const std::string scratch = fileops::scratchNameBeside(resolvePath(kSettings));
  bool ok = DBCREATE(scratch, structure, "DBFNTX");
  if (ok) {
    DBSERVER table(FILESPEC(scratch), false, false);
    ok = table.isOpen();
    if (ok && from) {
      ok = table.APPENDFROM(from);
    } else if (ok) {
      const std::array<bool, 5> values{LPMFEDGE, LRITEDGE, LPJSPOOL, LPFROT, LPSETSIZ};
      ok = table.APPEND();
      for (size_t i = 0; ok && i < values.size(); ++i) ok = !isNil(table.FIELDPUT(kOptionNames[i], values[i]));
    }
    ok = ok && table.COMMIT() && table.CLOSE();
  }
  if (!ok) {
    ::unlink(scratch.c_str());
    return {};
  }
  return scratch;
}

// Adds the missing logical fields: the old table is kept as "oldsys.dbf", the new one (with the
// old record appended back) is built beside it and renamed over "sysset.dbf" in one step, then
// the kept copy goes. FALSE when the table was left as it was.
bool addFields(const DbStruct& structure) {
  DbCloseAll();
  // Without a kept copy the old record could not come back: leave the table alone.
  if (!copyFile(kSettings, kScratch)) return false;
  const std::string built = buildBeside(structure, kScratch);
  if (built.empty() || !fileops::renameOver(built, resolvePath(kSettings))) {
    if (!built.empty()) ::unlink(built.c_str());
    eraseFile(kScratch);
    return false;
  }
  fileops::syncFolderOf(resolvePath(kSettings));
  eraseFile(kScratch);
  return true;
}

bool readOption(DBSERVER* table, const char* name, bool fallback) {
  if (!table || table->FieldPos(name) == 0) return fallback;
  if (table->Eof()) return false;
  return asLogical(table->FIELDGET(name));
}

}  // namespace

bool PREPARESETTINGS() {
  const bool writable = folderWritable();
  if (writable) {
    if (fileExists(kSettings) && fileExists(kShipped)) eraseFile(kShipped);
    if (!fileExists(kSettings) && fileExists(kShipped)) renameFile(kShipped, kSettings);
    recoverKeptCopy();
  }

  LPMFEDGE = true;
  LRITEDGE = true;
  LPJSPOOL = false;
  LPFROT = false;
  LPSETSIZ = false;
  // Where the table cannot be written, it is still read.
  if (!openSettings(/*readOnly=*/!writable)) return true;

  DbGoTop();
  DbStruct structure = DBSTRUCT();
  bool missing = false;
  for (const char* name : {"LPJSPOOL", "LPFROT", "LPSETSIZ"}) {
    if (hasField(structure, name)) continue;
    structure.push_back(DbFieldInfo{name, 'L', 1, 0});
    missing = true;
  }
  bool upgraded = false;
  if (missing && writable) {
    upgraded = addFields(structure);
    if (!openSettings(!writable)) return upgraded;
  }

  DBSERVER* table = Used() ? DbCurrent() : nullptr;
  if (table) upgraded ? table->GOBOTTOM() : table->GOTOP();
  LPMFEDGE = readOption(table, "LPMFEDGE", true);
  LRITEDGE = readOption(table, "LRITEDGE", true);
  LPJSPOOL = readOption(table, "LPJSPOOL", false);
  LPFROT = readOption(table, "LPFROT", false);
  LPSETSIZ = readOption(table, "LPSETSIZ", false);
  if (table) knownInTable() = current();
  DbCloseAll();
  return upgraded || !missing || !writable;
}

namespace {

// A settings table that opens (held for this program's exclusive use until it is closed): the
// options this program changed written into its first record, the others taken from it as it
// now is, so that the options and the table agree afterwards.
bool writeOptions() {
  DBSERVER* table = DbCurrent();
  table->GOTOP();
  // A table without a record gets one, so that what the user set is kept.
  const bool added = table->Eof() && table->APPEND();
  const std::optional<std::array<bool, 5>>& known = knownInTable();
  const std::array<bool, 5> values = current();
  std::array<bool, 5> saved = values;
  for (size_t i = 0; i < values.size(); ++i) {
    if (table->FieldPos(kOptionNames[i]) == 0) continue;
    if (added || !known || (*known)[i] != values[i])
      table->FIELDPUT(kOptionNames[i], values[i]);
    else
      saved[i] = asLogical(table->FIELDGET(kOptionNames[i]));
  }
  const bool ok = table->COMMIT();
  DbCloseAll();
  if (ok) {
    for (size_t i = 0; i < saved.size(); ++i) *options()[i] = saved[i];
    knownInTable() = saved;
  }
  return ok;
}

}  // namespace

SettingsSaved SAVEPRINTEROPTIONS() {
  // Open quietly first: a damaged table is mended below rather than only reported.
  std::vector<ErrorInfo> errors;
  ErrorHook previous = setErrorHook([&](const ErrorInfo& e) { errors.push_back(e); });
  const bool opened = openSettings();
  setErrorHook(previous);
  if (opened) return writeOptions() ? SettingsSaved::Saved : SettingsSaved::Failed;

  // Damaged (it exists, and the open failed on what it holds rather than on the system): keep
  // it under another name, and put a new table with the user's choices in its place.
  const bool damaged =
      fileExists(kSettings) && !errors.empty() && errors.front().operation == "open" && errors.front().osCode == 0;
  if (damaged && folderWritable()) {
    const DbStruct fields{{"LPMFEDGE", 'L', 1, 0},
                          {"LRITEDGE", 'L', 1, 0},
                          {"LPJSPOOL", 'L', 1, 0},
                          {"LPFROT", 'L', 1, 0},
                          {"LPSETSIZ", 'L', 1, 0}};
    const std::string built = buildBeside(fields, nullptr);
    if (!built.empty() && copyFile(kSettings, kDamagedSettings) &&
        fileops::renameOver(built, resolvePath(kSettings))) {
      fileops::syncFolderOf(resolvePath(kSettings));
      knownInTable() = current();
      return SettingsSaved::Repaired;
    }
    if (!built.empty()) ::unlink(built.c_str());
  }
  for (const ErrorInfo& e : errors) reportError(e);
  return SettingsSaved::Failed;
}
