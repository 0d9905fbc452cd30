// The dialogs of data maintenance and the first start, and the shell's maintenance commands:
// SETFILES and GETOLDDLG (first start, results 1 "&Yes", 2 "&No", 0 closed), DLGBACKUP (the
// explanation of each command in its mode) and DLGNEWER (restore over newer files; results
// 1 go on, 0 cancel).
#pragma once

#include <optional>
#include <string>

#include "platform/gui/dialog_window.h"
#include "shell/maintenance/data_commands.h"

class STANDARDSHELLWINDOW;

class SETFILES : public platform::gui::DIALOGWINDOW {
public:
    explicit SETFILES(platform::gui::Window* owner);
    void BUTTONCLICK(const platform::gui::ControlEvent& event) override;
};

class GETOLDDLG : public platform::gui::DIALOGWINDOW {
public:
    explicit GETOLDDLG(platform::gui::Window* owner);
    void POSTINIT();
    void BUTTONCLICK(const platform::gui::ControlEvent& event) override;
};

class DLGBACKUP : public platform::gui::DIALOGWINDOW {
public:
    DLGBACKUP(platform::gui::Window* owner, int mode);
    void POSTINIT();
    void BUTTONCLICK(const platform::gui::ControlEvent& event) override;
    int mode() const { return mode_; }

private:
    int mode_;
};

class DLGNEWER : public platform::gui::DIALOGWINDOW {
public:
    explicit DLGNEWER(platform::gui::Window* owner);
    void POSTINIT();
    void BUTTONCLICK(const platform::gui::ControlEvent& event) override;
};

namespace maintenance {

// The caption and text DLGBACKUP shows in a mode (1 to 6).
std::string backupCaption(int mode);
std::string backupText(int mode);

// The commands' dialogs and boxes on a shell window: DLGBACKUP, the standard folder dialog,
// DLGNEWER, warning boxes and the shell's busy pointer.
class WindowMaintenanceUi : public MaintenanceUi {
public:
    explicit WindowMaintenanceUi(platform::gui::Window* owner) : owner_(owner) {}
    int explain(int mode) override;
    std::optional<std::string> chooseFolder(const std::string& caption) override;
    int askNewer() override;
    bool confirmImport(const std::string& title, const std::string& text) override;
    void warn(const std::string& title, const std::string& text) override;
    void busy(bool on) override;

private:
    platform::gui::Window* owner_;
};

// The first start with its two dialogs owned by the shell; FALSE when one was closed without
// a choice.
bool firstStartWithDialogs(platform::gui::Window* shell);

// Makes the Utilities menu's Backup, Restore, Export and Import commands reach their methods.
void REGISTERMAINTENANCECOMMANDS();

}  // namespace maintenance
