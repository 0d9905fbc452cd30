/*
 * Four small modal dialogs (SETFILES, GETOLDDLG, DLGBACKUP, DLGNEWER) are built from fixed
 * templates, and each ends with a value chosen by which of its two push buttons was clicked.
 * backupCaption and backupText give DLGBACKUP its caption and explanation for each mode.
 * WindowMaintenanceUi shows these dialogs, the standard folder dialog and message boxes over an
 * owner window, so the maintenance commands reach the user through it. firstStartWithDialogs hands
 * SETFILES, GETOLDDLG and a warning box to FIRSTSTART as its questions.
 * REGISTERMAINTENANCECOMMANDS binds the six commands to shell commands, each run with a fresh
 * WindowMaintenanceUi on the shell window.
 */
#include "shell/maintenance/maintenance_dialogs.h"

#include <array>

#include "platform/gui/message_box.h"
#include "platform/gui/standard_dialogs.h"
#include "platform/gui/window.h"
#include "shell/maintenance/first_start.h"
#include "shell/shell_extensions.h"
#include "shell/standardshellwindow.h"

using namespace platform::gui;

namespace {

using K = ControlKind;

// SETFILES's controls. The result comes from the push buttons' names, not their ids, so renaming
// PUSHBUTTON1 or PUSHBUTTON2 changes what endByButton returns.
constexpr std::array kSetFilesControls{
    ControlTemplate{100, K::FixedText, "FIXEDTEXT1",
                    "Older data files have been detected during this initial running of this version of Admitron.", 4, 6,
                    300, 13, TextAlign::Center},
    ControlTemplate{101, K::FixedText, "FIXEDTEXT2", "OVERWRITE OLD FILES?", 101, 25, 103, 12, TextAlign::Center},
    ControlTemplate{102, K::FixedText, "FIXEDTEXT3", "Select 'YES' to overwrite all old data files", 87, 43, 198, 12},
    ControlTemplate{103, K::FixedText, "FIXEDTEXT4", "Select 'NO' to add old data to the new files", 87, 57, 193, 12},
    ControlTemplate{104, K::PushButton, "PUSHBUTTON1", "&Yes", 77, 77, 53, 12},
    ControlTemplate{105, K::PushButton, "PUSHBUTTON2", "&No", 176, 76, 54, 13},
};
// GETOLDDLG's text control is given its real words by POSTINIT through id 102, so that id must
// stay on the fixed text.
constexpr std::array kGetOldControls{
    ControlTemplate{100, K::PushButton, "PUSHBUTTON1", "&Yes", 51, 70, 53, 13},
    ControlTemplate{101, K::PushButton, "PUSHBUTTON2", "&No", 164, 70, 54, 13},
    ControlTemplate{102, K::FixedText, "FIXEDTEXT1", "Fixed Text", 6, 6, 258, 59},
};
// DLGBACKUP's text is replaced per mode by POSTINIT through id 100. PUSHBUTTON1 is Cancel here,
// which is why its BUTTONCLICK maps it to 0.
constexpr std::array kBackupControls{
    ControlTemplate{100, K::FixedText, "FIXEDTEXT1", "You are about to BACKUP only those files that contain your", 4, 3,
                    256, 67},
    ControlTemplate{101, K::PushButton, "PUSHBUTTON1", "&Cancel", 48, 73, 53, 13},
    ControlTemplate{102, K::PushButton, "PUSHBUTTON2", "C&ontinue", 158, 73, 54, 13},
};
// DLGNEWER's empty text is filled by POSTINIT through id 102. PUSHBUTTON1 is "&No, cancel", so it
// maps to 0.
constexpr std::array kNewerControls{
    ControlTemplate{100, K::PushButton, "PUSHBUTTON1", "&No, cancel", 36, 43, 66, 12},
    ControlTemplate{101, K::PushButton, "PUSHBUTTON2", "&Yes, continue", 156, 43, 66, 12},
    ControlTemplate{102, K::FixedText, "FIXEDTEXT1", "", 18, 12, 228, 26},
};

const DialogTemplate kSetFiles{"SetFiles", "WARNING!!!", 0, 0, 306, 100, "MS Sans Serif", 8,
                               DialogFrame::Modal, true, kSetFilesControls};
const DialogTemplate kGetOldDlg{"GetOldDlg", "Older version data files detected.", 0, 0, 269, 92, "MS Sans Serif", 8,
                                DialogFrame::Modal, true, kGetOldControls};
const DialogTemplate kDlgBackup{"DlgBackup", "Backup data files", 159, 121, 263, 95, "MS Sans Serif", 8,
                                DialogFrame::Modal, false, kBackupControls};
const DialogTemplate kDlgNewer{"DlgNewer", "Warning ! Files with more recent dates will be overwriten", 140, 111, 262, 65,
                               "MS Sans Serif", 8, DialogFrame::Modal, false, kNewerControls};

// Ends a two-button dialog by the clicked button's name.
void endByButton(DIALOGWINDOW& dialog, const ControlEvent& event, int first, int second)
{
    // Only the two named push buttons end the dialog. A click reported for any other control
    // leaves it open.
    const std::string name = event.NAME();
    if (name == "PUSHBUTTON1") dialog.ENDDIALOG(first);
    else if (name == "PUSHBUTTON2") dialog.ENDDIALOG(second);
}

}  // namespace

SETFILES::SETFILES(Window* owner) : DIALOGWINDOW(owner, kSetFiles, true) { CAPTION("WARNING!!!"); }

void SETFILES::BUTTONCLICK(const ControlEvent& event)
{
    // The base class sees the click first, before the dialog is ended with its value.
    DIALOGWINDOW::BUTTONCLICK(event);
    // Yes ends with 1 and No with 2, the codes FirstStartQuestions::setFiles is read with (1
    // erases the user's tables in FIRSTSTART).
    endByButton(*this, event, 1, 2);
}

GETOLDDLG::GETOLDDLG(Window* owner) : DIALOGWINDOW(owner, kGetOldDlg, true)
{
    CAPTION("Older version data files detected.");
    // POSTINIT is called by the constructor itself, so the text is in place before SHOW.
    POSTINIT();
}

void GETOLDDLG::POSTINIT()
{
    // "\r" separates the lines of the fixed text.
    CONTROL(102)->CAPTION(
        "Older Admitron data files have been detected in the C:\\ADMIT2K folder.\r\r"
        "You may, at this time, choose to include the data from these files in this\r"
        "newer version. Some editing may be required to function properly.\r\r"
        "Do you wish to add these older data records to this version of Admitron?");
}

void GETOLDDLG::BUTTONCLICK(const ControlEvent& event)
{
    DIALOGWINDOW::BUTTONCLICK(event);
    // Yes ends with 1 and No with 2, the codes FIRSTSTART reads from getOldDlg: 1 takes in the old
    // files through GETOLDFILES, and 2 erases the user's tables.
    endByButton(*this, event, 1, 2);
}

DLGBACKUP::DLGBACKUP(Window* owner, int mode) : DIALOGWINDOW(owner, kDlgBackup, true), mode_(mode) { POSTINIT(); }

void DLGBACKUP::POSTINIT()
{
    // kModeBackup keeps the template's caption "Backup data files", the same words backupCaption
    // returns for it.
    if (mode_ != maintenance::kModeBackup) CAPTION(maintenance::backupCaption(mode_));
    CONTROL(100)->CAPTION(maintenance::backupText(mode_));
}

void DLGBACKUP::BUTTONCLICK(const ControlEvent& event)
{
    DIALOGWINDOW::BUTTONCLICK(event);
    // Cancel (PUSHBUTTON1) gives 0 and Continue gives 1, matching MaintenanceUi::explain.
    endByButton(*this, event, 0, 1);
}

DLGNEWER::DLGNEWER(Window* owner) : DIALOGWINDOW(owner, kDlgNewer, true) { POSTINIT(); }

void DLGNEWER::POSTINIT()
{
    CONTROL(102)->CAPTION("The dates of one or more files in your Admitron directory are newer\r"
                       "than the files to be restored. Do you wish to continue?");
}

void DLGNEWER::BUTTONCLICK(const ControlEvent& event)
{
    DIALOGWINDOW::BUTTONCLICK(event);
    // "&No, cancel" gives 0 and "&Yes, continue" gives 1, matching MaintenanceUi::askNewer.
    endByButton(*this, event, 0, 1);
}

namespace maintenance {

// The default branch serves kModeBackup and any mode outside the enum.
std::string backupCaption(int mode)
{
    switch (mode) {
    case kModeRestore: return "Restore data files from a previous backup";
    case kModeExportTickets: return "Export ticket data";
    case kModeImportTickets: return "Import ticket data";
    case kModeExportTheater: return "Export theater seating data";
    case kModeImportTheater: return "Import theater seating data";
    default: return "Backup data files";
    }
}

// Lines are separated by "\r" and paragraphs by "\r\r", as the fixed text control expects. Any
// mode not listed gets the backup text, as backupCaption does.
std::string backupText(int mode)
{
    switch (mode) {
    case kModeRestore:
        return "You are about to RESTORE only those files that contain your ticket\r"
               "and auction card compositions and any reserved seating information.\r\r"
               "These restored files will overwrite all files with the same name.\r"
               "You must specify the Folder (such as ~/Admitron) or drive\r"
               "(such as /media/usb) from which these files are to be restored.";
    case kModeExportTickets:
        return "You are about to EXPORT only those files that contain your TICKET\r"
               "COMPOSITIONS (including Auction Cards and Sections, Row and Seat number\r"
               "placements for reserved seating).  You will NOT be exporting theater data.\r\r"
               "Files to be EXPORTED will overwrite all files with the same\r"
               "name. You must specify the folder (such as ~/Admitron) or\r"
               "drive (such as /media/usb) to which these files are to be exported.";
    case kModeImportTickets:
        return "You are about to IMPORT only those files that contain your TICKET\r"
               "COMPOSITIONS (including Auction Cards and Sections, Row and Seat number\r"
               "placements for reserved seating).  You will NOT be importing theater data.\r\r"
               "Files to be IMPORTED will change data in the files with the same\r"
               "name. You must specify the folder (such as ~/Admitron) or\r"
               "drive (such as /media/usb) from which these files are to be imported.";
    case kModeExportTheater:
        return "You are about to EXPORT only those files that contain your THEATER\r"
               "CONFIGURATIONS. You will NOT be exporting ticket composition data.\r\r"
               "Files to be EXPORTED will overwrite all files with the same\r"
               "name. You must specify the folder (such as ~/Admitron) or\r"
               "drive (such as /media/usb) to which these files are to be exported.";
    case kModeImportTheater:
        return "You are about to IMPORT only those files that contain your THEATER\r"
               "CONFIGURATIONS. You will NOT be importing ticket composition data.\r\r"
               "Files to be IMPORTED will change data in the files with the same\r"
               "name. You must specify the folder (such as ~/Admitron) or\r"
               "drive (such as /media/usb) from which these files are to be imported.";
    default:
        return "You are about to BACKUP only those files that contain your ticket\r"
               "and auction card compositions and any reserved seating information.\r\r"
               "Files to be backed up will overwrite all files with the same\r"
               "name. You must specify the Folder (such as ~/Admitron) or\r"
               "drive (such as /media/usb) to which these files are to be backed up.";
    }
}

int WindowMaintenanceUi::explain(int mode)
{
    // The dialog runs modally inside SHOW. Its result is read before DESTROY, because the window
    // is gone afterwards.
    DLGBACKUP dialog(owner_, mode);
    dialog.SHOW();
    const int result = dialog.RESULT();
    dialog.DESTROY();
    return result;
}

std::optional<std::string> WindowMaintenanceUi::chooseFolder(const std::string& caption)
{
    STANDARDFOLDERDIALOG dialog(owner_, caption);
    // SHOW reports false when the user cancelled, and that becomes an empty optional. Otherwise
    // the chosen folder is returned as the dialog gives it.
    if (!dialog.SHOW()) return std::nullopt;
    return dialog.RESULT();
}

int WindowMaintenanceUi::askNewer()
{
    DLGNEWER dialog(owner_);
    dialog.SHOW();
    const int result = dialog.RESULT();
    dialog.DESTROY();
    return result;
}

bool WindowMaintenanceUi::confirmImport(const std::string& title, const std::string& text)
{
    // Only the OK reply counts as consent. Cancel or closing the box gives false.
    return messageBox(owner_, title, text, BOXOKCANCEL + BOXICONQUESTION) == BOXREPLYOK;
}

void WindowMaintenanceUi::warn(const std::string& title, const std::string& text)
{
    WARNINGBOX box(owner_, title, text);
    box.SHOW();
}

void WindowMaintenanceUi::busy(bool on)
{
    // Without an owner window the pointer is left as it is, so a UI built on a null owner can
    // still run the commands.
    if (owner_) owner_->POINTER(on ? POINTERHOURGLASS : POINTERARROW);
}

bool firstStartWithDialogs(Window* shell)
{
    // ask turns a dialog maker into a question with no arguments. Every call of that question
    // builds a new dialog, shows it, reads its result and destroys it, so a question asked again
    // never reuses a destroyed window.
    auto ask = [shell](auto makeDialog) {
        return [shell, makeDialog] {
            auto dialog = makeDialog(shell);
            dialog->SHOW();
            const int result = dialog->RESULT();
            dialog->DESTROY();
            return result;
        };
    };
    // The braces fill FirstStartQuestions in declaration order: setFiles, getOldDlg, then warn.
    // FIRSTSTART's result is passed through, false meaning a dialog was closed without a choice.
    return FIRSTSTART({ask([](Window* owner) { return std::make_unique<SETFILES>(owner); }),
                       ask([](Window* owner) { return std::make_unique<GETOLDDLG>(owner); }),
                       [shell](const std::string& title, const std::string& text) {
                           WARNINGBOX box(shell, title, text);
                           box.SHOW();
                       }});
}

void REGISTERMAINTENANCECOMMANDS()
{
    using Command = bool (*)(MaintenanceUi&);
    // The shell names are the functions' own names, so each command is found under the name it is
    // declared with.
    const std::pair<const char*, Command> commands[] = {
        {"SAVEDATAFILES", &SAVEDATAFILES}, {"GETDATAFILES", &GETDATAFILES}, {"EXTKTDATA", &EXTKTDATA},
        {"EXSEATDATA", &EXSEATDATA},       {"IMTKTDATA", &IMTKTDATA},       {"IMSEATDATA", &IMSEATDATA},
    };
    for (const auto& entry : commands) {
        const Command command = entry.second;
        // command is captured by value, because the array is gone once registration returns. Each
        // run builds its own WindowMaintenanceUi on the shell window, and the command's true or
        // false result is dropped.
        REGISTERSHELLCOMMAND(entry.first, [command](STANDARDSHELLWINDOW& shell) {
            WindowMaintenanceUi ui(&shell);
            command(ui);
        });
    }
}

}  // namespace maintenance
