#include "resources/templates.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace resources {
namespace {

using K = ControlKind;
using A = TextAlign;
namespace st = platform::gui::style;

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// --- dialogs ---------------------------------------------------------------------------------

constexpr std::array kSplashControls{
    ControlTemplate{100, K::Bitmap, "", "SPLASH_BMP", 0, 0, 150, 209},
};

constexpr std::array kPrintSetControls{
    ControlTemplate{100, K::GroupBox, "GROUPBOX1", "Type of printer manual feed", 10, 5, 102, 43},
    ControlTemplate{101, K::RadioButton, "RADIOBUTTON1", "Edge justified", 20, 18, 80, 11, A::Left, st::Group},
    ControlTemplate{102, K::RadioButton, "RADIOBUTTON2", "Centered", 20, 29, 80, 11},
    ControlTemplate{103, K::PushButton, "PUSHBUTTON1", "&Update", 44, 83, 54, 13},
    ControlTemplate{104, K::PushButton, "PUSHBUTTON2", "&Cancel", 162, 83, 53, 13},
    ControlTemplate{105, K::GroupBox, "GROUPBOX2", "When printing landscape", 147, 5, 102, 43},
    ControlTemplate{106, K::RadioButton, "RADIOBUTTON3", "Right edge exits first", 157, 18, 82, 11, A::Left, st::Group},
    ControlTemplate{107, K::RadioButton, "RADIOBUTTON4", "Left edge exits first", 157, 29, 83, 11},
    ControlTemplate{108, K::CheckBox, "CHECKBOX1", "Allow print jobs to be spooled.", 20, 54, 108, 11},
    ControlTemplate{109, K::CheckBox, "CHECKBOX2", "Reverse print font rotation.", 157, 55, 97, 11},
    ControlTemplate{110, K::CheckBox, "CHECKBOX3", "Set printer paper size parameters", 20, 67, 119, 11},
};

constexpr std::array kHelpAboutControls{
    ControlTemplate{100, K::DefPushButton, "PUSHBUTTON1", "OK", 199, 86, 53, 15},
    ControlTemplate{101, K::FixedText, "FIXEDTEXT1", "Admitron for Windows 95/98, ME, NT, 2000, XP", 50, 8, 179, 12, A::Center},
    ControlTemplate{104, K::FixedText, "FIXEDTEXT4", "Version 1.09.0007", 51, 21, 167, 12, A::Center},
    ControlTemplate{102, K::FixedText, "FIXEDTEXT2", "Ticket Printing Software", 51, 34, 167, 12, A::Center},
    ControlTemplate{103, K::FixedText, "FIXEDTEXT3", "Written and supported by the Admitron team", 31, 48, 213, 12, A::Center},
    ControlTemplate{106, K::FixedText, "FIXEDTEXT5", "Tel 555-0100   Fax 555-0199", 70, 60, 129, 12},
    ControlTemplate{107, K::FixedText, "FIXEDTEXT6", "admitron.example", 95, 72, 76, 12},
    ControlTemplate{105, K::Icon, "", "AM_LOGO", 17, 12, 21, 20},
};

constexpr std::array kMailControls{
    ControlTemplate{100, K::RichEdit, "RICHEDIT1", "", 20, 20, 250, 120, A::Left, st::VScroll | st::Border | st::WantReturn},
    ControlTemplate{101, K::PushButton, "PBCANCEL", "Cancel", 200, 150, 50, 14},
    ControlTemplate{102, K::PushButton, "PBSEND", "Send", 20, 150, 50, 14},
};

constexpr std::array kDialogs{
    DialogTemplate{"SplashScreen", "Dialog Caption", 0, 0, 150, 210, "MS Shell Dlg", 8,
                   DialogFrame::PopupNoCaption, true, kSplashControls},
    DialogTemplate{"PrintSetDlg", "Printer Setup", 0, 0, 263, 104, "MS Shell Dlg", 8,
                   DialogFrame::Modal, true, kPrintSetControls},
    DialogTemplate{"HelpAbout", "About Admitron", 165, 102, 261, 108, "MS Shell Dlg", 8,
                   DialogFrame::Modal, false, kHelpAboutControls},
    DialogTemplate{"TSize", "Dialog Caption", 0, 0, 10, 10, "MS Shell Dlg", 8,
                   DialogFrame::Child, false, {}},
    DialogTemplate{"MailDlg", "Mail", 6, 17, 290, 177, "MS Sans Serif", 8,
                   DialogFrame::Resizable, false, kMailControls},
};

// --- menus -----------------------------------------------------------------------------------

using M = MenuEntryKind;

constexpr std::array kStandardShellMenu{
    MenuEntry{0, M::Popup, 22234, "&Selection", "FILE", "", "File"},
    MenuEntry{1, M::Item, 22235, "&3-up ticket w/ 1 stub", "OPENTICKETS3"},
    MenuEntry{1, M::Item, 22236, "&5-up ticket w/ 1 stub", "OPENTICKETS5"},
    MenuEntry{1, M::Item, 22237, "&6-up ticket w/ 1 stub", "OPENTICKETS6"},
    MenuEntry{1, M::Item, 22238, "6-up ticket w/ &2 stubs", "OPENTICKETS6D"},
    MenuEntry{1, M::Item, 22239, "&8-up ticket w/ no stub", "OPENTICKETS8"},
    MenuEntry{1, M::Item, 22240, "&10-up ticket w/ 1 stub", "OPENTICKETS10"},
    MenuEntry{1, M::Item, 22241, "&Custom formats", "OPENCUSTOM"},
    MenuEntry{1, M::Separator, 0, "", ""},
    MenuEntry{1, M::Item, 22243, "&2-up auction sheet", "OPENAUCTION"},
    MenuEntry{1, M::Separator, 0, "", ""},
    MenuEntry{1, M::Item, 22245, "E&xit\tAlt+F4", "FILEEXIT", "End of application", "File_Exit"},
    MenuEntry{0, M::Popup, 22246, "&Utilities", "_UTILITIES"},
    MenuEntry{1, M::Item, 22247, "&Printer Setup", "PRINTSET"},
    MenuEntry{1, M::Item, 22248, "&Theater Setup", "THEATERBLOCKS"},
    MenuEntry{1, M::Item, 22249, "&View images", "VIEWIMAGES"},
    MenuEntry{1, M::Item, 22250, "&Backup", "SAVEDATAFILES"},
    MenuEntry{1, M::Item, 22251, "&Restore", "GETDATAFILES"},
    MenuEntry{1, M::Popup, 22252, "&Export", "EXTKTDATA"},
    MenuEntry{2, M::Item, 22253, "&Ticket data", "EXTKTDATA"},
    MenuEntry{2, M::Item, 22254, "T&heater data", "EXSEATDATA"},
    MenuEntry{1, M::Popup, 22255, "&Import", "UTILITIES_IMPORT"},
    MenuEntry{2, M::Item, 22256, "&Ticket data", "IMTKTDATA"},
    MenuEntry{2, M::Item, 22257, "T&heater data", "IMSEATDATA"},
    MenuEntry{0, M::Popup, 22258, "&Help", "_HELP"},
    MenuEntry{1, M::Item, 22259, "User &Manual", "HELPCONTENTS"},
    MenuEntry{1, M::Item, 22260, "&Index", "HELPINDEX"},
    MenuEntry{1, M::Item, 22261, "&Using Help", "HELPUSINGHELP"},
    MenuEntry{1, M::Item, 22262, "&About...", "HELPABOUT"},
    MenuEntry{0, M::Popup, 22264, "&Online", "_ONLINE"},
    MenuEntry{1, M::Item, 22265, "&Home", "WEBHOME"},
    MenuEntry{1, M::Item, 22266, "&Update", "WEBUPDATEAM"},
    MenuEntry{1, M::Item, 22267, "&Specials", "WEBSPECIALS"},
};

constexpr std::array kStandardShellAccelerators{
    AcceleratorEntry{"Alt+F4", 22245},
};

constexpr std::array kEmptyShellMenu{
    MenuEntry{0, M::Popup, 16043, "&File", "FILE", "", "File"},
    MenuEntry{1, M::Item, 32001, "&Open...\tCtrl+O", "FILEOPEN", "Open a file", "File_Open"},
    MenuEntry{1, M::Separator, 0, "", ""},
    MenuEntry{1, M::Item, 16046, "P&rint Setup...", "FILEPRINTERSETUP", "Setup printer options", "File_Printer_Setup"},
    MenuEntry{1, M::Separator, 0, "", ""},
    MenuEntry{1, M::Item, 16048, "&Send...", "MAILDLG", "Send Mail via MS Exchange", ""},
    MenuEntry{1, M::Separator, 0, "", ""},
    MenuEntry{1, M::Item, 16050, "E&xit\tAlt+F4", "FILEEXIT", "End of application", "File_Exit"},
    MenuEntry{0, M::Popup, 16051, "&Help", "HELP"},
    MenuEntry{1, M::Item, 16052, "&Index\tF1", "HELPINDEX", "Index of help", "Help_Index"},
    MenuEntry{1, M::Item, 16053, "&Using Help", "HELPUSINGHELP", "How to use help", "Help_UsingHelp"},
    MenuEntry{1, M::Separator, 0, "", ""},
    MenuEntry{1, M::Item, 32031, "&About...", "HELPABOUT", "About application", ""},
};

constexpr std::array kEmptyShellAccelerators{
    AcceleratorEntry{"Ctrl+O", 32001},
    AcceleratorEntry{"Alt+F4", 16050},
    AcceleratorEntry{"F1", 16052},
};

constexpr std::array kMenus{
    MenuTemplate{"StandardShellMenu", kStandardShellMenu, kStandardShellAccelerators},
    MenuTemplate{"EmptyShellMenu", kEmptyShellMenu, kEmptyShellAccelerators},
};

}  // namespace

const DialogTemplate* findDialog(std::string_view name) {
  for (const auto& d : kDialogs)
    if (sameName(d.name, name)) return &d;
  return nullptr;
}

const MenuTemplate* findMenu(std::string_view name) {
  for (const auto& m : kMenus)
    if (sameName(m.name, name)) return &m;
  return nullptr;
}

}  // namespace resources
