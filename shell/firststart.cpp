#include "shell/firststart.h"

// Nothing to fold in yet: the shipped tables and their merge come with the data maintenance.
bool FIRSTSTART_RUN(STANDARDSHELLWINDOW&) { return true; }
