/*
 * Builds the "Print Auction Sheets" form from a fixed control template and ties its quantity,
 * start, sequencing and prefix controls to the shared numbering behaviour. AUSTDPRINTDLG creates
 * the form and caps how much can be typed in the two edit boxes. AUPRINTDLG layers
 * NumberedPrintDialog over the same controls by their ids, proposes a starting number and turns
 * numbering off when the run has no number field. Every button click goes first to the form's own
 * handling, then to the numbering logic by the button's name.
 */
#include "auction/fields_printing/au_print_dlg.h"

#include "platform/runtime/strings.h"
#include "printing/tk_print_dlg.h"

using namespace platform::gui;

namespace {

using K = ControlKind;
namespace st = platform::gui::style;

// Ids of the controls NumberedPrintDialog reads and writes; each must match an id in kControls, or
// numbering would act on the wrong control or on none.
constexpr int kQuantity = 104;
constexpr int kStart = 107;
constexpr int kConsecutive = 109;
constexpr int kBooklets = 110;
constexpr int kPrefix = 113;

// Each entry gives the id, kind, name and caption, then position and size; the edit boxes also
// take left alignment and number-only, bordered styles.
constexpr ControlTemplate kControls[] = {
    {100, K::PushButton, "PUSHBUTTON1", "&Print", 194, 20, 54, 12},
    {101, K::PushButton, "PUSHBUTTON2", "&Setup", 194, 48, 54, 12},
    {102, K::PushButton, "PUSHBUTTON3", "&Cancel", 194, 75, 54, 13},
    {103, K::PushButton, "PUSHBUTTON4", "&Adjustments", 194, 103, 54, 12},
    {104, K::SingleLineEdit, "SINGLELINEEDIT1", "", 125, 105, 28, 12, TextAlign::Left, st::Number | st::Border},
    {105, K::FixedText, "FIXEDTEXT1", "Enter number of sheets required", 9, 107, 107, 13},
    {106, K::FixedText, "FIXEDTEXT2", "Enter starting number", 9, 91, 97, 12},
    {107, K::SingleLineEdit, "SINGLELINEEDIT2", "", 125, 88, 45, 12, TextAlign::Left, st::Number | st::Border},
    {108, K::GroupBox, "GROUPBOX1", "Select number sequencing", 8, 8, 180, 45},
    {109, K::RadioButton, "RADIOBUTTON1", "Number consecutively", 16, 21, 119, 11},
    {110, K::RadioButton, "RADIOBUTTON2", "Number for booklets", 16, 35, 170, 11},
    {111, K::FixedText, "FIXEDTEXT3",
     "If desired, leading zeros should be entered immediately before the 'starting ticket number' (for example, '001').",
     35, 60, 152, 28},
    {112, K::FixedText, "FIXEDTEXT4", "Note:", 9, 59, 21, 13},
    {113, K::CheckBox, "CHECKBOX1", "Print ''No. ''  before each number", 10, 123, 149, 11},
};

constexpr DialogTemplate kAUStdPrintDlg{"AUStdPrintDlg", "Print Auction Sheets", 37, 46, 263, 141, "MS Shell Dlg", 8,
                                        DialogFrame::Modal, false, kControls};

}  // namespace

const DialogTemplate& AUSTDPRINTDLG::RESOURCE() { return kAUStdPrintDlg; }

AUSTDPRINTDLG::AUSTDPRINTDLG(Window* owner) : DIALOGWINDOW(owner, kAUStdPrintDlg, true) {
  // The quantity takes at most 3 characters and the starting number at most 6.
  control<SINGLELINEEDIT>(kQuantity)->LIMITTEXT(3);
  control<SINGLELINEEDIT>(kStart)->LIMITTEXT(6);
}

AUPRINTDLG::AUPRINTDLG(PrintRunContext& run)
    : AUSTDPRINTDLG(run.designer()),
      NumberedPrintDialog(*this, run, NumberingControls{kQuantity, kStart, kConsecutive, kBooklets, kPrefix}) {
  startNumbering("001");
  // Construction order matters: the proposed start is set before numbering may be switched off for
  // a run without a number field.
  if (!run.hasNumberField()) enableNumbering(false);
}

// The width of 3 matches the quantity box's three-character limit.
void AUPRINTDLG::showQuantity(long quantity) { setText(kQuantity, platform::Str(quantity, 3)); }

void AUPRINTDLG::BUTTONCLICK(const ControlEvent& event) {
  // The form handles the click before the numbering logic sees the button's name.
  AUSTDPRINTDLG::BUTTONCLICK(event);
  numberingButton(event.NAME());
}
