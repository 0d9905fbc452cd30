// Dialog windows built from a dialog template. The constructor creates every control of the
// template (fixed texts, group boxes, buttons, edits, list and combo boxes, bitmaps, icons) at
// its rectangle converted from dialog units of the template's font, with the template's label
// name and text; radio buttons form one group from each group box (or Group style) to the next.
//
// A modal dialog's SHOW runs until ENDDIALOG and returns the result (0 when closed through its
// close box). In test mode a modal SHOW is driven by the script of test_seam.h instead.
#pragma once

#include <string>

#include "platform/gui/control.h"
#include "platform/gui/metrics.h"
#include "platform/gui/templates.h"
#include "platform/gui/window.h"

class QImage;

namespace platform::gui {

// Bitmap and icon resources by name, for the Bitmap and Icon controls of templates.
// The program registers its resources once at start; an unknown name gives a null image.
using ImageResolver = std::function<QImage(std::string_view name)>;
void setBitmapResolver(ImageResolver resolver);
void setIconResolver(ImageResolver resolver);
QImage resolveBitmap(std::string_view name);
QImage resolveIcon(std::string_view name);

class DIALOGWINDOW : public Window {
 public:
  DIALOGWINDOW(Window* owner, const DialogTemplate& resource, bool modal = true);
  ~DIALOGWINDOW() override;

  // Modal: runs until ENDDIALOG and returns the result. Modeless: shows, returns 0.
  int SHOW(int showState = SHOWNORMAL) override;
  // Ends the dialog with a result; a modal SHOW then returns it. The dialog is hidden, not
  // destroyed: its controls can still be read.
  void ENDDIALOG(int result = 0);
  int RESULT() const { return result_; }
  bool ISMODAL() const { return modal_; }
  bool isEnded() const { return ended_; }

  const DialogTemplate& resource() const { return resource_; }
  // A template rectangle (dialog units, top-down) as a y-up box of the canvas.
  BoundingBox dialogUnitsToBox(int x, int y, int cx, int cy) const;

  template <class T>
  T* control(int id) const {
    return dynamic_cast<T*>(CONTROL(id));
  }

  // Test and code helpers acting as the user would.
  void clickButton(int id);
  void setText(int id, const std::string& text);

  // The user closed the dialog through its close box or Escape: QUERYCLOSE may refuse; a modal
  // dialog then ends with 0, a modeless one runs CLOSE and is destroyed.
  virtual void closeBoxPressed();
  void ENDWINDOW() override { closeBoxPressed(); }

 protected:
  void onDestroy() override;

 private:
  void buildControls();
  const DialogTemplate& resource_;
  DialogBaseUnits units_;
  bool modal_;
  bool ended_ = false;
  bool running_ = false;
  int result_ = 0;
};

// A dialog whose controls show a data server's fields; here the same as a dialog window.
using DATADIALOG = DIALOGWINDOW;

}  // namespace platform::gui
