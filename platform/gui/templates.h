// Dialog, menu and accelerator templates: the resource data windows and menus are built from.
// Plain constexpr-friendly data (string_view, span), so resource tables can be written as
// static arrays. Dialog rectangles are in dialog units of the template's font, measured from
// the top left of the client area as resource editors give them; the window layer converts
// them to pixels and to its bottom-left, y-up coordinates.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace platform::gui {

enum class ControlKind {
  FixedText,
  GroupBox,
  PushButton,
  DefPushButton,
  RadioButton,
  CheckBox,
  SingleLineEdit,
  MultiLineEdit,
  RichEdit,
  ListBox,
  ComboBox,
  Bitmap,  // static picture control showing the bitmap resource named by text
  Icon,    // static icon control showing the icon resource named by text
  Custom,  // a custom control; the window class creates its own control on this place
  Frame,   // bordered static rectangle, e.g. the place of a subform
  UpDown,  // up-down (spinner) control
  ListView,  // report list view
};

enum class TextAlign { Left, Center, Right };

// Style bits a control template may carry (besides its kind).
namespace style {
constexpr std::uint32_t Group = 0x0001;       // starts a new radio group
constexpr std::uint32_t Border = 0x0002;      // draws a border
constexpr std::uint32_t VScroll = 0x0004;     // vertical scroll bar
constexpr std::uint32_t HScroll = 0x0008;     // horizontal scroll bar
constexpr std::uint32_t WantReturn = 0x0010;  // multi-line edits: Return starts a new line
constexpr std::uint32_t Sorted = 0x0020;      // list and combo boxes keep their items sorted
constexpr std::uint32_t DropDownList = 0x0040;  // combo box without an edit part
constexpr std::uint32_t Disabled = 0x0080;
constexpr std::uint32_t Hidden = 0x0100;
constexpr std::uint32_t ReadOnly = 0x0200;
constexpr std::uint32_t Number = 0x0400;      // edits accept digits only
constexpr std::uint32_t MultiSelect = 0x0800; // list boxes and list views
constexpr std::uint32_t Horizontal = 0x1000;  // up-down controls: left and right arrows
}  // namespace style

struct ControlTemplate {
  int id = 0;
  ControlKind kind = ControlKind::FixedText;
  std::string_view name;  // label name the code knows the control by ("" when it has none)
  std::string_view text;  // caption, or the resource name for bitmap and icon controls
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units, origin top left of the client area
  TextAlign align = TextAlign::Left;
  std::uint32_t styles = 0;  // bits of platform::gui::style
};

enum class DialogFrame {
  Modal,           // frame, caption and system menu
  Resizable,       // resizable frame with caption, minimise and maximise boxes
  PopupNoCaption,  // borderless popup without title bar
  Child,           // child window without caption or frame
};

struct DialogTemplate {
  std::string_view name;     // resource name, e.g. "PrintSetDlg"
  std::string_view caption;  // window text
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::string_view fontFace;
  int fontPoints = 8;
  DialogFrame frame = DialogFrame::Modal;
  bool centered = false;
  std::span<const ControlTemplate> controls;
};

enum class MenuEntryKind { Popup, Item, Separator };

// One menu resource entry. Entries are listed in menu order; depth 0 is the menu bar,
// an entry of depth n+1 belongs to the closest popup of depth n above it.
struct MenuEntry {
  int depth = 0;
  MenuEntryKind kind = MenuEntryKind::Item;
  int id = 0;                    // command id; 0 for separators
  std::string_view caption;      // "&" marks the mnemonic, "\t" starts the shortcut text
  std::string_view name;         // registered name: a method, or a dialog class ("" = none yet)
  std::string_view description;  // status text, "" when none
  std::string_view helpContext;  // "" when none
};

struct AcceleratorEntry {
  std::string_view keys;  // in QKeySequence portable form, e.g. "Alt+F4"
  int id = 0;
};

struct MenuTemplate {
  std::string_view name;
  std::span<const MenuEntry> entries;
  std::span<const AcceleratorEntry> accelerators;
};

}  // namespace platform::gui
