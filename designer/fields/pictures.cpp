// Picture commands: choose a picture's file, delete a picture, put it over or beneath the
// background; the open-file dialog for pictures.
#include "designer/fields/pictures.h"

#include "designer/mouse/mouse_editing.h"
#include "designer/window/element_spec.h"
#include "designer/window/tickets.h"
#include "platform/gui/message_box.h"
#include "platform/gui/standard_dialogs.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"
#include "shell/images/images.h"

namespace {

void repaintControl(TICKETS& w, platform::gui::CUSTOMCONTROL* c) {
  w.REPAINTBOUNDINGBOX(c->BOUNDINGBOX());
  c->REPAINT();
}

// selectedPicture gives 1 .. 3, or 0 for none, and picture n lives in slot 20 + n. The layer flag
// replaces the character at position kShortSpecLength and anything after it.
void setLayer(TICKETS& w, char flag) {
  const int n = w.selectedPicture();
  if (!n) return;
  std::string& slot = w.ALAYOUT[20 + n];
  slot = platform::PadR(slot, kShortSpecLength - 1) + flag;
  w.LCHANGE = true;
  repaintControl(w, w.OOLEO[n]);
}

}  // namespace

void DesignerWindow::chooseSelectedPictureFile() {
  int n = selectedPicture();
  // The current file name only seeds the dialog; without a selected picture the dialog starts
  // empty.
  const std::string current = n ? ElementSpec(ALAYOUT[20 + n]).fileName() : std::string();
  std::string name;
  {
    IMAGES dialog(this, current);
    if (dialog.SHOW() == 1) name = dialog.CFILE;
    dialog.DESTROY();
  }
  // Nothing changes when the dialog is cancelled or the chosen file does not exist.
  if (name.empty() || !platform::fileExists(name)) return;
  // The file name is kept where a text element keeps its FontSpec, so a name longer than
  // kFontSpecLength characters is refused.
  if (platform::Len(name) > kFontSpecLength) {
    platform::gui::WARNINGBOX(this, "Warning",
                              "The picture file name \"" + name + "\" is longer than " +
                                  std::to_string(kFontSpecLength) +
                                  " characters, more than a layout can keep.\n"
                                  "Please rename the file or choose another one.")
        .SHOW();
    return;
  }
  // The selection is read again after the dialogs, and nothing is written when none is left.
  n = selectedPicture();
  if (!n) return;
  std::string& slot = ALAYOUT[20 + n];
  // The blank-padded name replaces the first kFontSpecLength characters; characters 52 to
  // kShortSpecLength are kept and padded back to full length.
  slot = platform::PadR(name, kFontSpecLength) + platform::PadR(specPart(slot, 52, kShortSpecLength - kFontSpecLength),
                                                                kShortSpecLength - kFontSpecLength);
  // The control takes the new picture before the old one is released.
  const platform::DIBHANDLE picture = platform::DIBCreateFromFile(name);
  // The window's PBMAP entry holds the same handle as the control.
  OOLEO[n]->PBITMAP = picture;
  PBMAP[n] = picture;
  LCHANGE = true;
  REPAINTBOUNDINGBOX(OOLEO[n]->BOUNDINGBOX());
  OOLEO[n]->REPAINT();
}

void TICKETS::SELECTIMAGE() { chooseSelectedPictureFile(); }

void TICKETS::DELETEIMAGE() {
  // The form is redrawn only when a picture was deleted; the frame is dropped in any case.
  if (deleteSelectedPicture()) FORMVIEW();
  mouseediting::dropFrame(*this);
}

void TICKETS::SETOVER() { setLayer(*this, 'O'); }
void TICKETS::SETUNDER() { setLayer(*this, 'U'); }

std::string GETIMAGEFILE(platform::gui::Window* owner) {
  platform::gui::OPENDIALOG dialog(owner, "*.bmp;*.jpg;*.pcx;*.tif");
  dialog.SETFILTER({"*.bmp;*.jpg;*.pcx;*.tif", "*.*", "*.bmp", "*.jpg", "*.pcx", "*.tif"},
                   {"All Pictures", "All files", "BMP - OS/2 or Windows Bitmap", "JPG - JPEG - JFIF Compliant",
                    "PCX - Zsoft Paintbrush", "TIF - Tagged Image File Format"});
  dialog.SHOW();
  return dialog.FILENAME();
}
