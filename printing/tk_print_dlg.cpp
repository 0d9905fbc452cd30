/*
 * Builds the raffle print dialog on its form, together with the numbering logic it shares through
 * NumberedPrintDialog. The constructor proposes consecutive numbering from "1" with the prefix,
 * relabels the form for one-up formats and fills the mode list. Each button click goes first to
 * the form's own handler and then to numberingButton. There, Print reads the quantity, the start
 * and the prefix box into the members and leaves the end of the dialog to ENDNUMBEREDPRINT.
 * Choosing in the mode combo sets NPMODE and, on a numbered run, enables the numbering controls in
 * every mode but 2.
 */
#include "printing/tk_print_dlg.h"

#include <cmath>

#include "platform/gui/message_box.h"
#include "platform/runtime/strings.h"
#include "printing/print_adjust.h"
#include "printing/print_templates.h"
#include "printing/ticket_numbers.h"

using namespace platform::gui;

namespace {

// Control ids on the form; the five numbering ids also reach the shared code through
// NumberingControls, so those controls are only ever looked up by these values.
constexpr int kQuantity = 104;
constexpr int kQuantityLabel = 105;
constexpr int kStartLabel = 106;
constexpr int kStart = 107;
constexpr int kConsecutive = 109;
constexpr int kBooklets = 110;
constexpr int kPrefix = 111;
constexpr int kModes = 114;

struct Mode {
  const char* caption;
  long mode;
};
// Listed in this order, so standard mode is item 1 and is never skipped; each item's value is its
// mode number, not its position.
constexpr Mode kModeList[] = {{"Standard print mode", 1}, {"Print numbers only", 3}, {"Print text and images only", 2}};

}  // namespace

TKSTDPRINTDLG::TKSTDPRINTDLG(Window* owner) : DIALOGWINDOW(owner, printing::kTKStdPrintDlg, true) {
  control<SINGLELINEEDIT>(kQuantity)->LIMITTEXT(4);
  control<SINGLELINEEDIT>(kStart)->LIMITTEXT(6);
  CAPTION("Print Raffle Tickets");
}

NumberedPrintDialog::NumberedPrintDialog(DIALOGWINDOW& dialog, PrintRunContext& run, NumberingControls ids)
    : PrintAdjustments(savedAdjustments(run.APRINTS())), dialog_(dialog), run_(run), ids_(ids) {
  // The quantity starts at the run's NCARDS, and startNumbering shows it in the quantity field.
  NCARDS = run.NCARDS();
}

void NumberedPrintDialog::startNumbering(const std::string& start) {
  dialog_.control<RADIOBUTTON>(ids_.consecutive)->PRESSED(true);
  dialog_.control<RADIOBUTTON>(ids_.booklets)->PRESSED(false);
  dialog_.control<CHECKBOX>(ids_.prefix)->CHECKED(true);
  showQuantity(NCARDS);
  dialog_.setText(ids_.start, start);
  dialog_.control<SINGLELINEEDIT>(ids_.start)->SETFOCUS();
}

void NumberedPrintDialog::enableNumbering(bool on) {
  for (int id : {ids_.consecutive, ids_.booklets, ids_.prefix, ids_.start}) {
    if (Control* c = dialog_.CONTROL(id)) on ? c->ENABLE() : c->DISABLE();
  }
}

void NumberedPrintDialog::numberingButton(const std::string& name) {
  if (name == "RADIOBUTTON1") {
    LROW = true;
    showQuantity(NCARDS);
  } else if (name == "RADIOBUTTON2") {
    LROW = false;
    // The booklet quantity is five times NCARDS, not five times what the field holds: with NCARDS
    // 10 the field shows 50, and switching back shows 10 again.
    showQuantity(NCARDS * 5);
  } else if (name == "PUSHBUTTON1") {
    print();
  } else {
    PRINTDIALOGBUTTON(dialog_, name, run_, *this);
  }
}

void NumberedPrintDialog::print() {
  // trunc cuts off any fraction of the value Val reads from the field, and a result below 1 is
  // caught by ENDNUMBEREDPRINT.
  NCARDS = static_cast<long>(std::trunc(platform::Val(dialog_.control<SINGLELINEEDIT>(ids_.quantity)->CAPTION())));
  NSTART = dialog_.control<SINGLELINEEDIT>(ids_.start)->CAPTION();
  // The box is read afresh at every Print, so checking it again after a stopped Print brings
  // the prefix back.
  LNONO = !dialog_.control<CHECKBOX>(ids_.prefix)->CHECKED();
  // Every Print resets the run to one copy; in mode 2 the print command may set more copies later.
  run_.COPIES(1);
  ENDNUMBEREDPRINT(dialog_, NSTART, NCARDS, ids_.quantity);
}

TKPRINTDLG::TKPRINTDLG(PrintRunContext& run)
    : TKSTDPRINTDLG(run.designer()),
      NumberedPrintDialog(*this, run, NumberingControls{kQuantity, kStart, kConsecutive, kBooklets, kPrefix}) {
  // Without a number field, the numbering controls are disabled below and only standard mode is
  // offered.
  numbered_ = run.hasNumberField();
  const FormatSlots& aprints = run.APRINTS();
  startNumbering("1");

  // A format of one ticket per sheet prints sheets (flyers, posters), and says so.
  const std::string description = aprints.has(31) ? platform::asString(aprints[31]) : std::string();
  // A format with no slot 31 keeps the raffle captions.
  if (description.starts_with("1 up")) {
    CAPTION("Print Sheets");
    setText(kQuantityLabel, "Enter number of sheets required");
    setText(kStartLabel, "Enter starting number");
    setText(kPrefix, "Print ''No. ''  before each number");
  }
  if (!numbered_) enableNumbering(false);

  auto* modes = control<COMBOBOX>(kModes);
  for (const Mode& m : kModeList) {
    if (!numbered_ && m.mode != 1) continue;
    modes->ADDITEM(m.caption, std::to_string(m.mode));
  }
  // Item 1 is standard mode whatever the format, which matches NPMODE = 1.
  modes->CURRENTITEMNO(1);
  NPMODE = 1;
}

void TKPRINTDLG::showQuantity(long quantity) { setText(kQuantity, platform::Str(quantity, 4)); }

void TKPRINTDLG::BUTTONCLICK(const ControlEvent& event) {
  TKSTDPRINTDLG::BUTTONCLICK(event);
  numberingButton(event.NAME());
}

void ENDNUMBEREDPRINT(DIALOGWINDOW& dialog, const std::string& start, long quantity, int quantityEdit) {
  // A quantity below 1 covers zero and negative values alike.
  if (quantity < 1) {
    WARNINGBOX(&dialog, "Warning", "Enter a quantity of 1 or more to continue print job.").SHOW();
    if (Control* edit = dialog.CONTROL(quantityEdit)) edit->SETFOCUS();
    return;
  }
  // The test takes start plus quantity: start 9990 with quantity 10 gives 10000, compared against
  // the limit that numberRangeLimit derives from the start as typed.
  const double highest = platform::Val(start) + static_cast<double>(quantity);
  if (highest > static_cast<double>(numberRangeLimit(start)) &&
      messageBox(&dialog, TKPRINTDLG::kOverflowTitle, TKPRINTDLG::kOverflowText, BOXOKCANCEL + BOXICONSTOP) !=
          BOXREPLYOK)
    return;
  // Result 1 is what the print command waits for; every other way out of this function leaves the
  // dialog open.
  dialog.ENDDIALOG(1);
}

void TKPRINTDLG::LISTBOXSELECT(const ControlEvent& event) {
  TKSTDPRINTDLG::LISTBOXSELECT(event);
  if (event.NAME() != "COMBOBOX1") return;
  // The value is the mode number stored with ADDITEM, so atol yields 1, 2 or 3.
  NPMODE = std::atol(control<COMBOBOX>(kModes)->VALUE().c_str());
  // Without a number field the numbering controls stay disabled in every mode.
  if (numbered_) enableNumbering(NPMODE != 2);
}
