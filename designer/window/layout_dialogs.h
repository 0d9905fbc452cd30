#pragma once
// The dialogs both designers use: the layout selection with its rename dialog, the save-layout
// dialog, the description edit dialog, and the question about unsaved changes. Each dialog is a
// form class named after its resource, which builds the controls, and a subclass that holds the
// logic; the owner shows it modally, reads its result and members, and destroys it.
//
// Layout names are at most the 40 characters the composition table holds; an empty name and a
// name with a character the table's code page cannot hold are refused in the dialog.

#include <string>

#include "platform/gui/control.h"
#include "platform/gui/dialog_window.h"

// --- save ------------------------------------------------------------------------------------

class DLGSAVELAYOUT : public platform::gui::DIALOGWINDOW {
 public:
  explicit DLGSAVELAYOUT(platform::gui::Window* owner);
  platform::gui::SINGLELINEEDIT* SINGLELINEEDIT1() const;
};

class SAVELAYOUT : public DLGSAVELAYOUT {
 public:
  // The caption replaces the form's when it is not empty; the proposed name fills the box.
  SAVELAYOUT(platform::gui::Window* owner, const std::string& caption, const std::string& proposedName,
             const std::string& formatId);
  std::string CLAY;  // after Save: the name typed, trimmed
  std::string CFOR;
  // Save: refuses an empty name with a beep, a name the table cannot hold with a message, and asks
  // before an existing layout of the format is overwritten. Cancel ends with 0.
  void BUTTONCLICK(const platform::gui::ControlEvent& event) override;
};

// The words of a save that wrote nothing: why (the engine's words), that the composition stays
// open and unsaved, and, for a table another program held, that it can be saved again later.
std::string unsavedComposition(const std::string& why, bool inUse);

// --- selection and rename ---------------------------------------------------------------------

class DLGSELECTLAYOUT : public platform::gui::DIALOGWINDOW {
 public:
  explicit DLGSELECTLAYOUT(platform::gui::Window* owner);
  platform::gui::COMBOBOX* COMBOBOX1() const;  // formats of the family
  platform::gui::LISTBOX* LISTBOX1() const;    // layouts of the format shown
};

class SELECTLAYOUT : public DLGSELECTLAYOUT {
 public:
  // Lists the formats of the family ("C..." lists every custom format) with the given format
  // current, and its layouts with the given name current (the first ones otherwise).
  SELECTLAYOUT(platform::gui::Window* owner, const std::string& formatId, const std::string& caption,
               const std::string& family, const std::string& layoutName);
  std::string CFOR;  // id of the format shown, trimmed
  std::string LDE;   // result: the layout chosen, as listed (40 characters); "" after New
  std::string FID;   // result: the format chosen
  std::string UPAR;

  void BUTTONCLICK(const platform::gui::ControlEvent& event) override;
  void LISTBOXSELECT(const platform::gui::ControlEvent& event) override;
  void LISTBOXCLICK(const platform::gui::ControlEvent& event) override;
  void COMBOBOXDROPDOWN(const platform::gui::ControlEvent& event) override;
  void COMBOBOXCLOSEUP(const platform::gui::ControlEvent& event) override;

 private:
  // Refills the layout list with the names; Open, Rename and Delete only when it has entries.
  void fillLayouts(const std::vector<std::string>& names);
  void renameCurrent();
  void deleteCurrent();
};

class DLGRENAMELAYOUT : public platform::gui::DIALOGWINDOW {
 public:
  explicit DLGRENAMELAYOUT(platform::gui::Window* owner);
  platform::gui::SINGLELINEEDIT* SINGLELINEEDIT1() const;
};

class RENAMELAYOUT : public DLGRENAMELAYOUT {
 public:
  RENAMELAYOUT(SELECTLAYOUT* owner, const std::string& currentName);
  std::string CNEWNAME;
  void BUTTONCLICK(const platform::gui::ControlEvent& event) override;

 private:
  std::string formatId_;
};

// --- description text --------------------------------------------------------------------------

class EDITDESC : public platform::gui::DIALOGWINDOW {
 public:
  EDITDESC(platform::gui::Window* owner, const std::string& text);
  std::string CTEXT;  // the caller's text; after OK the edit's text, trimmed
  void BUTTONCLICK(const platform::gui::ControlEvent& event) override;
};

// --- unsaved changes -------------------------------------------------------------------------------

// "Changes have been made." / "Save those changes?" with Yes, No and Cancel: 1 Yes (save), 2 No
// (close without saving), 3 anything else (stay).
int SAVER(platform::gui::Window* owner = nullptr);
// The same question with Yes and No only: TRUE for Yes.
bool SAVEIT(platform::gui::Window* owner = nullptr);

// Refuses a layout name the table cannot take: empty (a beep) or holding a character the code
// page cannot store (a message naming it). TRUE when the name may be used.
bool acceptLayoutName(platform::gui::Window* owner, const std::string& name);
