#include "shell/maintenance/data_commands.h"

#include <vector>

#include "platform/data/dbserver.h"
#include "platform/data/workarea.h"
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
    bool failed = false;
    for (const auto& name : kBackupSet)
        if (!platform::copyFile(name, *folder + name)) failed = true;
    if (failed) tell(ui, kWarning, "An error has occurred, backup is unusable and will be terminated.");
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
    for (const auto& name : kBackupSet) {
        if (!platform::fileExists(*folder + name)) {
            tell(ui, kWarning, "Data file missing, restore can not continue.");
            return true;
        }
    }
    for (const auto& name : kBackupSet) {
        if (NEWERDATE(name, *folder + name)) {
            if (ui.askNewer() != 1) {
                ui.busy(false);
                return false;
            }
            break;
        }
    }

    bool failed = false;
    bool formatsRestored = false;
    {
        // The formats table is taken only when its backup copy opens and carries FVER.
        platform::DBSERVER copy(platform::FILESPEC(*folder + "tformats.dbf"), true, true);
        if (!copy.isOpen()) {
            tell(ui, kWarning, "TFORMATS file could not be verified, and was not restored.");
        } else if (copy.FieldPos("FVER") == 0) {
            tell(ui, kWarning, "Incompatible TFORMATS.DBF will not be restored.");
        } else if (platform::copyFile(*folder + "tformats.dbf", "tformats.dbf")) {
            formatsRestored = true;
        } else {
            failed = true;
        }
    }
    // The compositions and their memo file arrive together or not at all.
    if (!copyTogether({{*folder + "tlayouts.dbf", "tlayouts.dbf"}, {*folder + "tlayouts.dbt", "tlayouts.dbt"}}))
        failed = true;
    if (!platform::copyFile(*folder + "seating.dbf", "seating.dbf")) failed = true;

    if (failed) tell(ui, kWarning, "An error has occurred, restore could not be completed.");
    else if (formatsRestored) tell(ui, "Restore is complete", "Data files have been restored.");
    else
        tell(ui, "Restore is not complete",
             "Compositions and theater seating have been restored. The sheet formats (TFORMATS.DBF) were not restored.");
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
    for (const auto& f : files) {
        if (!platform::fileExists(f.first)) {
            tell(ui, kWarning, "Data file missing, 'export' is unusable and will be terminated.");
            return true;
        }
    }
    bool failed = false;
    for (const auto& f : files)
        if (!platform::copyFile(f.first, target + f.second)) failed = true;
    if (failed) tell(ui, kWarning, "An error has occurred, 'export' is unusable and will be terminated.");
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
    std::vector<std::pair<std::string, std::string>> copies;
    for (const auto& f : files) copies.emplace_back(source + f, f);
    if (!copyTogether(copies)) {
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
    const bool merged = uniqueKeyMerge(merge);
    platform::DbCloseAll();
    if (merged) tell(ui, "Import is complete", "Imported data has been added.");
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
