// The first start after an installation: the shipped tables ("xlayouts.dbf" with
// "xlayouts.dbt", "xformats.dbf", "xseating.dbf") are folded into the user's tables, after the
// user was asked (SETFILES) whether to keep the tables already there, or (GETOLDDLG) whether to
// take in the tables of the previous product generation from its install folder.
#pragma once

#include <functional>
#include <string>

namespace maintenance {

// The answers of the two first-start dialogs: 1 "&Yes", 2 "&No", 0 closed without a choice.
struct FirstStartQuestions {
    std::function<int()> setFiles;   // "WARNING!!!": overwrite the old files?
    std::function<int()> getOldDlg;  // take in the older generation's data?
    // A warning box (title, text): a shipped table could not be folded in.
    std::function<void(const std::string&, const std::string&)> warn;
};

// Runs the step in the default folder. FALSE when a dialog was closed without a choice: the
// program then ends, and no file has been touched.
bool FIRSTSTART(const FirstStartQuestions& ask);

// Copies the previous generation's tables from its install folder into the default folder:
// "tformats.dbf", "tlayouts.dbf" and "tlayouts.dbt" all three together or none, then
// "seating.dbf" and "sysset.dbf" each by itself. A failed copy leaves the file of that name
// that the default folder held. FALSE when it refused (no shipped formats, or the default
// folder lies in the old install folder).
bool GETOLDFILES();

// The start's housekeeping of the default folder, before any table is read: a replacement of
// files that a killed run left half done is completed, then the scratch files of runs that ended
// without cleaning up go: the engine's scratch files that this machine's processes now gone
// wrote, the fixed scratch tables of the merge and the theater put-back when nobody holds them,
// and the shipped compositions' memo file once its table is gone (a first start stopped between
// the two removals). A folder another copy of the program is changing is left alone: the
// words of that refusal come back, nothing otherwise.
std::string tidyDataFolder();

// The previous generation's install folder, "C:\ADMIT2K\" (tests point it elsewhere).
std::string oldInstallFolder();
void setOldInstallFolder(std::string folder);

}  // namespace maintenance
