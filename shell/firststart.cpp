#include "shell/firststart.h"

#include "shell/maintenance/maintenance_dialogs.h"
#include "shell/standardshellwindow.h"

bool FIRSTSTART_RUN(STANDARDSHELLWINDOW& shell)
{
    // The Utilities menu's data maintenance commands route to their methods from here on.
    maintenance::REGISTERMAINTENANCECOMMANDS();
    return maintenance::firstStartWithDialogs(&shell);
}
