/*
 * Builds the shell's two menu bars from menu resources, each taking its accelerator table from the
 * same resource.
 */
#include "shell/standardshellmenu.h"

#include "platform/gui/toolbar.h"
#include "resources/bitmaps.h"
#include "resources/templates.h"

using namespace platform::gui;

STANDARDSHELLMENU::STANDARDSHELLMENU(Window* owner) : MENU(owner, *resources::findMenu("StandardShellMenu")) {
  ACCELERATOR(std::make_unique<platform::gui::ACCELERATOR>(resources::findMenu("StandardShellMenu")->accelerators));
}

EMPTYSHELLMENU::EMPTYSHELLMENU(Window* owner) : MENU(owner, *resources::findMenu("EmptyShellMenu")) {
  // The spare menu brings its own flat toolbar with two buttons, Open File and Help, on command
  // ids 32001 and 32031.
  auto* toolbar = new platform::gui::TOOLBAR();
  toolbar->BUTTONSTYLE(1);
  toolbar->APPENDITEM(2, 32001, resources::toolbarImage(2), "Open File");
  toolbar->APPENDITEM(120, 32031, resources::toolbarImage(120), "Help");
  toolbar->FLAT(true);
  TOOLBAR(toolbar);
  ACCELERATOR(std::make_unique<platform::gui::ACCELERATOR>(resources::findMenu("EmptyShellMenu")->accelerators));
}
