#pragma once
// The print adjustments dialog: a horizontal and a vertical offset in 1/32 inch and a scale
// adjustment in percent, each shown in words, a reference rectangle with a rectangle scaled by
// the chosen percentage over it, and a box to save the adjustments with the selected format.
// Opened from a print dialog (raffle, theater or auction); it reads the caller's adjustments and
// hands the chosen ones back through NADJH, NADJV, NADJS and LUPDT after OK (result 1).
//
// RUNPRINTADJUST is what every print dialog's Adjustments button does with it.

#include <functional>
#include <memory>
#include <string>

#include "platform/gui/dialog_window.h"
#include "platform/gui/drawing.h"
#include "printing/print_run_context.h"
#include "printing/sheet_layout.h"
#include "tables/formats_seating/format_records.h"

// The form: the controls of "PrintAdjustDlg" with the ranges of the up-down controls.
class PRINTADJUSTDLG : public platform::gui::DIALOGWINDOW {
 public:
  explicit PRINTADJUSTDLG(platform::gui::Window* caller);
};

class PRINTADJUST : public PRINTADJUSTDLG {
 public:
  // caller: the print dialog; start: its adjustments; formatDescription: the selected format's
  // description (slot 31 of its designer's APRINTS).
  PRINTADJUST(platform::gui::DIALOGWINDOW* caller, const PrintAdjustments& start, const std::string& formatDescription);

  long NADJH = 0;  // horizontal offset, 1/32 inch, -64..64
  long NADJV = 0;  // vertical offset, 1/32 inch, -64..64
  long NADJS = 0;  // scale adjustment, percent, -20..20
  bool LUPDT = false;  // save the adjustments for the selected format

  void BUTTONCLICK(const platform::gui::ControlEvent& event) override;
  void EXPOSE(platform::gui::ExposeEvent& event) override;
  void HORIZONTALSPIN(const platform::gui::ControlEvent& event) override;
  void VERTICALSPIN(const platform::gui::ControlEvent& event) override;

  // What the dialog shows for a position of each up-down control.
  static std::string horizontalWords(int position);
  static std::string verticalWords(int position);
  static std::string scaleWords(int position);
  // The scaled rectangle for a scale adjustment s: 40 x 60 grown by s percent, whole pixels.
  static platform::gui::Dimension scaledSize(int scalePercent);
  // The rectangles as drawn (lower-left corner (320, 190) of the client area, y up).
  const platform::gui::RECTANGLEOBJECT& referenceRectangle() const { return *reference_; }
  const platform::gui::RECTANGLEOBJECT& scaledRectangle() const { return *scaled_; }

 private:
  void makeScaledRectangle(int scalePercent);
  platform::gui::DIALOGWINDOW* caller_;
  std::unique_ptr<platform::gui::RECTANGLEOBJECT> reference_;
  std::unique_ptr<platform::gui::RECTANGLEOBJECT> scaled_;
};

// The Adjustments button of a print dialog: shows the adjustments dialog over the caller,
// starting from `adjustments`. On OK the three values change; when its save box was ticked they
// also go into `aprints` slots 30, 28 and 29, in this order, and `store` runs (the designer's
// UPFORMAT). Cancel changes nothing. Returns the dialog's result.
int RUNPRINTADJUST(platform::gui::DIALOGWINDOW* caller, PrintAdjustments& adjustments, FormatSlots& aprints,
                   const std::function<void()>& store);

// The buttons every print dialog has beside Print: "&Setup" (PUSHBUTTON2) opens the run's printer
// setup, "&Cancel" (PUSHBUTTON3) ends the dialog with result 0, "&Adjustments" (PUSHBUTTON4) runs
// RUNPRINTADJUST with the dialog's adjustments. TRUE when the name was one of them.
bool PRINTDIALOGBUTTON(platform::gui::DIALOGWINDOW& dialog, const std::string& name, PrintRunContext& run,
                       PrintAdjustments& adjustments);

// Stores the adjustments of `aprints` in the record of the format (a designer's UPFORMAT); when
// no record carries that id any more, tells the user that nothing was saved. TRUE when stored.
bool storeFormatAdjustments(platform::gui::Window* owner, const FormatSlots& aprints, const std::string& formatId);
