// Backup, restore, export and import of the user's tables: the commands of the Utilities menu.
// Each explains itself (DLGBACKUP in the command's mode), asks for a folder, shows the busy
// pointer while files are copied (the normal pointer again before every box) and reports in
// warning boxes. The commands talk to the user only through MaintenanceUi, so the same logic
// runs under the windows of the shell and under a test's scripted answers.
#pragma once

#include <optional>
#include <string>

namespace maintenance {

// Modes of DLGBACKUP.
enum BackupMode : int {
    kModeBackup = 1,
    kModeRestore = 2,
    kModeExportTickets = 3,
    kModeImportTickets = 4,
    kModeExportTheater = 5,
    kModeImportTheater = 6,
};

class MaintenanceUi {
public:
    virtual ~MaintenanceUi() = default;
    // DLGBACKUP in a mode: 1 "C&ontinue", 0 "&Cancel" or closed.
    virtual int explain(int mode) = 0;
    // The standard folder dialog with a caption: the chosen folder, or nothing when cancelled.
    virtual std::optional<std::string> chooseFolder(const std::string& caption) = 0;
    // DLGNEWER: 1 "&Yes, continue", 0 "&No, cancel" or closed.
    virtual int askNewer() = 0;
    // The import's reminder box (OK and Cancel, question mark): TRUE for OK.
    virtual bool confirmImport(const std::string& title, const std::string& text) = 0;
    // A warning box with one OK button.
    virtual void warn(const std::string& title, const std::string& text) = 0;
    // The busy pointer (TRUE) or the normal arrow.
    virtual void busy(bool on) = 0;
};

// TRUE when the first file is newer than the second by last-change date, then time.
bool NEWERDATE(const std::string& first, const std::string& second);

// The commands; FALSE when the user cancelled an explanation, the reminder or the newer-file
// question, or the folder was refused as the default folder; TRUE otherwise.
bool SAVEDATAFILES(MaintenanceUi& ui);
bool GETDATAFILES(MaintenanceUi& ui);
bool EXTKTDATA(MaintenanceUi& ui);
bool EXSEATDATA(MaintenanceUi& ui);
bool IMTKTDATA(MaintenanceUi& ui);
bool IMSEATDATA(MaintenanceUi& ui);

}  // namespace maintenance
