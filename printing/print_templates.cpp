/*
 * Defines the four dialog resources that print_templates.h declares, each from a table of control
 * templates kept here. A control row gives an id, a kind, a name and a caption, then numbers that
 * place and size the control, with an alignment and style where it needs them. Ids start at 100 in
 * every table, so they are unique only within one dialog.
 */
#include "printing/print_templates.h"

namespace printing {
namespace {

using platform::gui::ControlKind;
using platform::gui::ControlTemplate;
using platform::gui::DialogFrame;
using platform::gui::DialogTemplate;
using platform::gui::TextAlign;
namespace style = platform::gui::style;

// Raffle dialog controls. The two radio buttons inside the sequencing group box choose between
// consecutive and booklet numbering. The count and starting-number edits take only numbers, and
// the note beside them asks for leading zeros to be typed into the starting number itself, as in
// '001'. The print mode list is a drop-down list, so only its own entries can be picked.
constexpr ControlTemplate kTKStdPrintControls[] = {
    {100, ControlKind::PushButton, "PUSHBUTTON1", "&Print", 194, 32, 54, 12},
    {101, ControlKind::PushButton, "PUSHBUTTON2", "&Setup", 194, 59, 54, 12},
    {102, ControlKind::PushButton, "PUSHBUTTON3", "&Cancel", 194, 86, 54, 13},
    {103, ControlKind::PushButton, "PUSHBUTTON4", "&Adjustments", 194, 113, 54, 12},
    {104, ControlKind::SingleLineEdit, "SINGLELINEEDIT1", "", 128, 113, 28, 13, TextAlign::Left, style::Number},
    {105, ControlKind::FixedText, "FIXEDTEXT1", "Enter number of tickets required", 10, 116, 110, 13},
    {106, ControlKind::FixedText, "FIXEDTEXT2", "Enter starting ticket number", 10, 100, 112, 13},
    {107, ControlKind::SingleLineEdit, "SINGLELINEEDIT2", "", 128, 99, 45, 12, TextAlign::Left, style::Number},
    {108, ControlKind::GroupBox, "GROUPBOX1", "Select number sequencing", 9, 23, 172, 39},
    {109, ControlKind::RadioButton, "RADIOBUTTON1", "Number consecutively", 18, 33, 119, 11},
    {110, ControlKind::RadioButton, "RADIOBUTTON2", "Number for booklets", 18, 46, 112, 11},
    {111, ControlKind::CheckBox, "CHECKBOX1", "Print ''No. ''  before each ticket number", 10, 134, 142, 11},
    {112, ControlKind::FixedText, "FIXEDTEXT3", "Note:", 9, 66, 21, 11},
    {113, ControlKind::FixedText, "FIXEDTEXT4",
     "If desired, leading zeros should be entered immediately before the 'starting ticket number' (for example, '001').",
     36, 67, 149, 29},
    {114, ControlKind::ComboBox, "COMBOBOX1", "", 74, 5, 176, 72, TextAlign::Left, style::DropDownList},
    {115, ControlKind::FixedText, "FIXEDTEXT5", "Select print mode:", 10, 6, 60, 12},
};

// Theater dialog controls. The list view lets several seating blocks be selected at once; these
// are the blocks the run's seat list is rebuilt from. The theater list is sorted, so its entries
// show in order whatever order they are added in.
constexpr ControlTemplate kTTPrintControls[] = {
    {100, ControlKind::FixedText, "FIXEDTEXT1", "Select all seating blocks for this print job:", 12, 46, 135, 11},
    {101, ControlKind::FixedText, "FIXEDTEXT2", "Select theater:", 19, 27, 51, 11},
    {102, ControlKind::ListView, "LISTVIEW1", "", 12, 57, 434, 121, TextAlign::Left, style::MultiSelect | style::Border},
    {103, ControlKind::ComboBox, "COMBOBOX1", "", 72, 25, 154, 72, TextAlign::Left, style::Sorted},
    {104, ControlKind::PushButton, "PUSHBUTTON1", "&Print", 60, 187, 53, 12},
    {105, ControlKind::PushButton, "PUSHBUTTON2", "&Setup", 152, 187, 53, 12},
    {106, ControlKind::PushButton, "PUSHBUTTON3", "&Cancel", 248, 187, 54, 12},
    {107, ControlKind::PushButton, "PUSHBUTTON4", "&Adjustments", 339, 187, 53, 12},
    {108, ControlKind::ComboBox, "COMBOBOX2", "", 72, 4, 175, 72},
    {109, ControlKind::FixedText, "FIXEDTEXT3", "Select print mode:", 8, 7, 62, 12},
};

// Adjustments dialog controls. Each up-down control sits beside a read-only edit that shows its
// value, so the value changes only through the spinner. The left/right and up/down offsets are in
// 1/32 inch, which PrintUnits counts only from 1 to 64 either way. The scale is in percent,
// counted only from 1 to 20 either way. The check box chooses whether the adjustments are kept
// with the format named in the last text.
constexpr ControlTemplate kPrintAdjustControls[] = {
    {100, ControlKind::GroupBox, "GROUPBOX1", "Adjust printer output registration", 9, 6, 137, 135},
    {101, ControlKind::UpDown, "HORIZONTALSPINNER1", "", 40, 59, 75, 12},
    {102, ControlKind::SingleLineEdit, "SINGLELINEEDIT1", "", 41, 46, 75, 13, TextAlign::Left, style::ReadOnly},
    {103, ControlKind::UpDown, "VERTICALSPINNER1", "", 42, 112, 14, 19},
    {104, ControlKind::SingleLineEdit, "SINGLELINEEDIT2", "", 55, 113, 61, 17, TextAlign::Left, style::ReadOnly},
    {105, ControlKind::FixedText, "FIXEDTEXT1", "Move printed output left/right in 1/32 inch increments:", 20, 23, 122, 18},
    {106, ControlKind::FixedText, "FIXEDTEXT2", "Move printed output up/down in 1/32 inch increments:", 20, 88, 122, 17},
    {107, ControlKind::GroupBox, "GROUPBOX2", "Scale printed output", 156, 6, 132, 135},
    {108, ControlKind::UpDown, "VERTICALSPINNER2", "", 176, 107, 13, 19},
    {109, ControlKind::SingleLineEdit, "SINGLELINEEDIT3", "", 189, 108, 81, 17, TextAlign::Left, style::ReadOnly},
    {110, ControlKind::FixedText, "FIXEDTEXT3", "Scale printed output per diagram below (maximum of +/- 20% .", 169, 25, 109, 19},
    {111, ControlKind::PushButton, "PUSHBUTTON1", "&OK", 91, 186, 53, 12},
    {112, ControlKind::PushButton, "PUSHBUTTON2", "&Cancel", 158, 186, 53, 12},
    {113, ControlKind::CheckBox, "CHECKBOX1",
     "Save adjustments for selected format and use whenever this format is selected.", 19, 145, 269, 17},
    {114, ControlKind::FixedText, "FIXEDTEXT4", "Selected format is: ", 31, 161, 61, 13},
    {115, ControlKind::FixedText, "FIXEDTEXT5", "None", 95, 161, 196, 13},
};

// The abort box holds a progress text and a single Cancel button, the Cancel that
// PrintRunContext::cancelRun answers by leaving no tickets.
constexpr ControlTemplate kPrintAbortControls[] = {
    {100, ControlKind::FixedText, "FIXEDTEXT1", "Print job in progress . .", 10, 12, 77, 12},
    {101, ControlKind::PushButton, "PUSHBUTTON1", "&Cancel", 99, 11, 53, 13},
};

}  // namespace

const DialogTemplate kTKStdPrintDlg{"TKStdPrintDlg", "Print Raffle Tickets", 41, 49, 263, 154, "MS Shell Dlg", 8,
                                    DialogFrame::Modal, false, kTKStdPrintControls};
const DialogTemplate kTTPrintDlg{"TTPrintDlg", "Print theater tickets", 118, 83, 456, 211, "MS Shell Dlg", 8,
                                 DialogFrame::Modal, false, kTTPrintControls};
const DialogTemplate kPrintAdjustDlg{"PrintAdjustDlg", "Print adjustments", 28, 21, 299, 212, "MS Sans Serif", 8,
                                     DialogFrame::Modal, false, kPrintAdjustControls};
const DialogTemplate kPrintAbortDlg{"PrintAbortDlg", "Printing . . .", 8, 20, 166, 36, "MS Sans Serif", 8,
                                    DialogFrame::Modal, false, kPrintAbortControls};

}  // namespace printing
