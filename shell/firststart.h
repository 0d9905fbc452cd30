// The first start of a new installation: folds the shipped tables into the user's tables.
#pragma once

class STANDARDSHELLWINDOW;

// Runs the first-start steps with the shell as owner of their dialogs. FALSE when a first-run
// dialog was closed without a choice: the program then ends without its message loop.
bool FIRSTSTART_RUN(STANDARDSHELLWINDOW& shell);
