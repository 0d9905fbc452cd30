// The element commands of the ticket designer, registered by name: the popups and the toolbar
// run them on the designer that owns them.
#include "designer/window/tickets.h"

void REGISTERTICKETFIELDCOMMANDS() {}
