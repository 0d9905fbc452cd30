/*
 * Shows the print adjustments dialog and carries its values back to the caller and, optionally, to
 * the format slots. The constructor loads the caller's adjustments into the up-down controls and
 * writes their words. Spin handlers refresh those words, and the scale spin also rebuilds the red
 * scaled rectangle, which EXPOSE draws over the black reference. OK copies the controls into
 * NADJH, NADJV and NADJS and the save box into LUPDT; RUNPRINTADJUST then applies them.
 */
#include "printing/print_adjust.h"

#include "platform/gui/message_box.h"
#include "platform/runtime/strings.h"
#include "printing/print_templates.h"

using namespace platform::gui;

namespace {

constexpr int kHorizontal = 101;
constexpr int kHorizontalText = 102;
constexpr int kVertical = 103;
constexpr int kVerticalText = 104;
constexpr int kScale = 108;
constexpr int kScaleText = 109;
constexpr int kSaveBox = 113;
constexpr int kFormatText = 115;

constexpr Point kRectangleCorner{320, 190};
constexpr Dimension kReferenceSize{40, 60};
// Holds the largest scaled rectangle (48 x 72) with its outline.
constexpr Dimension kScaledArea{50, 74};

// Positions are 1/32 inch: 5 gives "Right 5/32 Inch" and -3 gives "Left 3/32 Inch", with the sign
// dropped into the word.
std::string signedWords(int position, const char* positive, const char* negative, const char* zero) {
  if (position > 0) return std::string(positive) + " " + std::to_string(position) + "/32 Inch";
  if (position < 0) return std::string(negative) + " " + std::to_string(-position) + "/32 Inch";
  return zero;
}

}  // namespace

PRINTADJUSTDLG::PRINTADJUSTDLG(Window* caller) : DIALOGWINDOW(caller, printing::kPrintAdjustDlg, true) {
  // These ranges must be set before the constructor writes the values, so that the starting values
  // fall within them.
  control<UPDOWN>(kHorizontal)->RANGE(-64, 64);
  control<UPDOWN>(kVertical)->RANGE(-64, 64);
  control<UPDOWN>(kScale)->RANGE(-20, 20);
  CAPTION("Print adjustments");
}

PRINTADJUST::PRINTADJUST(DIALOGWINDOW* caller, const PrintAdjustments& start, const std::string& formatDescription)
    : PRINTADJUSTDLG(caller), caller_(caller) {
  NADJH = start.NHADJ;
  NADJV = start.NVADJ;
  NADJS = start.NSADJ;
  // The edits beside the up-down controls show words, written here and by the spin handlers;
  // the up-down controls keep their positions themselves.
  auto* horizontal = control<UPDOWN>(kHorizontal);
  horizontal->VALUE(static_cast<int>(NADJH));
  setText(kHorizontalText, horizontalWords(horizontal->VALUE()));
  auto* vertical = control<UPDOWN>(kVertical);
  vertical->VALUE(static_cast<int>(NADJV));
  setText(kVerticalText, verticalWords(vertical->VALUE()));
  auto* scale = control<UPDOWN>(kScale);
  scale->VALUE(static_cast<int>(NADJS));
  setText(kScaleText, scaleWords(scale->VALUE()));

  // The reference keeps the unscaled 40 x 60 size; only the scaled rectangle changes afterwards.
  reference_ = std::make_unique<RECTANGLEOBJECT>(kRectangleCorner, kReferenceSize);
  reference_->PEN(platform::gui::PEN{Qt::black, LINESOLID, 2});
  // The scaled rectangle is built from the stored value, before any spin happens.
  makeScaledRectangle(static_cast<int>(NADJS));
  setText(kFormatText, platform::Trim(formatDescription));
  control<CHECKBOX>(kSaveBox)->CHECKED(false);
}

std::string PRINTADJUST::horizontalWords(int position) { return signedWords(position, "Right", "Left", "0"); }

std::string PRINTADJUST::verticalWords(int position) { return signedWords(position, "Up", "Down", "0"); }

std::string PRINTADJUST::scaleWords(int position) {
  if (position > 0) return std::to_string(position) + "% larger than normal";
  if (position < 0) return std::to_string(-position) + "% smaller than normal";
  return "0%";
}

// With s = 20, 40 becomes 4800 / 100 = 48 and 60 becomes 72. With s = -20, they become 32 and 48.
// The division truncates, so s = -3 turns 40 into 3880 / 100 = 38.
Dimension PRINTADJUST::scaledSize(int scalePercent) {
  // Whole parts of 40 + 40 s / 100 and 60 + 60 s / 100, in exact integer arithmetic.
  auto grown = [scalePercent](int side) {
    const int hundredths = side * 100 + side * scalePercent;
    return hundredths / 100;
  };
  return Dimension{grown(kReferenceSize.width), grown(kReferenceSize.height)};
}

void PRINTADJUST::makeScaledRectangle(int scalePercent) {
  // The old rectangle is dropped first, so only one scaled rectangle exists at a time.
  scaled_.reset();
  scaled_ = std::make_unique<RECTANGLEOBJECT>(kRectangleCorner, scaledSize(scalePercent));
  scaled_->PEN(platform::gui::PEN{Qt::red, LINESOLID, 1});
}

void PRINTADJUST::HORIZONTALSPIN(const ControlEvent& event) {
  PRINTADJUSTDLG::HORIZONTALSPIN(event);
  setText(kHorizontalText, horizontalWords(control<UPDOWN>(kHorizontal)->VALUE()));
}

void PRINTADJUST::VERTICALSPIN(const ControlEvent& event) {
  PRINTADJUSTDLG::VERTICALSPIN(event);
  setText(kVerticalText, verticalWords(control<UPDOWN>(kVertical)->VALUE()));
  // The scale words and rectangle are refreshed in this handler as well.
  const int scale = control<UPDOWN>(kScale)->VALUE();
  setText(kScaleText, scaleWords(scale));
  makeScaledRectangle(scale);
  // Only the area that can hold the largest scaled rectangle is repainted, which also clears a
  // larger one drawn before.
  REPAINTBOUNDINGBOX(BoundingBox{kRectangleCorner, kScaledArea});
}

void PRINTADJUST::EXPOSE(ExposeEvent& event) {
  PRINTADJUSTDLG::EXPOSE(event);
  DRAW(*reference_);
  DRAW(*scaled_);
}

void PRINTADJUST::BUTTONCLICK(const ControlEvent& event) {
  PRINTADJUSTDLG::BUTTONCLICK(event);
  const std::string name = event.NAME();
  if (name == "PUSHBUTTON1") {
    NADJH = control<UPDOWN>(kHorizontal)->VALUE();
    NADJV = control<UPDOWN>(kVertical)->VALUE();
    NADJS = control<UPDOWN>(kScale)->VALUE();
    // LUPDT only ever turns true here; leaving the box unticked does not reset it.
    if (control<CHECKBOX>(kSaveBox)->CHECKED()) LUPDT = true;
    ENDDIALOG(1);
  } else if (name == "PUSHBUTTON2") {
    ENDDIALOG(0);
  }
}

int RUNPRINTADJUST(DIALOGWINDOW* caller, PrintAdjustments& adjustments, FormatSlots& aprints,
                   const std::function<void()>& store) {
  // Without slot 31 the description shown is empty.
  const std::string description = aprints.has(31) ? platform::asString(aprints[31]) : std::string();
  PRINTADJUST dialog(caller, adjustments, description);
  const int result = dialog.SHOW();
  if (result == 1) {
    adjustments.NSADJ = dialog.NADJS;
    adjustments.NHADJ = dialog.NADJH;
    adjustments.NVADJ = dialog.NADJV;
    // Without slot 30 nothing is written back to the slots, even when the save box was ticked.
    if (dialog.LUPDT && aprints.has(30)) {
      aprints[30] = static_cast<double>(adjustments.NSADJ);
      aprints[28] = static_cast<double>(adjustments.NHADJ);
      aprints[29] = static_cast<double>(adjustments.NVADJ);
      // store runs only after all three slots hold the new values.
      if (store) store();
    }
  }
  // The dialog is destroyed only after its values have been read.
  dialog.DESTROY();
  return result;
}

bool PRINTDIALOGBUTTON(DIALOGWINDOW& dialog, const std::string& name, PrintRunContext& run,
                       PrintAdjustments& adjustments) {
  if (name == "PUSHBUTTON2") {
    run.SETUPPRINTER();
  } else if (name == "PUSHBUTTON3") {
    dialog.ENDDIALOG(0);
  } else if (name == "PUSHBUTTON4") {
    // Saving goes through the run's UPFORMAT, so a ticked box stores the values with the run's
    // format.
    RUNPRINTADJUST(&dialog, adjustments, run.APRINTS(), [&run] { run.UPFORMAT(); });
  } else {
    return false;
  }
  return true;
}

bool storeFormatAdjustments(Window* owner, const FormatSlots& aprints, const std::string& formatId) {
  // A false result from _UPDATEADJ means no stored format matched, and the user is warned.
  if (_UPDATEADJ(aprints, formatId)) return true;
  WARNINGBOX(owner, "Warning",
             "The adjustments were not saved: the format \"" + platform::Trim(formatId) +
                 "\" is no longer in the format table. They apply to this designer until it is closed.")
      .SHOW();
  return false;
}
