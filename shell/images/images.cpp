/*
 * Implements the image picker: a modal dialog listing the default folder's picture files filtered
 * by four type checkboxes, with a preview pane and a scanner view. DLGIMAGES builds the dialog
 * from kDlgImages and adds ISCONTROL for the Custom entry. IMAGES fills the list, owns the preview
 * bitmap PPREVIEW shared with ISC->PBITMAP, and switches between preview and scanner. filling_
 * mutes selection events while the code changes the list itself, and CFILE holds the chosen or
 * saved file name.
 */
#include "shell/images/images.h"

#include <QWidget>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/gdi/painter_surface.h"
#include "platform/gdi/picture_draw.h"
#include "platform/gui/message_box.h"
#include "platform/gui/standard_dialogs.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"
#include "shell/shell_extensions.h"
#include "shell/standardshellwindow.h"

using namespace platform::gui;

namespace {

using K = ControlKind;

// DLGIMAGES reads entry 11, the Custom ISC control, by position, so reordering entries changes
// which template it uses. CHECKBOX1..4 have ids 105..108, matching CHECKBOX(n) = 104 + n and
// kPatterns[n - 1].
constexpr ControlTemplate kControls[] = {
    {100, K::ListBox, "LISTBOX1", "", 143, 14, 132, 212, TextAlign::Left,
     style::Sorted | style::VScroll | style::Border},
    {101, K::FixedText, "FIXEDTEXT1", "Image selection list", 144, 2, 88, 12},
    {102, K::PushButton, "PUSHBUTTON1", "&Select", 7, 192, 33, 12},
    {103, K::PushButton, "PUSHBUTTON2", "&Delete", 55, 192, 33, 12},
    {104, K::FixedText, "FIXEDTEXT2", "List files of type:", 6, 155, 54, 13},
    {105, K::CheckBox, "CHECKBOX1", "BMP", 7, 170, 30, 11},
    {106, K::CheckBox, "CHECKBOX2", "JPG", 40, 170, 29, 11},
    {107, K::CheckBox, "CHECKBOX3", "PCX", 74, 170, 30, 11},
    {108, K::CheckBox, "CHECKBOX4", "TIF", 107, 170, 27, 11},
    {109, K::PushButton, "PUSHBUTTON3", "&Cancel", 102, 192, 34, 12},
    {110, K::PushButton, "PUSHBUTTON4", "S&can new image", 34, 214, 74, 12},
    {111, K::Custom, "ISC", "Scan Image", 12, 9, 118, 134, TextAlign::Left, style::Border},
};

constexpr DialogTemplate kDlgImages{"DlgImages", "Select an image", 14, 25, 280, 234, "MS Sans Serif", 8,
                                    DialogFrame::Modal, false, kControls};

// Same order as CHECKBOX1..4: BMP, JPG, PCX, TIF.
constexpr const char* kPatterns[4] = {"*.bmp", "*.jpg", "*.pcx", "*.tif"};
constexpr int kScannerId = 6062;

std::string trimmed(const std::string& s) { return platform::Trim(s); }

// Whether the file layer takes the name as the file of that name in the default folder. A name
// with a backslash or a drive prefix would be read as a path and reach another file.
bool isBareName(const std::string& name) { return platform::nativePath(name) == name; }

}  // namespace

// --- ISCONTROL -----------------------------------------------------------------------------------

ISCONTROL::ISCONTROL(Window* owner, int id, Point origin, Dimension size, std::uint32_t styles)
    : CUSTOMCONTROL(owner, id, origin, size, styles) {
  // A thin border of one pixel on each side: the window is two pixels wider and higher than
  // its client area.
  CX = 2;
  CY = 2;
}

// Keeps the aspect ratio: the axis with the smaller window-to-picture ratio limits the scale, and
// only that axis loses its border before dividing. For a 200×100 picture in a 102×102 window with
// borders 2, 0.51 < 1.02 gives s = 100/200 = 0.5, hence 100×50. A picture side or inner window of
// zero or less gives an empty size.
QSize ISCONTROL::FITTEDSIZE(int w, int h, int W, int H, int cx, int cy) {
  if (w <= 0 || h <= 0 || W - cx <= 0 || H - cy <= 0) return {};
  const double s = (double(W) / w < double(H) / h) ? double(W - cx) / w : double(H - cy) / h;
  return QSize(static_cast<int>(w * s), static_cast<int>(h * s));
}

void ISCONTROL::EXPOSE(ExposeEvent& event) {
  QWidget* w = widget();
  if (w == nullptr) return;
  const Dimension size{w->width(), w->height()};
  event.drawFrame(BoundingBox{Point{0, 0}, size}, QColor(0, 0, 0));
  if (PBITMAP == 0) return;
  const platform::BITMAPINFOHEADER* info = platform::DIBGetInfo(PBITMAP);
  if (info == nullptr) return;
  const int pw = info->biWidth;
  // A negative biHeight marks a top-down bitmap, so its absolute value is the picture height.
  const int ph = info->biHeight < 0 ? -info->biHeight : info->biHeight;
  const QSize target = FITTEDSIZE(pw, ph, size.width, size.height, CX, CY);
  if (target.isEmpty()) return;
  // From the client area's top-left corner, inside the border; upright on the y-up surface.
  platform::gdi::Surface* dc = event.SURFACE();
  dc->setStretchBltMode(platform::COLORONCOLOR);
  // With CX = CY = 2, the start point is (1, height − 1), one pixel inside the frame at the top.
  _STRETCHDIBPTR(dc, CX / 2, size.height - CY / 2, target.width(), -target.height(), PBITMAP);
}

// --- DLGIMAGES -----------------------------------------------------------------------------------

const DialogTemplate& DLGIMAGES::RESOURCE() { return kDlgImages; }

DLGIMAGES::DLGIMAGES(Window* owner) : DIALOGWINDOW(owner, kDlgImages, true) {
  // Must stay the Custom ISC entry; its dialog-unit rectangle is converted to a box for the
  // control created here.
  const ControlTemplate& t = kControls[11];
  const BoundingBox box = dialogUnitsToBox(t.x, t.y, t.cx, t.cy);
  ISC = new ISCONTROL(this, t.id, box.origin, box.size);
  ISC->NAME(t.name);
  ISC->SHOW();
}

LISTBOX* DLGIMAGES::LISTBOX1() const { return control<LISTBOX>(100); }

// n is expected in 1..4, giving ids 105..108; any other n names another control or none.
CHECKBOX* DLGIMAGES::CHECKBOX(int n) const { return control<platform::gui::CHECKBOX>(104 + n); }

// --- IMAGES --------------------------------------------------------------------------------------

IMAGES::IMAGES(Window* owner, const std::string& currentFile, bool viewOnly) : DLGIMAGES(owner) {
  // All four types start checked, so the first fill lists every pattern.
  for (int n = 1; n <= 4; ++n) CHECKBOX(n)->CHECKED(true);
  // In view-only mode Select (id 102) is disabled, so the dialog can only be left through Cancel.
  if (viewOnly) CONTROL(102)->DISABLE();
  GETFILES(currentFile);

  // GETFILES has selected the current file if listed, else the first entry; only a loaded bitmap
  // (non-zero) triggers a repaint.
  PPREVIEW = platform::DIBCreateFromFile(trimmed(LISTBOX1()->CURRENTITEM()));
  if (ISC) {
    ISC->PBITMAP = PPREVIEW;
    if (PPREVIEW != 0) REPAINT();
  }

  if (QWidget* canvas = this->canvas()) {
    // The scanner view starts hidden, named with kScannerId, and its box is converted to a Qt
    // rectangle using the canvas height.
    OSCANNER = new platform::scanning::FABEZTWAIN(canvas);
    OSCANNER->setObjectName(QString::number(kScannerId));
    OSCANNER->setGeometry(toQtRect(BoundingBox{Point{20, 145}, Dimension{175, 220}}, canvasHeight()));
    OSCANNER->hide();
  }
  // Scan is disabled when no TWAIN source is available.
  if (!TWAIN_IsAvailable()) CONTROL(110)->DISABLE();
}

IMAGES::~IMAGES() { releasePreview(); }

// Clears ISC's pointer before deleting, so the control cannot paint a freed bitmap. Zeroing
// PPREVIEW means the second call, from CLOSE and then the destructor, frees nothing.
void IMAGES::releasePreview() {
  if (ISC) ISC->PBITMAP = 0;
  if (PPREVIEW != 0) platform::DIBDelete(PPREVIEW);
  PPREVIEW = 0;
}

// The selection change runs with filling_ raised, so LISTBOXSELECT ignores the event it causes.
void IMAGES::selectQuietly(int itemNo) {
  filling_ = true;
  LISTBOX1()->CURRENTITEMNO(itemNo);
  filling_ = false;
}

// Rebuilds the list from the checked types, keeping only bare names. It then selects the entry
// exactly equal to name when FINDITEM finds it (result > 0), else item 1, or 0 for an empty list;
// items are numbered from 1.
void IMAGES::GETFILES(const std::string& name) {
  LISTBOX* list = LISTBOX1();
  filling_ = true;
  list->CLEAR();
  for (int n = 1; n <= 4; ++n) {
    if (!CHECKBOX(n)->CHECKED()) continue;
    for (const std::string& file : platform::listFiles(kPatterns[n - 1]))
      if (isBareName(file)) list->ADDITEM(file);
  }
  filling_ = false;
  int select = 1;
  if (!name.empty()) {
    const int found = list->FINDITEM(name, /*exact=*/true);
    if (found > 0) select = found;
  }
  selectQuietly(list->ITEMCOUNT() > 0 ? select : 0);
}

// The old bitmap is freed before loading, so only one preview is held; an empty or unloadable
// entry leaves PPREVIEW 0.
void IMAGES::previewSelected() {
  releasePreview();
  PPREVIEW = platform::DIBCreateFromFile(trimmed(LISTBOX1()->CURRENTITEM()));
  if (ISC) ISC->PBITMAP = PPREVIEW;
  REPAINT();
  if (ISC) ISC->REPAINT();
}

bool IMAGES::scannerShown() const { return OSCANNER && !OSCANNER->isHidden(); }

void IMAGES::showPreviewInsteadOfScanner() {
  if (OSCANNER) OSCANNER->hide();
  if (ISC) ISC->SHOW();
}

// The base handler runs first. Events raised while filling_, or by any other list, are ignored. A
// scan still held is offered for saving before the preview comes back.
void IMAGES::LISTBOXSELECT(const ControlEvent& event) {
  DLGIMAGES::LISTBOXSELECT(event);
  if (filling_ || event.NAME() != "LISTBOX1") return;
  const std::string entry = trimmed(LISTBOX1()->CURRENTITEM());
  if (entry.empty() || !platform::fileExists(entry)) return;
  CFILE = entry;
  if (scannerShown()) {
    if (OSCANNER->IMAGEGET(1) != nullptr) SCANSAVE();
    showPreviewInsteadOfScanner();
  }
  previewSelected();
}

void IMAGES::BUTTONCLICK(const ControlEvent& event) {
  DLGIMAGES::BUTTONCLICK(event);
  const std::string name = event.NAME();
  LISTBOX* list = LISTBOX1();
  if (name == "PUSHBUTTON1") {  // "&Select"
    if (scannerShown()) {
      if (OSCANNER->IMAGEGET(1) != nullptr) SCANSAVE();
      showPreviewInsteadOfScanner();
    }
    // CFILE takes the current entry even when it is empty, so a caller must check it after result
    // 1.
    CFILE = trimmed(list->CURRENTITEM());
    ENDDIALOG(1);
  } else if (name == "PUSHBUTTON2") {  // "&Delete"
    if (scannerShown()) {
      OSCANNER->IMAGEDELETE();
      showPreviewInsteadOfScanner();
      return;
    }
    const std::string entry = trimmed(list->CURRENTITEM());
    if (entry.empty() || !platform::fileExists(entry)) return;
    // Positions are numbered from 1, so last is true when the highlighted entry is the final one.
    const int position = list->CURRENTITEMNO();
    const bool last = position == list->ITEMCOUNT();
    const int reply = messageBox(this, "Delete selected image file?",
                                 "The selected image file will be permanently deleted.",
                                 BOXOKCANCEL + BOXICONQUESTION);
    bool deleted = false;
    if (reply == BOXREPLYOK) {
      // errno is cleared first, so a failure that sets none reports no reason. It is copied before
      // fileExists can overwrite it.
      errno = 0;
      const bool erased = platform::eraseFile(entry);
      const int error = errno;
      // The file counts as deleted only when the erase reported success and the file is really
      // gone.
      deleted = erased && !platform::fileExists(entry);
      if (!deleted) {
        WARNINGBOX box(this, "Warning",
                       "The image file " + entry + " could not be deleted" +
                           (error ? std::string(": ") + std::strerror(error) : std::string()) + ".");
        box.SHOW();
      }
    }
    // The last entry gives way to the one before it only when it is really gone; otherwise the
    // selection stays where it was.
    const int n = (last && deleted) ? position - 1 : position;
    // Deleting the last of 5 entries selects 4; deleting entry 2 of 5 reselects position 2, now
    // the next file.
    GETFILES();
    // An out-of-range n leaves GETFILES' own choice of item 1 or 0.
    if (n >= 1 && n <= list->ITEMCOUNT()) selectQuietly(n);
    const std::string now = trimmed(list->CURRENTITEM());
    if (!now.empty() && platform::fileExists(now)) previewSelected();
  } else if (name == "PUSHBUTTON3") {  // "&Cancel"
    ENDDIALOG(0);
  } else if (name == "PUSHBUTTON4") {  // "S&can new image"
    // The preview is hidden and a scan started only when selecting a source returns non-zero and
    // the scanner view exists.
    if (TWAIN_SelectImageSource(widget()) != 0 && OSCANNER) {
      if (ISC) ISC->HIDE();
      OSCANNER->show();
      OSCANNER->raise();
      OSCANNER->FITTOWINDOW(true);
      OSCANNER->IMAGEACQUIRE();
      REPAINT();
    }
  } else if (name.rfind("CHECKBOX", 0) == 0) {
    // The list starts again at its first entry, and the preview shows what is highlighted.
    GETFILES();
    // Unlike LISTBOXSELECT, this reloads the preview even when the list is empty, leaving PPREVIEW
    // 0.
    previewSelected();
  }
}

// Returns at once unless the scanner is shown and holds an image, and then the list is not
// refilled. Otherwise the list is refilled and CFILE reselected, whether or not a name was
// confirmed.
void IMAGES::SCANSAVE() {
  if (!scannerShown() || OSCANNER->IMAGEGET(1) == nullptr) return;
  SAVEASDIALOG dialog(this, "*.BMP");
  dialog.CAPTION("Save scanned image as .BMP file");
  dialog.DEFAULTEXTENSION("bmp");  // a name typed without an extension still lists as a picture
  dialog.SETFILTER({"*.BMP"}, {"*.BMP"});
  dialog.INITIALDIRECTORY(platform::defaultFolder());
  if (dialog.SHOW() && !dialog.FILENAME().empty()) {
    const std::string chosen = dialog.FILENAME();
    // Only the bare file name is kept, because the list holds bare names and GETFILES must find
    // it.
    CFILE = std::filesystem::path(platform::nativePath(chosen)).filename().string();
    OSCANNER->IMAGESAVE(platform::resolvePath(chosen));
  }
  GETFILES(CFILE);
}

// Frees the preview after the base close; the destructor's later call then frees nothing.
void IMAGES::CLOSE() {
  DLGIMAGES::CLOSE();
  releasePreview();
}

// --- the shell's command -------------------------------------------------------------------------

void VIEWIMAGES(STANDARDSHELLWINDOW& shell) {
  // Opens the picker in view-only mode with no current file, so item 1 is selected and Select
  // stays disabled.
  IMAGES dialog(&shell, "", true);
  dialog.SHOW();
}

// Makes VIEWIMAGES, the name the Utilities menu item carries, run this function on the shell.
void REGISTERIMAGECOMMANDS() { REGISTERSHELLCOMMAND("VIEWIMAGES", &VIEWIMAGES); }
