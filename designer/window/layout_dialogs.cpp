/*
 * Runs the modal dialogs for saving, choosing, renaming and describing layouts, and the prompts
 * for unsaved changes. Each dialog is built from a named template. Its ENDDIALOG code is 1 to go
 * on and, in most cases, 0 to give up, and the chosen values stay in public fields (CLAY, FID,
 * LDE, CNEWNAME, CTEXT) for the caller to read after it is shown. Names typed for saving or
 * renaming pass acceptLayoutName before any table lookup. The selection dialog keeps its layout
 * list in step with the chosen format, and refills it from the name lists that rename and delete
 * return.
 */
#include "designer/window/layout_dialogs.h"

#include <optional>

#include "platform/gui/message_box.h"
#include "platform/runtime/strings.h"
#include "resources/templates.h"
#include "tables/formats_seating/format_records.h"
#include "tables/layouts/layout_records.h"

using namespace platform::gui;
using platform::Trim;

namespace {

constexpr int kLayoutNameLength = 40;

// A missing template yields an empty DialogTemplate held as a static, so the returned reference
// stays valid for the dialog's lifetime.
const DialogTemplate& dialogResource(std::string_view name) {
  static const DialogTemplate kNone{};
  const DialogTemplate* found = resources::findDialog(name);
  return found ? *found : kNone;
}

void setCaptionWhenGiven(Window& dialog, const std::string& caption) {
  // An empty caption keeps the template's own title.
  if (!caption.empty()) dialog.CAPTION(caption);
}

// The name typed into a name box, trimmed; nullopt (the focus back in the box) when it is refused.
std::optional<std::string> typedName(Window* dialog, SINGLELINEEDIT* edit) {
  // With no edit the typed text is empty, which acceptLayoutName refuses with a beep.
  const std::string typed = edit ? edit->CAPTION() : std::string();
  if (!acceptLayoutName(dialog, typed)) {
    if (edit) edit->SETFOCUS();
    return std::nullopt;
  }
  return Trim(typed);
}

}  // namespace

bool acceptLayoutName(Window* owner, const std::string& name) {
  // A blank name only beeps; no message box is shown.
  if (Trim(name).empty()) {
    BEEP();
    return false;
  }
  const std::string bad = unstorableCharacter(name);
  // A non-empty result is quoted in the message as the character that cannot be stored.
  if (!bad.empty()) {
    messageBox(owner, "Invalid layout name.",
               "The character \"" + bad + "\" cannot be stored in a layout name. Please enter a different name.",
               BOXOK + BOXICONSTOP);
    return false;
  }
  return true;
}

// --- save ------------------------------------------------------------------------------------

DLGSAVELAYOUT::DLGSAVELAYOUT(Window* owner) : DIALOGWINDOW(owner, dialogResource("DlgSaveLayout"), true) {
  // Names are capped at 40 characters, the same width the selection list pads a name to when it
  // searches.
  if (SINGLELINEEDIT1()) SINGLELINEEDIT1()->LIMITTEXT(kLayoutNameLength);
}

SINGLELINEEDIT* DLGSAVELAYOUT::SINGLELINEEDIT1() const { return control<SINGLELINEEDIT>(100); }

SAVELAYOUT::SAVELAYOUT(Window* owner, const std::string& caption, const std::string& proposedName,
                       const std::string& formatId)
    : DLGSAVELAYOUT(owner), CLAY(proposedName), CFOR(formatId) {
  // The box starts with the proposed name, and CLAY holds that name until an accepted typed name
  // replaces it on Save.
  if (auto* edit = SINGLELINEEDIT1()) {
    edit->CAPTION(CLAY);
    edit->SETFOCUS();
  }
  setCaptionWhenGiven(*this, caption);
}

std::string unsavedComposition(const std::string& why, bool inUse) {
  // The explanation from the lookup comes first, then a fixed sentence, and a second sentence only
  // when the table is in use.
  std::string text = why + " Nothing was saved: the composition stays open, unsaved.";
  if (inUse) text += " Save it again once the other copy of the program is done with the table.";
  return text;
}

void SAVELAYOUT::BUTTONCLICK(const ControlEvent& event) {
  // The base handler runs first; then the button's name picks the action, and names other than the
  // two push buttons are ignored.
  DLGSAVELAYOUT::BUTTONCLICK(event);
  const std::string name = event.NAME();
  if (name == "PUSHBUTTON2") {
    ENDDIALOG(0);
    return;
  }
  if (name != "PUSHBUTTON1") return;
  const auto typed = typedName(this, SINGLELINEEDIT1());
  // A refused name leaves the dialog open with the focus back in the box.
  if (!typed) return;
  CLAY = *typed;
  std::string why;
  // findLayout classifies the name within format CFOR and fills why with the text used in the
  // failure message.
  const LayoutLookup lookup = findLayout(CFOR, CLAY, &why);
  if (lookup == LayoutLookup::InUse || lookup == LayoutLookup::Unavailable) {
    // Said once here: the save that would follow could only fail again. The designer keeps the
    // composition as it is, so it can be saved once the table is free.
    messageBox(this, "Composition not saved.", unsavedComposition(why, lookup == LayoutLookup::InUse),
               BOXOK + BOXICONSTOP);
    ENDDIALOG(0);
    return;
  }
  // Free ends the dialog with 1 at once; any other lookup result asks to confirm overwriting, and
  // Cancel there leaves the dialog open for another name.
  if (lookup == LayoutLookup::Free) {
    ENDDIALOG(1);
    return;
  }
  if (messageBox(this, "Name already exists.", "Existing layout will be overwritten.", BOXOKCANCEL + BOXICONQUESTION) ==
      BOXREPLYOK)
    ENDDIALOG(1);
}

// --- selection -------------------------------------------------------------------------------

DLGSELECTLAYOUT::DLGSELECTLAYOUT(Window* owner) : DIALOGWINDOW(owner, dialogResource("DlgSelectLayout"), true) {}

COMBOBOX* DLGSELECTLAYOUT::COMBOBOX1() const { return control<COMBOBOX>(106); }
LISTBOX* DLGSELECTLAYOUT::LISTBOX1() const { return control<LISTBOX>(108); }

SELECTLAYOUT::SELECTLAYOUT(Window* owner, const std::string& formatId, const std::string& caption,
                           const std::string& family, const std::string& layoutName)
    : DLGSELECTLAYOUT(owner), CFOR(formatId) {
  COMBOBOX* formats = COMBOBOX1();
  LISTBOX* layouts = LISTBOX1();
  // The combo lists the family's formats, each shown by its description with the format id as its
  // value.
  for (const FormatChoice& f : formatFamily(family)) formats->ADDITEM(f.description, f.formatId);

  // The entry of the given format: the first whose id begins with it.
  int current = formats->ITEMCOUNT() > 0 ? 1 : 0;
  const std::string wanted = Trim(formatId);
  if (!wanted.empty())
    for (int i = 1; i <= formats->ITEMCOUNT(); ++i)
      if (Trim(formats->GETITEMVALUE(i)).rfind(wanted, 0) == 0) {
        current = i;
        break;
      }
  formats->CURRENTITEMNO(current);
  // CFOR is the trimmed id used for table calls, while FID is the id as the combo holds it; both
  // start from the current entry.
  CFOR = Trim(formats->VALUE());
  FID = CFOR;

  fillLayouts(layoutNames(CFOR));
  if (layouts->ITEMCOUNT() > 0 && !layoutName.empty()) {
    // Names are searched padded to 40 characters; when the given name is not found, the first
    // layout that fillLayouts picked stays current.
    const int found = layouts->FINDITEM(platform::PadR(layoutName, kLayoutNameLength), true);
    if (found > 0) layouts->CURRENTITEMNO(found);
  }
  setCaptionWhenGiven(*this, caption);
}

void SELECTLAYOUT::fillLayouts(const std::vector<std::string>& names) {
  LISTBOX* layouts = LISTBOX1();
  // The list is rebuilt from scratch and its first entry picked; buttons 100, 101 and 104 are
  // enabled only while the list has entries.
  layouts->CLEAR();
  for (const std::string& n : names) layouts->ADDITEM(n, n);
  const bool any = layouts->ITEMCOUNT() > 0;
  if (any) layouts->CURRENTITEMNO(1);
  for (int id : {100, 101, 104})
    if (Control* button = CONTROL(id)) any ? button->ENABLE() : button->DISABLE();
}

void SELECTLAYOUT::LISTBOXSELECT(const ControlEvent& event) {
  DLGSELECTLAYOUT::LISTBOXSELECT(event);
  // Only a selection change in the format combo matters here: CFOR is refreshed and the layout
  // list rebuilt, dropping the old layout selection, while FID changes only when an entry is
  // selected.
  if (event.NAME() != "COMBOBOX1") return;
  COMBOBOX* formats = COMBOBOX1();
  if (formats->CURRENTITEMNO() > 0) FID = formats->VALUE();
  CFOR = Trim(formats->VALUE());
  fillLayouts(layoutNames(CFOR));
}

void SELECTLAYOUT::COMBOBOXDROPDOWN(const ControlEvent& event) {
  DLGSELECTLAYOUT::COMBOBOXDROPDOWN(event);
  // The layout selection is cleared while the format list is open; COMBOBOXCLOSEUP picks the first
  // layout again and moves the focus to the list.
  LISTBOX1()->CURRENTITEMNO(0);
}

void SELECTLAYOUT::COMBOBOXCLOSEUP(const ControlEvent& event) {
  DLGSELECTLAYOUT::COMBOBOXCLOSEUP(event);
  LISTBOX* layouts = LISTBOX1();
  if (layouts->ITEMCOUNT() > 0) layouts->CURRENTITEMNO(1);
  layouts->SETFOCUS();
}

void SELECTLAYOUT::BUTTONCLICK(const ControlEvent& event) {
  DLGSELECTLAYOUT::BUTTONCLICK(event);
  const std::string name = event.NAME();
  COMBOBOX* formats = COMBOBOX1();
  LISTBOX* layouts = LISTBOX1();
  // Open and New take FID (and Open takes LDE) only when both a format and a layout are selected;
  // otherwise they still end with 1 and the fields keep their earlier values.
  const bool bothChosen = formats->CURRENTITEMNO() > 0 && layouts->CURRENTITEMNO() > 0;
  if (name == "PUSHBUTTON1") {  // Open
    if (bothChosen) {
      FID = formats->VALUE();
      LDE = layouts->VALUE();
    }
    ENDDIALOG(1);
  } else if (name == "PUSHBUTTON2") {  // Rename
    if (layouts->CURRENTITEMNO() > 0) renameCurrent();
  } else if (name == "PUSHBUTTON3") {  // Delete
    if (layouts->CURRENTITEMNO() > 0) deleteCurrent();
  } else if (name == "PUSHBUTTON4") {  // Cancel
    ENDDIALOG(0);
  } else if (name == "PUSHBUTTON5") {  // New
    if (bothChosen) {
      FID = formats->VALUE();
      // New leaves LDE empty, unlike Open, which fills it with the chosen layout.
      LDE.clear();
    }
    ENDDIALOG(1);
  }
}

void SELECTLAYOUT::LISTBOXCLICK(const ControlEvent& event) {
  DLGSELECTLAYOUT::LISTBOXCLICK(event);
  COMBOBOX* formats = COMBOBOX1();
  if (event.NAME() == "COMBOBOX1") {
    if (formats->CURRENTITEMNO() > 0) FID = formats->VALUE();
  } else if (event.NAME() == "LISTBOX1") {
    LISTBOX* layouts = LISTBOX1();
    if (formats->CURRENTITEMNO() > 0 && layouts->CURRENTITEMNO() > 0) {
      FID = formats->VALUE();
      LDE = layouts->VALUE();
    }
    ENDDIALOG(1);
  }
}

void SELECTLAYOUT::renameCurrent() {
  LISTBOX* layouts = LISTBOX1();
  const std::string oldName = layouts->CURRENTITEM();
  RENAMELAYOUT dialog(this, oldName);
  if (dialog.SHOW() == 1) {
    const LayoutListUpdate update = renameLayout(CFOR, oldName, dialog.CNEWNAME);
    // After a confirmed rename, the list is rebuilt from the names renameLayout returns and the
    // renamed entry is made current by searching for its trimmed name.
    fillLayouts(update.names);
    const int found = layouts->FINDITEM(Trim(dialog.CNEWNAME), false);
    layouts->CURRENTITEMNO(found);
  }
  // DESTROY runs whether or not the rename was confirmed, after CNEWNAME has been read.
  dialog.DESTROY();
}

void SELECTLAYOUT::deleteCurrent() {
  const std::string name = LISTBOX1()->CURRENTITEM();
  // Any reply but OK leaves the list and the table as they were.
  if (messageBox(this, "Delete selected card.", "The selected card will be permanently deleted.",
                 BOXOKCANCEL + BOXICONQUESTION) != BOXREPLYOK)
    return;
  fillLayouts(deleteLayout(CFOR, name).names);
}

// --- rename ----------------------------------------------------------------------------------

DLGRENAMELAYOUT::DLGRENAMELAYOUT(Window* owner) : DIALOGWINDOW(owner, dialogResource("DlgRenameLayout"), true) {
  if (SINGLELINEEDIT1()) SINGLELINEEDIT1()->LIMITTEXT(kLayoutNameLength);
}

SINGLELINEEDIT* DLGRENAMELAYOUT::SINGLELINEEDIT1() const { return control<SINGLELINEEDIT>(100); }

RENAMELAYOUT::RENAMELAYOUT(SELECTLAYOUT* owner, const std::string& currentName)
    : DLGRENAMELAYOUT(owner), formatId_(owner ? owner->CFOR : std::string()) {
  if (auto* edit = SINGLELINEEDIT1()) {
    edit->CAPTION(Trim(currentName));
    edit->SETFOCUS();
  }
}

void RENAMELAYOUT::BUTTONCLICK(const ControlEvent& event) {
  DLGRENAMELAYOUT::BUTTONCLICK(event);
  const std::string name = event.NAME();
  if (name == "PUSHBUTTON2") {
    ENDDIALOG(0);
    return;
  }
  if (name != "PUSHBUTTON1") return;
  CNEWNAME = Trim(SINGLELINEEDIT1() ? SINGLELINEEDIT1()->CAPTION() : std::string());
  // The empty check comes before typedName so that a blank name gets a message instead of
  // acceptLayoutName's bare beep; typedName then only catches characters that cannot be stored.
  if (CNEWNAME.empty()) {
    // A layout without a name could not be told from a new composition: refused, and said so.
    messageBox(this, "Invalid layout name.", "A layout name cannot be empty. Please enter a name.",
               BOXOK + BOXICONSTOP);
    if (SINGLELINEEDIT1()) SINGLELINEEDIT1()->SETFOCUS();
    return;
  }
  if (!typedName(this, SINGLELINEEDIT1())) return;
  // A name that already exists in the same format keeps the dialog open with CNEWNAME holding the
  // refused name.
  if (layoutExists(formatId_, CNEWNAME)) {
    messageBox(this, "Name already exists.", "Please enter a different name.", BOXOK + BOXICONSTOP);
    return;
  }
  ENDDIALOG(1);
}

// --- description ----------------------------------------------------------------------------------

EDITDESC::EDITDESC(Window* owner, const std::string& text)
    : DIALOGWINDOW(owner, dialogResource("EditDesc"), true), CTEXT(text) {
  CAPTION("Description field edit");
  if (auto* edit = control<SINGLELINEEDIT>(100)) {
    edit->CAPTION(Trim(CTEXT));
    edit->SETFOCUS();
  }
}

void EDITDESC::BUTTONCLICK(const ControlEvent& event) {
  DIALOGWINDOW::BUTTONCLICK(event);
  const std::string name = event.NAME();
  if (name == "PUSHBUTTON1") {
    // The trimmed text is taken only on OK; the other button ends the dialog without touching
    // CTEXT.
    if (auto* edit = control<SINGLELINEEDIT>(100)) CTEXT = Trim(edit->CAPTION());
    ENDDIALOG(1);
  } else if (name == "PUSHBUTTON2") {
    ENDDIALOG();
  }
}

// --- unsaved changes -----------------------------------------------------------------------------

int SAVER(Window* owner) {
  // Yes gives 1, No gives 2, and any other reply gives 3.
  switch (messageBox(owner, "Changes have been made.", "Save those changes?", BOXYESNOCANCEL + BOXICONQUESTION)) {
    case BOXREPLYYES: return 1;
    case BOXREPLYNO: return 2;
    default: return 3;
  }
}

bool SAVEIT(Window* owner) {
  // Only a Yes reply gives true.
  return messageBox(owner, "Changes have been made.", "Save those changes?", BOXYESNO + BOXICONQUESTION) == BOXREPLYYES;
}
