#include "shell/settings.h"

#include <array>
#include <string_view>

#include "platform/data/workarea.h"
#include "platform/runtime/files.h"

bool LPMFEDGE = true;
bool LRITEDGE = true;
bool LPJSPOOL = false;
bool LPFROT = false;
bool LPSETSIZ = false;

namespace {

using namespace platform;

constexpr const char* kSettings = "sysset.dbf";
constexpr const char* kShipped = "syssetnu.dbf";
constexpr const char* kScratch = "oldsys.dbf";

bool openSettings() { return DbUseArea(true, "DBFNTX", kSettings, "sysset", /*shared=*/false); }

bool hasField(const DbStruct& s, std::string_view name) {
  for (const auto& f : s)
    if (f.name == name) return true;
  return false;
}

// Puts the kept copy back as the settings table after a failed recreation.
bool restoreFromScratch() {
  DbCloseAll();
  if (!copyFile(kScratch, kSettings)) return false;
  eraseFile(kScratch);
  return openSettings();
}

// Adds a missing logical field by recreating the table from the structure and appending the
// old records back. FALSE when the table was left as it was (or restored) without the field.
bool addField(DbStruct& structure, const char* name) {
  structure.push_back(DbFieldInfo{name, 'L', 1, 0});
  DbCloseArea();
  // Without a kept copy the old record could not come back: leave the table alone.
  if (!copyFile(kSettings, kScratch)) {
    structure.pop_back();
    openSettings();
    return false;
  }
  if (!DBCREATE(kSettings, structure, "DBFNTX") || !openSettings() || !DbApp(kScratch)) {
    structure.pop_back();
    restoreFromScratch();
    return false;
  }
  eraseFile(kScratch);
  return true;
}

bool readOption(DBSERVER* table, const char* name, bool fallback) {
  if (!table || table->FieldPos(name) == 0) return fallback;
  if (table->Eof()) return false;
  return asLogical(table->FIELDGET(name));
}

}  // namespace

void PREPARESETTINGS() {
  if (fileExists(kSettings) && fileExists(kShipped)) eraseFile(kShipped);
  if (!fileExists(kSettings) && fileExists(kShipped)) renameFile(kShipped, kSettings);

  LPMFEDGE = true;
  LRITEDGE = true;
  LPJSPOOL = false;
  LPFROT = false;
  LPSETSIZ = false;
  if (!openSettings()) return;

  DbGoTop();
  DbStruct structure = DBSTRUCT();
  bool upgraded = false;
  for (const char* name : {"LPJSPOOL", "LPFROT", "LPSETSIZ"}) {
    if (hasField(structure, name)) continue;
    if (!addField(structure, name)) break;
    upgraded = true;
  }

  DBSERVER* table = Used() ? DbCurrent() : nullptr;
  if (table && upgraded) table->GOBOTTOM();
  LPMFEDGE = readOption(table, "LPMFEDGE", true);
  LRITEDGE = readOption(table, "LRITEDGE", true);
  LPJSPOOL = readOption(table, "LPJSPOOL", false);
  LPFROT = readOption(table, "LPFROT", false);
  LPSETSIZ = readOption(table, "LPSETSIZ", false);
  DbCloseAll();
}

bool SAVEPRINTEROPTIONS() {
  if (!openSettings()) return false;
  DBSERVER* table = DbCurrent();
  table->GOTOP();
  // A table without a record gets one, so that what the user set is kept.
  if (table->Eof()) table->APPEND();
  const std::array<std::pair<const char*, bool>, 5> values{{
      {"LPMFEDGE", LPMFEDGE},
      {"LRITEDGE", LRITEDGE},
      {"LPJSPOOL", LPJSPOOL},
      {"LPFROT", LPFROT},
      {"LPSETSIZ", LPSETSIZ},
  }};
  for (const auto& [name, value] : values)
    if (table->FieldPos(name) != 0) table->FIELDPUT(name, value);
  DbCloseAll();
  return true;
}
