/*
 * Builds and drives the program's main window: the menu, a hidden designer toolbar, the status bar
 * clock, help, and the caption with the version. It also maps command names to member functions.
 * CALLMETHOD tries the window's own methods first and then the commands registered in
 * shell_extensions; ticket and auction designers open only through the factories registered there.
 * Highlighting a Selection item shows a preview window held in OTSIZE, which is removed before any
 * designer opens and on exit. Every way of closing passes readyToExit, which asks about pending
 * print withdrawals and then closes the designers.
 */
#include "shell/standardshellwindow.h"

#include <QCoreApplication>

#include "platform/data/dbserver.h"
#include "platform/gui/data_window.h"
#include "platform/gui/help_display.h"
#include "platform/gui/message_box.h"
#include "platform/gui/standard_dialogs.h"
#include "platform/printing/late_withdrawal.h"
#include "resources/bitmaps.h"
#include "shell/app.h"
#include "shell/fileversion.h"
#include "shell/settings.h"
#include "shell/shell_extensions.h"
#include "shell/shell_rules.h"
#include "shell/standardshellmenu.h"
#include "shell/stddatawindow.h"

using namespace platform::gui;

namespace {

// The designer toolbar's commands, as the shell names them on its menu.
struct ToolbarCommand {
  int id;
  const char* name;
  const char* caption;
};
// These ids match the command ids of buildDesignerToolbar's buttons, and buildMenu registers them
// under these names and captions on every new menu.
constexpr ToolbarCommand kToolbarCommands[] = {
    {13113, "RIGHT", "&Right"},
    {13112, "CENTER", "&Center"},
    {13111, "LEFT", "&Left"},
    {13110, "SELECTFONT", "&Select Font"},
    {13115, "SAVE", "&Save changes"},
    {13117, "PRINTIT", "&Print Cards"},
    {13123, "FORMVIEW", "&Preview as printed"},
    {13121, "EDITLAYOUT", "Edit &Layout"},
    {13122, "EDITFORM", "Edit &Form"},
    {13124, "EDITBACK", "Edit &Background"},
};

// Save, print and the alignment buttons take library images by id; the other buttons take cells of
// the strip the constructor passes in.
platform::gui::TOOLBAR* buildDesignerToolbar(const QImage& strip) {
  auto* bar = new platform::gui::TOOLBAR();
  auto library = [](int id) { return resources::toolbarImage(id); };
  auto stripped = [&strip](int n) { return resources::stripImage(strip, n); };
  bar->APPENDITEM(4, 13115, library(4), "Save Changes");
  bar->APPENDITEM(5, 13117, library(5), "Print Tickets");
  bar->APPENDITEM(0);
  bar->APPENDITEM(136, 13121, stripped(4), "Select object");
  bar->APPENDITEM(135, 13122, stripped(3), "Edit Text");
  bar->APPENDITEM(140, 13124, stripped(8), "Select background");
  bar->APPENDITEM(137, 13123, stripped(5), "Preview");
  bar->APPENDITEM(0);
  bar->APPENDITEM(133, 13110, stripped(1), "Select Font", "Font");
  bar->APPENDITEM(0);
  bar->APPENDITEM(21, 13111, library(21), "Left Align Text");
  bar->APPENDITEM(22, 13112, library(22), "Center Text");
  bar->APPENDITEM(23, 13113, library(23), "Right Align Text");
  bar->LOCATION(0);
  bar->FLAT(true);
  bar->BUTTONSTYLE(1);
  bar->ENABLEDRAG(false);
  return bar;
}

}  // namespace

STANDARDSHELLWINDOW::STANDARDSHELLWINDOW(Window* owner) : SHELLWINDOW(owner) {
  const QImage strip = resources::bitmap("IDT_CPBITMAP");
  platform::SetDeleted(true);

  // The version comes from the program file that is running.
  const std::string version = FABGETFILEVERSION(QCoreApplication::applicationFilePath().toStdString());
  // An empty version leaves the caption bare; "2.1" would give the suffix " (Version 2.1)".
  CVER = version.empty() ? std::string() : " (Version " + version + ")";

  ENABLESTATUSBAR(true);
  STATUSBAR()->TIMEDISPLAY(true);

  // CUSTOMFORMATS decides the Custom formats item at start-up; showCustomFormatsItem changes it
  // later.
  buildMenu(CUSTOMFORMATS);

  HELPDISPLAY(new platform::gui::HELPDISPLAY("tickets.hlp"));

  // The toolbar is attached and then hidden, so MENUSELECT shows previews until something makes it
  // visible.
  platform::gui::TOOLBAR* toolbar = buildDesignerToolbar(strip);
  TOOLBAR(toolbar);
  toolbar->HIDE();

  ICON(resources::icon("101"));
  ICONSM(resources::icon("101"));
  CAPTION("Admitron" + CVER);

  printDevice_ = std::make_unique<platform::printing::PRINTINGDEVICE>();

  // Each name routes CALLMETHOD to a member. The ticket openers receive an empty format argument,
  // so openTickets falls back to the command's default.
  method("OPENTICKETS3", [this] { OPENTICKETS3(); });
  method("OPENTICKETS5", [this] { OPENTICKETS5(); });
  method("OPENTICKETS6", [this] { OPENTICKETS6(); });
  method("OPENTICKETS6D", [this] { OPENTICKETS6D(); });
  method("OPENTICKETS8", [this] { OPENTICKETS8(); });
  method("OPENTICKETS10", [this] { OPENTICKETS10(); });
  method("OPENCUSTOM", [this] { OPENCUSTOM(); });
  method("OPENAUCTION", [this] { OPENAUCTION(); });
  method("PRINTSET", [this] { PRINTSET(); });
  method("HELPCONTENTS", [this] { HELPCONTENTS(); });
  method("HELPINDEX", [this] { HELPINDEX(); });
  method("HELPUSINGHELP", [this] { HELPUSINGHELP(); });
  method("WEBHOME", [this] { WEBHOME(); });
  method("WEBUPDATEAM", [this] { WEBUPDATEAM(); });
  method("WEBSPECIALS", [this] { WEBSPECIALS(); });
  method("FILEEXIT", [this] { FILEEXIT(); });
  method("FILEOPEN", [this] { FILEOPEN(); });
  method("FILEPRINTERSETUP", [this] { FILEPRINTERSETUP(); });
  method("WINDOWCASCADE", [this] { WINDOWCASCADE(); });
  method("WINDOWICON", [this] { WINDOWICON(); });
  method("WINDOWTILE", [this] { WINDOWTILE(); });
}

STANDARDSHELLWINDOW::~STANDARDSHELLWINDOW() = default;

void STANDARDSHELLWINDOW::buildMenu(bool customFormats) {
  auto* menu = new STANDARDSHELLMENU(this);
  // A fresh menu carries every item of the resource, so the Custom formats item is deleted when it
  // must not show, and the toolbar names are registered again.
  if (!customFormats) menu->DELETEITEM(22241);
  for (const auto& c : kToolbarCommands) menu->REGISTERITEM(c.id, c.name, c.caption);
  MENU(menu);
}

void STANDARDSHELLWINDOW::showCustomFormatsItem(bool show) {
  // The menu is rebuilt only when the item's presence differs from the wanted state.
  if (MENU() && MENU()->HASITEM(22241) != show) buildMenu(show);
}

bool STANDARDSHELLWINDOW::HASMETHOD(std::string_view name) const {
  return SHELLWINDOW::HASMETHOD(name) || findShellCommand(name) != nullptr;
}

bool STANDARDSHELLWINDOW::CALLMETHOD(std::string_view name) {
  // The window's own methods take precedence over a registered command of the same name.
  if (SHELLWINDOW::HASMETHOD(name)) return SHELLWINDOW::CALLMETHOD(name);
  if (const ShellCommand* command = findShellCommand(name)) {
    const ShellCommand keep = *command;  // the command may unregister itself
    keep(*this);
    return true;
  }
  return false;
}

// --- designers ---------------------------------------------------------------------------------

void STANDARDSHELLWINDOW::removePreview() {
  // OTSIZE is a guarded pointer, so a preview window already destroyed elsewhere reads as null
  // here.
  if (OTSIZE) OTSIZE->DESTROY();
  OTSIZE = nullptr;
}

void STANDARDSHELLWINDOW::openTickets(std::string_view command, const std::string& formatArg) {
  removePreview();
  // An empty argument takes the command's default, so OPENTICKETS5 with "" passes "T5012". With no
  // factory registered nothing opens, but the preview is still removed.
  const std::string arg = formatArg.empty() ? std::string(DEFAULTFORMATARG(command)) : formatArg;
  if (const auto& factory = ticketsFactory()) factory(*this, arg);
}

void STANDARDSHELLWINDOW::OPENTICKETS3(const std::string& a) { openTickets("OPENTICKETS3", a); }
void STANDARDSHELLWINDOW::OPENTICKETS5(const std::string& a) { openTickets("OPENTICKETS5", a); }
void STANDARDSHELLWINDOW::OPENTICKETS6(const std::string& a) { openTickets("OPENTICKETS6", a); }
void STANDARDSHELLWINDOW::OPENTICKETS6D(const std::string& a) { openTickets("OPENTICKETS6D", a); }
void STANDARDSHELLWINDOW::OPENTICKETS8(const std::string& a) { openTickets("OPENTICKETS8", a); }
void STANDARDSHELLWINDOW::OPENTICKETS10(const std::string& a) { openTickets("OPENTICKETS10", a); }
void STANDARDSHELLWINDOW::OPENCUSTOM(const std::string& a) { openTickets("OPENCUSTOM", a); }

void STANDARDSHELLWINDOW::OPENAUCTION() {
  removePreview();
  if (const auto& factory = auctionFactory()) factory(*this);
}

void STANDARDSHELLWINDOW::OPENBYNAME(std::string_view command, const std::string& formatArg) {
  // OPENAUCTION is tested first because it has no default format argument; any other name opens a
  // ticket designer only if DEFAULTFORMATARG knows it.
  if (command == "OPENAUCTION")
    OPENAUCTION();
  else if (!DEFAULTFORMATARG(command).empty())
    openTickets(command, formatArg);
}

// --- utilities, help, online -------------------------------------------------------------------

void STANDARDSHELLWINDOW::PRINTSET() {
  // The dialog lives on the stack and is destroyed explicitly once SHOW returns.
  PRINTSETDLG dialog(this);
  dialog.SHOW();
  dialog.DESTROY();
}

void STANDARDSHELLWINDOW::HELPCONTENTS() {
  if (auto* help = HELPDISPLAY()) help->SHOW("Introduction");
}
void STANDARDSHELLWINDOW::HELPINDEX() {
  if (auto* help = HELPDISPLAY()) help->SHOW("HelpIndex");
}
void STANDARDSHELLWINDOW::HELPUSINGHELP() {
  if (auto* help = HELPDISPLAY()) help->SHOW("HelpOnHelp");
}

void STANDARDSHELLWINDOW::WEBHOME() { openUrl(this, kWebHome); }
void STANDARDSHELLWINDOW::WEBUPDATEAM() { openUrl(this, kWebUpdate); }
void STANDARDSHELLWINDOW::WEBSPECIALS() { openUrl(this, kWebSpecials); }

// --- exit --------------------------------------------------------------------------------------

bool STANDARDSHELLWINDOW::closeChildrenForExit() {
  // The flag is on while the children close. Any child still alive afterwards means a designer
  // refused, so the flag is cleared again.
  LQUITING = true;
  CLOSEALLCHILDREN();
  for (Window* child : children())
    if (child && !child->isDestroyed()) {
      // A designer kept itself open (the user chose to stay): the exit is off.
      LQUITING = false;
      return false;
    }
  return true;
}

// A cancelled run whose print server has not answered yet is withdrawn only while the program
// runs: the user says whether to exit all the same, before any designer closes. Cancel, the
// default, keeps the program.
bool STANDARDSHELLWINDOW::mayExitBeforeWithdrawals() {
  const std::vector<platform::printing::PromisedWithdrawal> waiting = platform::printing::promisedWithdrawals();
  if (waiting.empty()) return true;
  std::string text;
  // Several waiting runs are joined into one message, separated by blank lines.
  for (const auto& w : waiting) {
    if (!text.empty()) text += "\n\n";
    text += "The print server of the printer " + w.printer +
            (w.busy ? " was busy when a print run was cancelled: " : " has not yet answered the Cancel of a print run: ") +
            w.sheets + ", may still print. They are withdrawn once it answers, while the program stays open.";
  }
  text += "\n\nExit anyway?";
  return messageBox(this, "Exit", text, BOXOKCANCEL + BOXICONQUESTION + BOXDEFBUTTON2) == BOXREPLYOK;
}

// Every way out (Exit, the close box, the window manager) comes here first, once: the user's
// answer, then the designers; the window ends after.
bool STANDARDSHELLWINDOW::readyToExit() {
  // Once one close path has passed, later ones such as QUERYCLOSE after FILEEXIT pass without
  // asking again.
  if (exiting_) return true;
  // The withdrawal question comes first, so refusing it leaves every designer open. If a designer
  // refuses, exiting_ stays false and the next attempt asks both again.
  if (!mayExitBeforeWithdrawals() || !closeChildrenForExit()) return false;
  exiting_ = true;
  removePreview();
  return true;
}

void STANDARDSHELLWINDOW::FILEEXIT() {
  // ENDWINDOW runs only when this call is the one that passes readyToExit; after an earlier pass
  // it returns at once.
  if (exiting_ || !readyToExit()) return;
  ENDWINDOW();
}

bool STANDARDSHELLWINDOW::QUERYCLOSE() { return readyToExit(); }

void STANDARDSHELLWINDOW::CLOSE() {
  // The base close runs first; FILEEXIT then asks readyToExit unless an earlier pass already set
  // exiting_.
  SHELLWINDOW::CLOSE();
  FILEEXIT();
}

// --- size handling and the format preview ------------------------------------------------------

void STANDARDSHELLWINDOW::RESIZE(const ResizeEvent& event) {
  SHELLWINDOW::RESIZE(event);
  // After a resize, the active child readjusts its active object, but only if it is a data window.
  if (auto* child = dynamic_cast<DATAWINDOW*>(GETACTIVECHILD())) child->UPDATEACTIVEOBJECT();
}

void STANDARDSHELLWINDOW::MENUSELECT(const MenuSelectEvent& event) {
  SHELLWINDOW::MENUSELECT(event);
  // No preview is shown while the designer toolbar is visible; otherwise the old preview always
  // goes before a new one is looked up.
  if (TOOLBAR() && TOOLBAR()->ISVISIBLE()) return;
  removePreview();
  const auto preview = PREVIEWFORITEM(event.NAMEID());
  if (!preview) return;
  auto* window = new TSIZE(this, std::string(preview->bitmap));
  OTSIZE = window;
  const int top = CANVASAREA().top();
  // The preview sits 200 pixels in and above the canvas top by its offset, its height and 2. With
  // top 60, offset 17 and height 30, the origin's y is 11.
  window->ORIGIN(Point{200, top - preview->offset - window->SIZE().height - 2});
  window->SHOW();
}

// --- the spare menu's commands -----------------------------------------------------------------

void STANDARDSHELLWINDOW::FILEOPEN() {
  OPENDIALOG dialog(this, "*.dbf");
  // A cancelled dialog or an empty name opens nothing.
  if (dialog.SHOW() && !dialog.FILENAME().empty()) DOOPENFILE(dialog.FILENAME(), dialog.READONLY());
}

void STANDARDSHELLWINDOW::DOOPENFILE(const std::string& fileName, bool readOnly) {
  // Names from any caller are checked here; a table opens read-only or not as asked, in form view.
  if (!ISDBFNAME(fileName)) {
    messageBox(this, "File Open Error", "Cannot open " + fileName + " - Not a DBF file", BOXOK);
    return;
  }
  auto* window = new STDDATAWINDOW(this, fileName, readOnly);
  window->VIEWFORM();
  window->SHOW();
}

void STANDARDSHELLWINDOW::FILEPRINTERSETUP() {
  if (printDevice_) printDevice_->SETUP(this);
}

void STANDARDSHELLWINDOW::WINDOWCASCADE() { ARRANGECHILDREN(ARRANGECASCADE); }
void STANDARDSHELLWINDOW::WINDOWICON() { ARRANGECHILDREN(ARRANGEASICONS); }
void STANDARDSHELLWINDOW::WINDOWTILE() { ARRANGECHILDREN(ARRANGETILE); }
