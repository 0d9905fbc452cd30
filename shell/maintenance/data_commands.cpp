#include "shell/maintenance/data_commands.h"

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/data/dbserver.h"
#include "platform/data/workarea.h"
#include "platform/runtime/file_replace.h"
#include "platform/runtime/held_files.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"
#include "shell/maintenance/file_group.h"
#include "shell/maintenance/unique_merge.h"

namespace maintenance {

namespace {

const char* const kWarning = "WARNING!!!";
const std::vector<std::string> kBackupSet = {"tformats.dbf", "tlayouts.dbf", "tlayouts.dbt", "seating.dbf"};

// Steps shared by every command: explanation, folder choice, busy pointer, trailing separator.
// Returns nothing when the command ends here; `result` then holds what it returns.
std::optional<std::string> chooseFolder(MaintenanceUi& ui, int mode, const std::string& caption, bool& result,
                                        bool reminder = false)
{
    if (ui.explain(mode) != 1) {
        result = false;
        return std::nullopt;
    }
    const auto chosen = ui.chooseFolder(caption);
    const std::string folder = chosen ? platform::Trim(*chosen) : std::string();
    if (folder.empty()) {
        result = true;
        return std::nullopt;
    }
    if (reminder &&
        !ui.confirmImport(kWarning, "Be certain you have current 'backup' of data prior to importing...Continue import?")) {
        result = false;
        return std::nullopt;
    }
    ui.busy(true);
    std::string withSeparator = platform::nativePath(folder);
    if (withSeparator.back() != '/') withSeparator += '/';
    return withSeparator;
}

// A box, with the normal pointer back first.
void tell(MaintenanceUi& ui, const std::string& title, const std::string& text)
{
    ui.busy(false);
    ui.warn(title, text);
}

std::string defaultFolderWithSeparator()
{
    std::string f = platform::defaultFolder();
    if (f.empty() || f.back() != '/') f += '/';
    return f;
}

// The engine's refusal of an open because another copy of the program is changing the files of
// the table's folder.
bool folderChanging(const platform::ErrorInfo& e)
{
    return e.operation == "open" && e.osCode == platform::kFolderChanging;
}

// TRUE when the table opens with its memo file and, with `memos`, that memo file fits it (a sound
// header, every memo inside the file up to its end marker), so that no text of it would read as
// empty, cut short or as another record's. The engine reports what is wrong, but for a folder
// another copy of the program is changing: `refused` then holds the engine's words.
bool tableFits(const std::string& table, bool memos, std::string& refused)
{
    refused.clear();
    platform::ErrorHook previous;
    previous = platform::setErrorHook([&](const platform::ErrorInfo& e) {
        if (folderChanging(e)) {
            refused = e.text;
        } else if (previous) {
            previous(e);
        } else {
            // Told the way it would have been told without this hook.
            platform::ErrorHook mine = platform::setErrorHook({});
            platform::reportError(e);
            platform::setErrorHook(std::move(mine));
        }
    });
    bool fits = false;
    {
        platform::DBSERVER t(platform::FILESPEC(table), true, true);
        fits = t.isOpen() && (!memos || t.checkMemoFile());
    }
    platform::setErrorHook(previous);
    return fits;
}

// A table opened for this program's exclusive use (read only), held until the server goes, so
// that nobody saves into it, restores or imports over it meanwhile; with `memos`, only when its
// memo file fits it (as tableFits()). Nothing when it cannot be held so: `why` then holds the
// engine's reason, `inUse` whether another program has the table open, and `refused` the
// engine's words when another copy of the program is changing the files of its folder; nothing is
// shown here.
std::unique_ptr<platform::DBSERVER> holdTable(const std::string& table, std::string& why, bool& inUse,
                                              std::string& refused, bool memos = false)
{
    why.clear();
    inUse = false;
    refused.clear();
    platform::ErrorHook previous = platform::setErrorHook([&](const platform::ErrorInfo& e) {
        if (!why.empty()) return;
        why = e.text;
        inUse = e.operation == "open" && e.osCode == EWOULDBLOCK;
        if (folderChanging(e)) refused = e.text;
    });
    auto held = std::make_unique<platform::DBSERVER>(platform::FILESPEC(table), false, true);
    if (!held->isOpen() || (memos && !held->checkMemoFile())) held.reset();
    platform::setErrorHook(previous);
    if (held) why.clear(), inUse = false;
    else if (why.empty()) why = "It cannot be opened.";
    return held;
}

// Words for a command that did nothing because another copy of the program is changing a folder
// it works on (`refused`: the runtime's words naming the folder).
std::string notNow(const std::string& what, const std::string& refused)
{
    return "Nothing was " + what + ". " + refused;
}

// The tables of the backup set, each with the files that go with it.
struct SetTable {
    std::string table;
    std::vector<std::string> files;
};
const std::vector<SetTable> kSetTables = {
    {"tformats.dbf", {"tformats.dbf"}},
    {"tlayouts.dbf", {"tlayouts.dbf", "tlayouts.dbt"}},
    {"seating.dbf", {"seating.dbf"}},
};

// A table file (not its memo file).
bool isTable(const std::string& file)
{
    return file.size() > 4 && platform::Upper(file.substr(file.size() - 4)) == ".DBF";
}

// The refusal for a file another program holds. The folder is named with the file: a command
// works on two folders, and the file in use may be the other folder's (a backup folder another
// copy of the program restores from) while the data folder's file of that name is free.
std::string inUse(const std::string& file, const std::string& what)
{
    const std::string path = platform::resolvePath(file);
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? platform::defaultFolder()
                               : slash == 0               ? std::string("/")
                                                          : path.substr(0, slash);
    return name + " in the folder " + folder + " is in use by another program, so " + what +
           ". Close it there, then try again.";
}

// Holds `file` in `held` for a command that does nothing unless it can (`what`: "restored",
// "exported", "imported"). TRUE when it was refused, which the user has been told: another program
// has it open, or another copy of the program is changing its folder. A missing file is no refusal.
bool refusedHold(MaintenanceUi& ui, platform::HeldFiles& held, const std::string& file, const std::string& what)
{
    switch (held.hold(file)) {
    case platform::HeldFiles::Hold::Busy:
        tell(ui, kWarning, inUse(file, "nothing was " + what));
        return true;
    case platform::HeldFiles::Hold::Refused:
        tell(ui, kWarning, notNow(what, held.refusal().text));
        return true;
    case platform::HeldFiles::Hold::Held:
    case platform::HeldFiles::Hold::Missing:
        break;
    }
    return false;
}

// The chosen folder is the default folder or lies beneath it (letter case ignored).
bool sameAsDefault(const std::string& folder)
{
    const std::string chosen = platform::Upper(platform::Trim(folder));
    const std::string here = platform::Upper(defaultFolderWithSeparator());
    return chosen.compare(0, here.size(), here) == 0;
}

}  // namespace

bool NEWERDATE(const std::string& first, const std::string& second)
{
    if (!platform::fileExists(first) || !platform::fileExists(second)) return false;
    const auto a = platform::fileDateTime(first);
    const auto b = platform::fileDateTime(second);
    if (!a || !b || a->date.isEmpty() || b->date.isEmpty()) return false;
    if (a->date != b->date) return a->date > b->date;
    return a->time > b->time;
}

bool SAVEDATAFILES(MaintenanceUi& ui)
{
    bool result = true;
    const auto folder = chooseFolder(ui, kModeBackup, "Select folder to which data files will be copied.", result);
    if (!folder) return result;
    if (sameAsDefault(*folder)) {
        tell(ui, kWarning,
             "Backup FAILED! Destination folder can not be the same as the source folder. Choose another destination.");
        return false;
    }
    for (const auto& name : kBackupSet) {
        if (!platform::fileExists(name)) {
            tell(ui, kWarning, "Data file missing, backup is unusable and will be terminated.");
            return true;
        }
    }
    // A backup that a killed run left half written there is completed first; then the scratch
    // files that runs of this program killed half way left there go (and only those).
    if (const platform::FolderRefusal refusal = platform::finishReplacements(*folder)) {
        tell(ui, kWarning, notNow("backed up", refusal.text));
        return true;
    }
    platform::removeStaleScratch(*folder, {});
    // Each table is held from before its files are read until the last file is copied, so no
    // other copy of the program restores, imports or saves into it meanwhile: a table goes into the
    // backup with the memo file that belongs to it. A table in use elsewhere stops the backup
    // before anything is copied. A table that cannot be opened never replaces the copy in the
    // backup folder: it is left out and named. The rest is written beside the previous backup and
    // replaces it as one change, so a failure or a full disk leaves the previous backup whole.
    std::vector<std::pair<std::string, std::string>> copies;
    std::vector<std::unique_ptr<platform::DBSERVER>> held;
    std::string leftOut;
    for (const auto& t : kSetTables) {
        std::string why, refused;
        bool elsewhere = false;
        if (auto table = holdTable(t.table, why, elsewhere, refused)) {
            held.push_back(std::move(table));
            for (const auto& f : t.files) copies.emplace_back(f, *folder + f);
            continue;
        }
        if (!refused.empty()) {
            held.clear();
            tell(ui, kWarning, notNow("backed up", refused));
            return true;
        }
        // A table in use elsewhere is being changed there (a restore, an import, a save).
        if (elsewhere) {
            held.clear();
            tell(ui, kWarning, inUse(t.table, "nothing was backed up"));
            return true;
        }
        // The engine's reason names the file; a bare reason gets the name in front.
        const std::string reason = why.find(t.table) != std::string::npos ? why : t.table + ": " + why;
        leftOut += (leftOut.empty() ? "" : " ") + reason + " It was not backed up; " +
                   (platform::fileExists(*folder + t.table) ? "the copy already in the backup folder was kept."
                                                            : "the backup folder has no copy of it.");
    }
    const GroupResult copied = copyTogether(copies);
    held.clear();
    if (!copied.refused.empty()) tell(ui, kWarning, notNow("backed up", copied.refused));
    else if (!copied.busy.empty()) tell(ui, kWarning, inUse(copied.busy, "nothing was backed up"));
    else if (!copied.ok) tell(ui, kWarning, "An error has occurred, backup is unusable and will be terminated.");
    else if (!leftOut.empty())
        tell(ui, kWarning, "Backup is not complete. " + leftOut +
                               (copies.empty() ? " No data file has been copied." : " The other data files have been copied."));
    else tell(ui, "Backup is complete", "Data files have been copied.");
    return true;
}

bool GETDATAFILES(MaintenanceUi& ui)
{
    bool result = true;
    const auto folder = chooseFolder(ui, kModeRestore, "Select folder from which data files will be taken", result);
    if (!folder) return result;
    if (sameAsDefault(*folder)) {
        tell(ui, kWarning,
             "Restore FAILED! Destination folder can not be the same as the source folder. Choose another source.");
        return false;
    }
    // A backup that a killed run left half written there is completed first.
    if (const platform::FolderRefusal refusal = platform::finishReplacements(*folder)) {
        tell(ui, kWarning, notNow("restored", refusal.text));
        return true;
    }
    for (const auto& name : kBackupSet) {
        if (!platform::fileExists(*folder + name)) {
            tell(ui, kWarning, "Data file missing, restore can not continue.");
            return true;
        }
    }
    // A table another program holds would lose that program's next save: nothing is restored
    // then. The local tables are held from here until they are replaced, so that none becomes
    // newer after the user was asked about newer files.
    platform::HeldFiles local;
    for (const auto& t : kSetTables)
        if (platform::fileExists(t.table) && refusedHold(ui, local, t.table, "restored")) return true;
    for (const auto& name : kBackupSet) {
        if (NEWERDATE(name, *folder + name)) {
            if (ui.askNewer() != 1) {
                ui.busy(false);
                return false;
            }
            break;
        }
    }

    // Each backup table is taken only when it opens and its memo file fits it (the formats table
    // also needs FVER); the ones taken replace the local files as one change. A table taken is held
    // from its check until its files are copied, so that another copy of the program backing up
    // into that folder meanwhile cannot put another table or memo file under it; and what was
    // copied is checked against it before it replaces anything.
    std::vector<std::pair<std::string, std::string>> copies;
    std::vector<std::unique_ptr<platform::DBSERVER>> held;
    std::vector<std::string> refused;
    for (const auto& t : kSetTables) {
        const std::string copy = *folder + t.table;
        std::string why, refusedNow;
        bool elsewhere = false;
        std::unique_ptr<platform::DBSERVER> table = holdTable(copy, why, elsewhere, refusedNow, /*memos=*/true);
        if (!refusedNow.empty()) {
            tell(ui, kWarning, notNow("restored", refusedNow));
            return true;
        }
        if (elsewhere) {
            // Another program is changing the backup (a backup into that folder): nothing of it
            // is taken now.
            tell(ui, kWarning, inUse(copy, "nothing was restored"));
            return true;
        }
        bool take = table != nullptr;
        if (t.table == "tformats.dbf") {
            if (!take) {
                tell(ui, kWarning, "TFORMATS file could not be verified, and was not restored.");
            } else {
                take = table->FieldPos("FVER") != 0;
                if (!take) tell(ui, kWarning, "Incompatible TFORMATS.DBF will not be restored.");
            }
        } else if (!take) {
            tell(ui, kWarning, platform::Upper(t.table.substr(0, t.table.find('.'))) +
                                   " file could not be verified, and was not restored.");
        }
        if (!take) {
            refused.push_back(platform::Upper(t.table));
            continue;
        }
        held.push_back(std::move(table));
        for (const auto& f : t.files) copies.emplace_back(*folder + f, f);
    }
    const GroupResult copied = copyTogether(copies, local);
    held.clear();
    local.releaseAll();
    if (!copied.refused.empty()) {
        tell(ui, kWarning, notNow("restored", copied.refused));
    } else if (!copied.busy.empty()) {
        tell(ui, kWarning, inUse(copied.busy, "nothing was restored"));
    } else if (!copied.ok) {
        tell(ui, kWarning, "An error has occurred, restore could not be completed.");
    } else if (refused.empty()) {
        tell(ui, "Restore is complete", "Data files have been restored.");
    } else {
        std::string names;
        for (const auto& r : refused) names += (names.empty() ? "" : ", ") + r;
        tell(ui, "Restore is not complete",
             "These data files were not restored: " + names + "." +
                 (copies.empty() ? " No data file has been restored." : " The other data files have been restored."));
    }
    return true;
}

namespace {

bool exportFiles(MaintenanceUi& ui, int mode, const std::string& caption, const std::string& subfolder,
                 const std::vector<std::pair<std::string, std::string>>& files, const std::string& done)
{
    bool result = true;
    const auto folder = chooseFolder(ui, mode, caption, result);
    if (!folder) return result;
    const std::string target = *folder + subfolder + "/";
    platform::makeFolder(*folder + subfolder);
    // The scratch files that exports of this program killed half way left there go (and only
    // those); a replacement left half done there is completed first.
    platform::removeStaleScratch(target, {});
    for (const auto& f : files) {
        if (!platform::fileExists(f.first)) {
            tell(ui, kWarning, "Data file missing, 'export' is unusable and will be terminated.");
            return true;
        }
    }
    // The files of an export (a table and its memo file) replace the previous export together.
    // The table is held while they are copied, so that no other copy of the program saves into it
    // or replaces it in between.
    platform::HeldFiles held;
    for (const auto& f : files)
        if (isTable(f.first) && refusedHold(ui, held, f.first, "exported")) return true;
    std::vector<std::pair<std::string, std::string>> copies;
    for (const auto& f : files) copies.emplace_back(f.first, target + f.second);
    const GroupResult copied = copyTogether(copies, held);
    held.releaseAll();
    if (!copied.refused.empty()) tell(ui, kWarning, notNow("exported", copied.refused));
    else if (!copied.busy.empty()) tell(ui, kWarning, inUse(copied.busy, "nothing was exported"));
    else if (!copied.ok) tell(ui, kWarning, "An error has occurred, 'export' is unusable and will be terminated.");
    else tell(ui, "Export is complete", done);
    return true;
}

bool importFiles(MaintenanceUi& ui, int mode, const std::string& subfolder, const std::vector<std::string>& files,
                 const std::vector<std::string>& userTables, const MergeParams& merge)
{
    bool result = true;
    const auto folder =
        chooseFolder(ui, mode, "Select folder from which import files will be copied.", result, /*reminder=*/true);
    if (!folder) return result;
    const std::string source = *folder + subfolder + "/";
    const std::string cannot = "An error has occurred, 'import' function can not be accomplished.";
    for (const auto& f : files) {
        if (!platform::fileExists(source + f)) {
            tell(ui, kWarning, "Data file missing, 'import' function can not be accomplished.");
            return true;
        }
    }
    // The user's table is held from here until the merged rows have replaced it: another copy of
    // the program can neither save into it meanwhile (that save would be lost) nor import into it
    // (its files of the import would take the place of these). A table another program holds
    // would lose that program's next save: nothing is imported then.
    platform::HeldFiles held;
    if (refusedHold(ui, held, userTables.front(), "imported")) return true;
    // The export's table is held while its files are copied, so another copy of the program
    // exporting into that folder meanwhile cannot put another memo file beside it.
    std::vector<std::pair<std::string, std::string>> copies;
    for (const auto& f : files) copies.emplace_back(source + f, f);
    if (refusedHold(ui, held, source + files.front(), "imported")) return true;
    const GroupResult copied = copyTogether(copies, held);
    held.release(source + files.front());
    if (!copied.refused.empty()) {
        tell(ui, kWarning, notNow("imported", copied.refused));
        return true;
    }
    if (!copied.ok) {
        for (const auto& f : files) eraseIfPresent(f);
        tell(ui, kWarning, cannot);
        return true;
    }
    for (const auto& f : userTables) {
        if (!platform::fileExists(f)) {
            tell(ui, kWarning, cannot);
            return true;
        }
    }
    // An imported table that does not open, or whose memo file does not fit it (its rows would
    // come in with empty or foreign texts), is not merged; it stays, as after a failed merge.
    std::string refused;
    if (!tableFits(merge.incomingTable, /*memos=*/true, refused)) {
        tell(ui, kWarning, refused.empty() ? cannot : notNow("imported", refused));
        return true;
    }
    MergeRefusal refusal;
    const bool merged = uniqueKeyMerge(merge, held, &refusal);
    platform::DbCloseAll();
    held.releaseAll();
    if (merged) tell(ui, "Import is complete", "Imported data has been added.");
    else if (!refusal.refused.empty()) tell(ui, kWarning, notNow("imported", refusal.refused));
    else if (!refusal.busy.empty()) tell(ui, kWarning, inUse(refusal.busy, "nothing was imported"));
    else tell(ui, kWarning, cannot);
    return true;
}

}  // namespace

bool EXTKTDATA(MaintenanceUi& ui)
{
    return exportFiles(ui, kModeExportTickets, "Select folder to which ticket data will be exported.", "tkexport",
                       {{"tlayouts.dbf", "t_layout.dbf"}, {"tlayouts.dbt", "t_layout.dbt"}},
                       "Ticket data has been exported.");
}

bool EXSEATDATA(MaintenanceUi& ui)
{
    return exportFiles(ui, kModeExportTheater, "Select folder to which theater seating data will be exported.",
                       "tsexport", {{"seating.dbf", "seating.dxf"}}, "Theater seating data has been exported.");
}

bool IMTKTDATA(MaintenanceUi& ui)
{
    return importFiles(ui, kModeImportTickets, "tkexport", {"t_layout.dbf", "t_layout.dbt"},
                       {"tlayouts.dbf", "tlayouts.dbt"}, kMergeImportedLayouts);
}

bool IMSEATDATA(MaintenanceUi& ui)
{
    return importFiles(ui, kModeImportTheater, "tsexport", {"seating.dxf"}, {"seating.dbf"}, kMergeImportedSeating);
}

}  // namespace maintenance
