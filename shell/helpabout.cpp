/*
 * Builds the About box from the HelpAbout template, colours control 104 with predefined colour 1,
 * and binds PUSHBUTTON1 so OK ends the dialog with 0; REGISTERHELPABOUT makes the class creatable
 * by name.
 */
#include "shell/helpabout.h"

#include "resources/bitmaps.h"
#include "resources/templates.h"

using namespace platform::gui;

HELPABOUT::HELPABOUT(Window* owner) : DIALOGWINDOW(owner, *resources::findDialog("HelpAbout"), true) {
  if (auto* version = CONTROL(104)) version->TEXTCOLOR(predefinedColour(1));
  CAPTION("About Admitron");
  method("PUSHBUTTON1", [this] { PUSHBUTTON1(); });
  POSTINIT();
}

void HELPABOUT::PUSHBUTTON1() { ENDDIALOG(0); }

AM_LOGO::AM_LOGO() : image_(resources::icon("AM_LOGO")) {}

void REGISTERHELPABOUT() {
  registerDialogClass("HELPABOUT", [](Window* owner) { return std::make_unique<HELPABOUT>(owner); });
}
