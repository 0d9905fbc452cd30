#pragma once
// The image selection dialog: lists the picture files of the default folder by type, previews
// the selected one fitted into the preview control, deletes a file on request, and scans a new
// picture and saves it as a BMP file. The shell's "View images" command opens it for viewing;
// the designers open it to choose a picture and read CFILE.

#include <QPointer>
#include <QSize>
#include <cstdint>
#include <string>

#include "platform/gui/control.h"
#include "platform/gui/dialog_window.h"
#include "platform/imaging/vistrel.h"
#include "platform/scanning/fabeztwain.h"

class STANDARDSHELLWINDOW;

// The preview control: draws its picture scaled into its client area with the aspect kept,
// from the client area's top-left corner. It has a one-pixel border; CX and CY are the border's
// total thickness across and down.
class ISCONTROL : public platform::gui::CUSTOMCONTROL {
 public:
  ISCONTROL(platform::gui::Window* owner, int id, platform::gui::Point origin,
            platform::gui::Dimension size, std::uint32_t styles = 0);

  platform::DIBHANDLE PBITMAP = 0;  // shown, not owned
  int CX = 0;
  int CY = 0;

  void EXPOSE(platform::gui::ExposeEvent& event) override;

  // The size a w x h picture is drawn at in a control of outer size W x H with borders cx, cy:
  // the axis with the smaller ratio of outer size to picture size decides the scale, which the
  // client size on that axis gives. Empty for a picture or client area without width or height.
  static QSize FITTEDSIZE(int w, int h, int W, int H, int cx, int cy);
};

// The dialog form: "Select an image" with its list, type boxes, buttons and preview.
class DLGIMAGES : public platform::gui::DIALOGWINDOW {
 public:
  explicit DLGIMAGES(platform::gui::Window* owner);
  static const platform::gui::DialogTemplate& RESOURCE();

 protected:
  platform::gui::LISTBOX* LISTBOX1() const;
  platform::gui::CHECKBOX* CHECKBOX(int n) const;  // 1 BMP, 2 JPG, 3 PCX, 4 TIF
  QPointer<ISCONTROL> ISC;
};

class IMAGES : public DLGIMAGES {
 public:
  // viewOnly TRUE disables "&Select".
  IMAGES(platform::gui::Window* owner, const std::string& currentFile = {}, bool viewOnly = false);
  ~IMAGES() override;

  std::string CFILE;
  QPointer<platform::scanning::FABEZTWAIN> OSCANNER;
  platform::DIBHANDLE PPREVIEW = 0;

  void GETFILES(const std::string& name = {});
  void LISTBOXSELECT(const platform::gui::ControlEvent& event) override;
  void BUTTONCLICK(const platform::gui::ControlEvent& event) override;
  void SCANSAVE();
  void CLOSE() override;

  ISCONTROL* previewControl() const { return ISC; }

 private:
  // Decodes the list's selected entry into PPREVIEW, releasing the picture shown before.
  void previewSelected();
  void releasePreview();
  void showPreviewInsteadOfScanner();
  // Whether the scanner control is shown in place of the preview (whether or not the dialog is).
  bool scannerShown() const;
  // Sets the list's selection from code, which is no user's click.
  void selectQuietly(int itemNo);
  bool filling_ = false;
};

// The shell's "View images" command, and its registration by name.
void VIEWIMAGES(STANDARDSHELLWINDOW& shell);
void REGISTERIMAGECOMMANDS();
