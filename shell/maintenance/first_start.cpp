#include "shell/maintenance/first_start.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/data/workarea.h"
#include "platform/runtime/file_replace.h"
#include "platform/runtime/files.h"
#include "shell/maintenance/file_group.h"
#include "shell/maintenance/unique_merge.h"

namespace maintenance {

namespace {

std::string& oldFolderSetting()
{
    static std::string folder = "C:\\ADMIT2K\\";
    return folder;
}

bool has(const char* name) { return platform::fileExists(name); }

// In the old install folder.
std::string old(const char* name) { return platform::joinPath(oldInstallFolder(), name); }

void eraseUserTables()
{
    for (const char* name : {"tlayouts.dbf", "tlayouts.dbt", "tformats.dbf", "seating.dbf"}) eraseIfPresent(name);
}

// The folder with a trailing separator, in native form.
std::string asFolder(const std::string& folder)
{
    std::string f = platform::nativePath(folder);
    if (f.empty() || f.back() != '/') f += '/';
    return f;
}

}  // namespace

std::string tidyDataFolder()
{
    // A replacement of files that a killed run left half done is completed, then the scratch files
    // of runs that ended without cleaning up go: the engine's scratch files that this machine's
    // processes now gone wrote, and the fixed scratch tables of the merge and the theater put-back
    // when nobody holds them. A folder another copy of the program is changing is left alone.
    const std::string folder = platform::defaultFolder();
    {
        const platform::SettledFolder settled(folder);
        if (!settled.settled()) return settled.refusal().text;
    }
    platform::removeStaleScratch(folder,
                                 {"nustru.dbf", "nustru.dbt", "temp.dbf", "temp.dbt", "lname.ntx", "seatrest.dbf"});
    // A first start stopped between the removal of the shipped compositions' table, folded in by
    // then, and that of its memo file left the memo file alone: no table reads it any more.
    if (!has("xlayouts.dbf")) eraseIfPresent("xlayouts.dbt");
    return {};
}

std::string oldInstallFolder() { return oldFolderSetting(); }
void setOldInstallFolder(std::string folder) { oldFolderSetting() = std::move(folder); }

bool GETOLDFILES()
{
    if (!has("xformats.dbf")) return false;
    // The old install folder itself, or a folder below it, is never copied into.
    const std::string oldFolder = asFolder(platform::resolvePath(oldInstallFolder()));
    const std::string here = asFolder(platform::defaultFolder());
    if (here.compare(0, oldFolder.size(), oldFolder) == 0) return false;

    if (platform::fileExists(old("tformats.dbf")) && platform::fileExists(old("tlayouts.dbf")) &&
        platform::fileExists(old("tlayouts.dbt"))) {
        copyTogether({{old("tformats.dbf"), "tformats.dbf"},
                      {old("tlayouts.dbf"), "tlayouts.dbf"},
                      {old("tlayouts.dbt"), "tlayouts.dbt"}});
    }
    // A copy that fails keeps the file of that name the default folder already held.
    if (platform::fileExists(old("seating.dbf"))) platform::copyFile(old("seating.dbf"), "seating.dbf");
    if (platform::fileExists(old("sysset.dbf"))) platform::copyFile(old("sysset.dbf"), "sysset.dbf");
    return true;
}

bool FIRSTSTART(const FirstStartQuestions& ask)
{
    // 1. The user has tables of the kind the installation ships: keep them?
    if ((has("tformats.dbf") && has("xformats.dbf")) || (has("tlayouts.dbf") && has("xlayouts.dbf"))) {
        const int answer = ask.setFiles ? ask.setFiles() : 0;
        if (answer == 0) return false;
        if (answer == 1) eraseUserTables();
    }
    // 2. No formats of the user's own, but the previous generation's: take them in?
    else if (!has("tformats.dbf") && has("xformats.dbf") && platform::fileExists(old("tformats.dbf"))) {
        const int answer = ask.getOldDlg ? ask.getOldDlg() : 0;
        if (answer == 0) return false;
        if (answer == 1) GETOLDFILES();
        if (answer == 2) eraseUserTables();
    }

    // A step that fails (a full disk) leaves the user's table as it was and the shipped one in
    // place for the next start; the user hears of it once, at the end.
    std::vector<std::string> failed;
    std::string refused;  // another copy of the program was changing the folder meanwhile
    const auto merge = [&](const MergeParams& params, const char* table) {
        MergeRefusal refusal;
        if (!uniqueKeyMerge(params, &refusal)) failed.push_back(table);
        if (!refusal.refused.empty()) refused = refusal.refused;
        platform::DbCloseAll();
    };
    // 3. Compositions.
    if (has("xlayouts.dbf") && has("xlayouts.dbt") && has("tlayouts.dbf")) {
        merge(kMergeShippedLayouts, "tlayouts.dbf");
    } else if (has("xlayouts.dbf") && has("xlayouts.dbt")) {
        // The pair takes the user's names as one change (a memo file left without its table
        // is replaced): a start killed half way is completed by the next one.
        const GroupResult renamed =
            renameTogether({{"xlayouts.dbt", "tlayouts.dbt"}, {"xlayouts.dbf", "tlayouts.dbf"}});
        if (!renamed.ok) failed.push_back("tlayouts.dbf");
        if (!renamed.refused.empty()) refused = renamed.refused;
    }
    // 4. Sheet formats.
    if (has("xformats.dbf") && has("tformats.dbf")) {
        merge(kMergeShippedFormats, "tformats.dbf");
    } else if (has("xformats.dbf")) {
        if (!platform::renameFile("xformats.dbf", "tformats.dbf")) failed.push_back("tformats.dbf");
    }
    // 5. Seating.
    if (has("xseating.dbf") && has("seating.dbf")) {
        merge(kMergeShippedSeating, "seating.dbf");
    } else if (has("xseating.dbf")) {
        if (!platform::renameFile("xseating.dbf", "seating.dbf")) failed.push_back("seating.dbf");
    }
    if (!failed.empty() && ask.warn) {
        std::string names;
        for (const std::string& f : failed) names += (names.empty() ? "" : ", ") + f;
        const std::string notAdded = "the shipped tables could not be added to " + names +
                                     ", which are as they were. The program tries again at its next start.";
        ask.warn("WARNING!!!", refused.empty() ? "An error has occurred: " + notAdded : refused + " So " + notAdded);
    }
    return true;
}

}  // namespace maintenance
