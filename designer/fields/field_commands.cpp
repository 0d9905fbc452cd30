// The element commands of the ticket designer, registered by name: the popups and the toolbar
// run them on the designer that owns them.
#include "designer/window/tickets.h"

void REGISTERTICKETFIELDCOMMANDS() {
  TICKETS::REGISTERCOMMAND("LEFT", [](TICKETS& t) { t.LEFT(); });
  TICKETS::REGISTERCOMMAND("CENTER", [](TICKETS& t) { t.CENTER(); });
  TICKETS::REGISTERCOMMAND("RIGHT", [](TICKETS& t) { t.RIGHT(); });
}
