/*
 * Passes the first-start steps to the maintenance code, with the shell as owner of its dialogs.
 */
#include "shell/firststart.h"

#include "shell/maintenance/maintenance_dialogs.h"
#include "shell/standardshellwindow.h"

bool FIRSTSTART_RUN(STANDARDSHELLWINDOW& shell)
{
    return maintenance::firstStartWithDialogs(&shell);
}
