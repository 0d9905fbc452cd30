#include "shell/app.h"

#include <QDir>
#include <QLocale>

#include <clocale>

#include "platform/runtime/files.h"
#include "platform/gui/dialog_window.h"
#include "platform/gui/dispatch.h"
#include "platform/gui/message_box.h"
#include "resources/bitmaps.h"
#include "shell/firststart.h"
#include "shell/helpabout.h"
#include "shell/images/images.h"
#include "shell/maintenance/first_start.h"
#include "shell/maintenance/maintenance_dialogs.h"
#include "shell/shell_extensions.h"
#include "shell/standardshellwindow.h"
#include "tables/formats_seating/theater/theater_setup.h"
#include "shell/maildlg.h"
#include "shell/settings.h"
#include "tables/formats_seating/format_records.h"

bool CUSTOMFORMATS = false;

std::string DEFAULTFOLDER() {
  std::string folder = platform::defaultFolder();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

void REGISTERCLASSES() {
  platform::gui::setBitmapResolver([](std::string_view name) { return resources::bitmap(name); });
  platform::gui::setIconResolver([](std::string_view name) { return resources::icon(name); });
  REGISTERHELPABOUT();
  platform::gui::registerDialogClass(
      "MAILDLG", [](platform::gui::Window* owner) { return std::make_unique<MAILDLG>(owner); });
  // Utilities commands whose dialogs live outside the shell.
  maintenance::REGISTERMAINTENANCECOMMANDS();
  REGISTERIMAGECOMMANDS();
  REGISTERSHELLCOMMAND("THEATERBLOCKS", [](STANDARDSHELLWINDOW& shell) { THEATERSETUP_OPEN(&shell); });
}

std::string TIDYDATAFOLDER() { return maintenance::tidyDataFolder(); }

void APPLYCONVENTIONS() {
  // The C library formats numbers and times the C way; Qt follows a locale that writes a
  // decimal point and a thousands comma. Dates are written by the runtime as MM/DD/YY.
  std::setlocale(LC_NUMERIC, "C");
  std::setlocale(LC_TIME, "C");
  QLocale conventions = QLocale::c();
  conventions.setNumberOptions(QLocale::DefaultNumberOptions);
  QLocale::setDefault(conventions);
}

APP* APP::INITIALIZE() {
  splash_ = new SPLASHSCREEN(this);
  splash_->SHOW();
  return this;
}

bool APP::FIRSTSTART(STANDARDSHELLWINDOW& shell) { return FIRSTSTART_RUN(shell); }

int APP::START() {
  INITIALIZE();
  APPLYCONVENTIONS();
  platform::setDefaultFolder(QDir::currentPath().toStdString());
  // Nothing of the data folder is read while another copy of the program is changing its files:
  // the program does not start then, and says why.
  if (const std::string refused = TIDYDATAFOLDER(); !refused.empty()) {
    if (splash_) splash_->DESTROY();
    platform::gui::WARNINGBOX box(nullptr, "WARNING!!!", "The program cannot start now. " + refused);
    box.SHOW();
    QUIT();
    return 0;
  }
  if (platform::fileExists("tformats.dbf")) CUSTOMFORMATS = customFormatsExist();

  shell_ = new STANDARDSHELLWINDOW(this);
  mainShell(shell_);
  shell_->SHOW();

  if (!PREPARESETTINGS()) {
    platform::gui::WARNINGBOX box(shell_, "WARNING!!!",
                                  "An error has occurred: the settings table sysset.dbf could not be brought up "
                                  "to date and is as it was. The program tries again at its next start.");
    box.SHOW();
  }

  const bool shippedFormats = platform::fileExists("xformats.dbf");
  if (!FIRSTSTART(*shell_)) {
    if (shell_) shell_->ENDWINDOW();
    QUIT();
    return 0;
  }
  // The first start has folded the shipped formats into the format table: the flag and the
  // Selection menu follow the table as it now stands.
  if (shippedFormats && !platform::fileExists("xformats.dbf") && platform::fileExists("tformats.dbf")) {
    CUSTOMFORMATS = customFormatsExist();
    if (shell_) shell_->showCustomFormatsItem(CUSTOMFORMATS);
  }
  loopRan_ = true;
  EXEC();
  return 0;
}
