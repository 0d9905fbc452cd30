/*
 * Holds the program's dialog and menu resources as constexpr tables in the window layer's template
 * types, and finds one by name. Each dialog's control table gives every control an id, kind, name,
 * text, and position and size in dialog units. kDialogs then ties each control table to a dialog
 * name, caption, origin, size, font, frame kind and a flag. Menus are flat entry lists in which
 * the first field is the nesting level, and kMenus pairs each with its accelerators. findDialog
 * and findMenu scan these tables with a case-insensitive name match and return pointers into
 * static storage that stay valid for the whole run.
 */
#include "resources/templates.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace resources {
namespace {

using K = ControlKind;
using A = TextAlign;
namespace st = platform::gui::style;

// Lengths are compared first, so a name that is a prefix of another never matches, and
// std::equal's three-iterator form never reads past the end of b; "helpabout" matches "HelpAbout".
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast to unsigned char keeps bytes above 127 from reaching std::toupper as
           // negative values, which it does not accept; only ASCII letters fold.
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// --- dialogs ---------------------------------------------------------------------------------

constexpr std::array kSplashControls{
    ControlTemplate{100, K::Bitmap, "", "SPLASH_BMP", 0, 0, 150, 209},
};

// Arguments after the size are positional (alignment, then style), so the first radio button of
// each pair passes A::Left only to reach st::Group. Its partner has no Group style, which makes
// 101/102 and 106/107 two separate pairs in id order.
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

// Entries are not in id order: 104 sits between 101 and 102, and the icon 105 comes last. Code
// therefore reaches these controls by id (HELPABOUT colours control 104), not by position. The
// icon's text names the icon resource, which the resolver set in REGISTERCLASSES turns into an
// image, as SPLASH_BMP does for the bitmap above.
constexpr std::array kHelpAboutControls{
    ControlTemplate{100, K::DefPushButton, "PUSHBUTTON1", "OK", 199, 86, 53, 15},
    ControlTemplate{101, K::FixedText, "FIXEDTEXT1", "Admitron for Linux", 50, 8, 179, 12, A::Center},
    ControlTemplate{104, K::FixedText, "FIXEDTEXT4", "Version 1.09.0007", 51, 21, 167, 12, A::Center},
    ControlTemplate{102, K::FixedText, "FIXEDTEXT2", "Ticket Printing Software", 51, 34, 167, 12, A::Center},
    ControlTemplate{103, K::FixedText, "FIXEDTEXT3", "Written and supported by the Admitron team", 31, 48, 213, 12, A::Center},
    ControlTemplate{106, K::FixedText, "FIXEDTEXT5", "Tel 555-0100   Fax 555-0199", 70, 60, 129, 12},
    ControlTemplate{107, K::FixedText, "FIXEDTEXT6", "admitron.example", 95, 72, 76, 12},
    ControlTemplate{105, K::Icon, "", "AM_LOGO", 17, 12, 21, 20},
};

// Send sits at the left and Cancel at the right even though Cancel has the lower id. Button
// handlers in the window layer compare event names (as IMAGES does), so the names PBCANCEL and
// PBSEND are what must stay stable.
constexpr std::array kMailControls{
    ControlTemplate{100, K::RichEdit, "RICHEDIT1", "", 20, 20, 250, 120, A::Left, st::VScroll | st::Border | st::WantReturn},
    ControlTemplate{101, K::PushButton, "PBCANCEL", "Cancel", 200, 150, 50, 14},
    ControlTemplate{102, K::PushButton, "PBSEND", "Send", 20, 150, 50, 14},
};

// The designers' dialogs.
constexpr std::array kSaveLayoutControls{
    ControlTemplate{100, K::SingleLineEdit, "SINGLELINEEDIT1", "", 17, 27, 159, 13, A::Left, st::Border},
    ControlTemplate{101, K::FixedText, "FIXEDTEXT1", "Enter name of layout", 18, 10, 76, 12},
    ControlTemplate{102, K::PushButton, "PUSHBUTTON1", "&Save", 200, 17, 54, 12},
    ControlTemplate{103, K::PushButton, "PUSHBUTTON2", "&Cancel", 200, 47, 54, 12},
};

// The buttons line the right edge at x 214, with New beside the combo box and the rest beside the
// list box. Both the combo box and the list box carry st::Sorted and st::VScroll, and only the
// list box has a border.
constexpr std::array kSelectLayoutControls{
    ControlTemplate{100, K::PushButton, "PUSHBUTTON1", "&Open", 214, 85, 53, 12},
    ControlTemplate{101, K::PushButton, "PUSHBUTTON2", "&Rename", 214, 110, 53, 13},
    ControlTemplate{102, K::FixedText, "FIXEDTEXT1", "Selected format", 22, 6, 54, 11},
    ControlTemplate{103, K::FixedText, "FIXEDTEXT2", "Layouts for selected format", 22, 56, 126, 11},
    ControlTemplate{104, K::PushButton, "PUSHBUTTON3", "&Delete", 214, 135, 53, 12},
    ControlTemplate{105, K::PushButton, "PUSHBUTTON4", "&Cancel", 214, 159, 53, 12},
    ControlTemplate{106, K::ComboBox, "COMBOBOX1", "", 23, 17, 168, 72, A::Left,
                    st::DropDownList | st::Sorted | st::VScroll},
    ControlTemplate{107, K::PushButton, "PUSHBUTTON5", "&New", 214, 17, 53, 12},
    ControlTemplate{108, K::ListBox, "LISTBOX1", "", 21, 69, 168, 111, A::Left, st::Sorted | st::Border | st::VScroll},
};

// Same layout idea as the save dialog: one bordered edit line with a caption, here with OK and
// Cancel below it rather than to the right.
constexpr std::array kRenameLayoutControls{
    ControlTemplate{100, K::SingleLineEdit, "SINGLELINEEDIT1", "", 10, 19, 205, 13, A::Left, st::Border},
    ControlTemplate{101, K::PushButton, "PUSHBUTTON1", "&OK", 40, 41, 53, 12},
    ControlTemplate{102, K::PushButton, "PUSHBUTTON2", "&Cancel", 132, 41, 54, 12},
    ControlTemplate{103, K::FixedText, "FIXEDTEXT1", "Enter new name", 8, 6, 80, 12},
};

// The edit line here is 204 units wide, about the dialog's full 227-unit width less the margins.
constexpr std::array kEditDescControls{
    ControlTemplate{100, K::SingleLineEdit, "SINGLELINEEDIT1", "", 12, 23, 204, 12, A::Left, st::Border},
    ControlTemplate{101, K::FixedText, "FIXEDTEXT1", "Enter text for description field.", 12, 8, 156, 12},
    ControlTemplate{102, K::PushButton, "PUSHBUTTON1", "&OK", 35, 48, 53, 12},
    ControlTemplate{103, K::PushButton, "PUSHBUTTON2", "&Cancel", 130, 48, 53, 12},
};

// Fields in order: name used by findDialog, caption, x, y, width, height, font face, point size,
// frame kind, a flag, and the control table. TSize and Tickets are Child frames with an empty
// control list, so a dialog built from them starts with no controls. Names must differ ignoring
// case, because findDialog returns the first match. The image dialog is not listed here, since
// images.cpp keeps its own template.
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
    DialogTemplate{"Tickets", "Tickets", 0, 0, 83, 81, "MS Sans Serif", 8, DialogFrame::Child, false, {}},
    DialogTemplate{"DlgSaveLayout", "Save this layout", 6, 17, 274, 81, "MS Sans Serif", 8,
                   DialogFrame::Modal, false, kSaveLayoutControls},
    DialogTemplate{"DlgSelectLayout", "Select a ticket layout", 77, 50, 291, 191, "MS Sans Serif", 8,
                   DialogFrame::Modal, true, kSelectLayoutControls},
    DialogTemplate{"DlgRenameLayout", "Rename selected layout", 6, 17, 225, 61, "MS Sans Serif", 8,
                   DialogFrame::Modal, false, kRenameLayoutControls},
    DialogTemplate{"EditDesc", "Description field edit", 159, 115, 227, 74, "MS Sans Serif", 8,
                   DialogFrame::Modal, false, kEditDescControls},
};

// --- menus -----------------------------------------------------------------------------------

using M = MenuEntryKind;

// A level-0 entry is a bar popup, and each later entry one level deeper belongs to the nearest
// preceding entry one level up. The label's & marks the mnemonic, and text after \t shows a
// shortcut. The fifth field is the registered name, followed by optional hint and topic texts.
// Separators carry id 0 and empty names. The Export popup shares EXTKTDATA with its first item,
// but only the item issues the command.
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

// Binds Alt+F4 to 22245, the Exit item's id, so the key runs the same command as the item; the
// text after the tab in that item's label only displays the key.
constexpr std::array kStandardShellAccelerators{
    AcceleratorEntry{"Alt+F4", 22245},
};

// Every item whose label shows a shortcut after a tab has a matching key in
// kEmptyShellAccelerators: Open 32001 with Ctrl+O, Exit 16050 with Alt+F4, Index 16052 with F1.
// Unlike the standard menu, most items here carry both a hint and a topic text.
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

// Each id must equal an item id above; changing an item's id without changing this table leaves
// the key bound to no item or to another one.
constexpr std::array kEmptyShellAccelerators{
    AcceleratorEntry{"Ctrl+O", 32001},
    AcceleratorEntry{"Alt+F4", 16050},
    AcceleratorEntry{"F1", 16052},
};

// The designers' popup menus. Each holds one popup at the top level whose items make the menu;
// every id is registered with the name of the method its command runs (submenus and the
// top-level popup carry a label name but issue no command).
constexpr std::array kIMenu{
    MenuEntry{0, M::Popup, 22321, "&Image", "_IMAGE"},
    MenuEntry{1, M::Item, 22322, "&Add/Replace image", "SELECTIMAGE"},
};

// The Delete item runs CLEAR, not a command named after its label. Only the font and alignment
// items carry a hint text.
constexpr std::array kTMenu{
    MenuEntry{0, M::Popup, 22344, "Text", "_TEXT"},
    MenuEntry{1, M::Item, 22345, "&Undo", "UNDO"},
    MenuEntry{1, M::Separator, 0, "", ""},
    MenuEntry{1, M::Item, 22347, "C&ut", "CUT"},
    MenuEntry{1, M::Item, 22348, "C&opy", "COPY"},
    MenuEntry{1, M::Item, 22349, "&Paste", "PASTE"},
    MenuEntry{1, M::Item, 22350, "&Delete", "CLEAR"},
    MenuEntry{1, M::Separator, 0, "", ""},
    MenuEntry{1, M::Item, 22352, "&Font", "SELECTFONT", "Select a text font"},
    MenuEntry{1, M::Item, 22353, "&Left align", "LEFT", "Left align text"},
    MenuEntry{1, M::Item, 22354, "&Right align", "RIGHT", "Right align text"},
    MenuEntry{1, M::Item, 22355, "&Center", "CENTER", "Center text"},
};

// Nests four levels deep: theater seat, then Section, Row or Number, then Standard, 90 or 270.
// Several popups reuse an item's name (ADDNUMBERFIELD, ADDNUMERICSEAT), and the Row popup is named
// ADDALPHASEAT while its items run ADDALPHAROW. Because popups issue no command, none of these
// names run from the popup itself.
constexpr std::array kDMenu{
    MenuEntry{0, M::Popup, 25699, "Select", "_SELECT"},
    MenuEntry{1, M::Item, 25700, "Add an &image", "ADDIMAGE"},
    MenuEntry{1, M::Item, 25701, "Add a &text field", "ADDTEXTFIELD"},
    MenuEntry{1, M::Popup, 25702, "Add a &number field", "ADDNUMBERFIELD"},
    MenuEntry{2, M::Item, 25703, "&Standard Number", "ADDNUMBERFIELD"},
    MenuEntry{2, M::Item, 25704, "Rotate Number &90", "ADDNUMBERFIELD90"},
    MenuEntry{2, M::Item, 25705, "Rotate Number &270", "ADDNUMBERFIELD270"},
    MenuEntry{1, M::Popup, 25706, "Add a &description field", "SELECT_ADD_A_DESCRIPTION_FIELD"},
    MenuEntry{2, M::Item, 25707, "&Standard description", "ADDDESC"},
    MenuEntry{2, M::Item, 25708, "Rotate description &90", "ADDDESC90"},
    MenuEntry{2, M::Item, 25709, "Rotate description &270", "ADDDESC270"},
    MenuEntry{1, M::Popup, 25710, "Add a &theater seat", "SELECT_ADD_A_THEATER_SEAT"},
    MenuEntry{2, M::Popup, 25711, "&Section", "SELECT_ADD_A_THEATER_SEAT_SECTION"},
    MenuEntry{3, M::Item, 25712, "&Standard", "ADDSECTION"},
    MenuEntry{3, M::Item, 25713, "Rotate &90 degrees", "ADDSECTION90"},
    MenuEntry{3, M::Item, 25714, "Rotate &270 degrees", "ADDSECTION270"},
    MenuEntry{2, M::Popup, 25715, "&Row", "ADDALPHASEAT"},
    MenuEntry{3, M::Item, 25716, "&Standard", "ADDALPHAROW"},
    MenuEntry{3, M::Item, 25717, "Rotate &90 degrees", "ADDALPHAROW90"},
    MenuEntry{3, M::Item, 25718, "Rotate &270 degrees", "ADDALPHAROW270"},
    MenuEntry{2, M::Popup, 25719, "&Number", "ADDNUMERICSEAT"},
    MenuEntry{3, M::Item, 25720, "&Standard", "ADDNUMERICSEAT"},
    MenuEntry{3, M::Item, 25721, "Rotate &90 degrees", "ADDNUMERICSEAT90"},
    MenuEntry{3, M::Item, 25722, "Rotate &270 degrees", "ADDNUMERICSEAT270"},
    MenuEntry{1, M::Item, 25723, "&Reverse stub", "REVERSESTUB", "Move stub to opposite side"},
};

// Both items act on a text field: one removes it through DELETEBLOCK, the other starts a
// duplication through SELECTCOPY.
constexpr std::array kTDMenu{
    MenuEntry{0, M::Popup, 22638, "TextDelete", "_TEXTDELETE"},
    MenuEntry{1, M::Item, 22639, "&Delete text field", "DELETEBLOCK"},
    MenuEntry{1, M::Item, 22640, "D&uplicate this text field", "SELECTCOPY", "Select a text field to duplicate"},
};

// The first item runs SELECTIMAGE, the same command as the Add/Replace item of IMenu, under a
// different id.
constexpr std::array kIDMenu{
    MenuEntry{0, M::Popup, 25727, "ImageDelete", "_IMAGEDELETE"},
    MenuEntry{1, M::Item, 25728, "&Insert/replace image", "SELECTIMAGE"},
    MenuEntry{1, M::Item, 25729, "&Delete image", "DELETEIMAGE"},
    MenuEntry{1, M::Item, 25730, "Image &on top of background", "SETOVER"},
    MenuEntry{1, M::Item, 25731, "Image &beneath background", "SETUNDER"},
};

// Its top popup shares the name _SELECT with DMenu and DAMenu. Besides the two add items it offers
// only the page-size commands.
constexpr std::array kRDMenu{
    MenuEntry{0, M::Popup, 30047, "Select", "_SELECT"},
    MenuEntry{1, M::Item, 30048, "Add an &image", "ADDIMAGE"},
    MenuEntry{1, M::Item, 30049, "Add a &text field", "ADDTEXTFIELD"},
    MenuEntry{1, M::Item, 30050, "&Set page size", "SETSIZE"},
    MenuEntry{1, M::Item, 30051, "&Clear page size", "CLEARSIZE"},
};

// Ids 2022–2028 form a separate range from the other designer menus.
constexpr std::array kNMenu{
    MenuEntry{0, M::Popup, 2022, "Number", "_NUMBER"},
    MenuEntry{1, M::Item, 2023, "&Delete field", "DELETENUM"},
    MenuEntry{1, M::Item, 2024, "Change &font", "NUMFONT"},
    MenuEntry{1, M::Item, 2025, "&Arabic/Roman number", "NUMCHANGE"},
    MenuEntry{1, M::Item, 2026, "&Left align", "NUMBERLEFT"},
    MenuEntry{1, M::Item, 2027, "&Right align", "NUMBERRIGHT"},
    MenuEntry{1, M::Item, 2028, "&Center", "NUMBERCENTER"},
};

// Two commands only, PRINTIT and SAVE, under one popup.
constexpr std::array kPMenu{
    MenuEntry{0, M::Popup, 29934, "Preview functions", "_PREVIEW_FUNCTIONS"},
    MenuEntry{1, M::Item, 29935, "&Print this ticket", "PRINTIT"},
    MenuEntry{1, M::Item, 29936, "&Save this ticket", "SAVE"},
};

// Apart from DESCEDIT, every item runs the same named command as an NMenu item (DELETENUM, NUMFONT
// and the NUMBER alignments), each under its own id.
constexpr std::array kDEMenu{
    MenuEntry{0, M::Popup, 9127, "&Description", "_DESCRIPTION"},
    MenuEntry{1, M::Item, 9128, "&Edit field", "DESCEDIT"},
    MenuEntry{1, M::Item, 9129, "&Delete field", "DELETENUM"},
    MenuEntry{1, M::Item, 9130, "Change &font", "NUMFONT"},
    MenuEntry{1, M::Item, 9131, "&Left align", "NUMBERLEFT"},
    MenuEntry{1, M::Item, 9132, "&Right align", "NUMBERRIGHT"},
    MenuEntry{1, M::Item, 9133, "&Center", "NUMBERCENTER"},
};

// Holds the same add entries as DMenu without the theater seat branch, with the description popup
// placed before the number popup and ids in the 3737–3748 range.
constexpr std::array kDAMenu{
    MenuEntry{0, M::Popup, 3737, "Select", "_SELECT"},
    MenuEntry{1, M::Item, 3738, "Add an &image", "ADDIMAGE"},
    MenuEntry{1, M::Item, 3739, "Add a &text field", "ADDTEXTFIELD"},
    MenuEntry{1, M::Popup, 3740, "Add a &description field", "SELECT_ADD_A_DESCRIPTION_FIELD"},
    MenuEntry{2, M::Item, 3741, "&Standard description", "ADDDESC"},
    MenuEntry{2, M::Item, 3742, "Rotate description &90", "ADDDESC90"},
    MenuEntry{2, M::Item, 3743, "Rotate description &270", "ADDDESC270"},
    MenuEntry{1, M::Popup, 3744, "Add a &number field", "ADDNUMBERFIELD"},
    MenuEntry{2, M::Item, 3745, "&Standard Number", "ADDNUMBERFIELD"},
    MenuEntry{2, M::Item, 3746, "Rotate Number &90", "ADDNUMBERFIELD90"},
    MenuEntry{2, M::Item, 3747, "Rotate Number &270", "ADDNUMBERFIELD270"},
    MenuEntry{1, M::Item, 3748, "&Reverse stub", "REVERSESTUB", "Move stub to opposite side"},
};

// Names here are what findMenu matches, not the variable names. The empty braces give the popup
// menus an empty accelerator list, and only the two shell menus bind keys.
constexpr std::array kMenus{
    MenuTemplate{"StandardShellMenu", kStandardShellMenu, kStandardShellAccelerators},
    MenuTemplate{"EmptyShellMenu", kEmptyShellMenu, kEmptyShellAccelerators},
    MenuTemplate{"IMenu", kIMenu, {}},
    MenuTemplate{"TMenu", kTMenu, {}},
    MenuTemplate{"DMenu", kDMenu, {}},
    MenuTemplate{"TDMenu", kTDMenu, {}},
    MenuTemplate{"IDMenu", kIDMenu, {}},
    MenuTemplate{"RDMenu", kRDMenu, {}},
    MenuTemplate{"NMenu", kNMenu, {}},
    MenuTemplate{"PMenu", kPMenu, {}},
    MenuTemplate{"DEMenu", kDEMenu, {}},
    MenuTemplate{"DAMenu", kDAMenu, {}},
};

}  // namespace

// Scans the ten dialogs in table order. The returned pointer refers to a constexpr array with
// static storage, so callers may keep it. An unknown name gives nullptr, and the HELPABOUT
// constructor dereferences the result unchecked, so it relies on the HelpAbout entry staying here
// under that name.
const DialogTemplate* findDialog(std::string_view name) {
  for (const auto& d : kDialogs)
    if (sameName(d.name, name)) return &d;
  return nullptr;
}

// Scans the twelve menus in table order in the same way as findDialog, returning a pointer into
// static storage, or nullptr for an unknown name.
const MenuTemplate* findMenu(std::string_view name) {
  for (const auto& m : kMenus)
    if (sameName(m.name, name)) return &m;
  return nullptr;
}

}  // namespace resources
