/*
 * Keeps process-wide registries that other parts of the program fill: one ticket designer factory,
 * one auction designer factory and a map of named shell commands. A new factory replaces the old
 * one, and commands are stored, erased and looked up under platform::gui::upperName of their name,
 * so all of these calls agree on the key.
 */
#include "shell/shell_extensions.h"

#include <map>

#include "platform/gui/dispatch.h"

namespace {

// Each registry is a function-local static built on first use, so a registration made during
// another file's static initialization still finds it constructed.
TicketsFactory& tickets() {
  static TicketsFactory f;
  return f;
}
AuctionFactory& auction() {
  static AuctionFactory f;
  return f;
}
std::map<std::string, ShellCommand>& commands() {
  static std::map<std::string, ShellCommand> m;
  return m;
}

}  // namespace

void REGISTERTICKETSFACTORY(TicketsFactory factory) { tickets() = std::move(factory); }
void REGISTERAUCTIONFACTORY(AuctionFactory factory) { auction() = std::move(factory); }
void REGISTERSHELLCOMMAND(std::string_view name, ShellCommand command) {
  commands()[platform::gui::upperName(name)] = std::move(command);
}
void UNREGISTERSHELLCOMMAND(std::string_view name) { commands().erase(platform::gui::upperName(name)); }

const TicketsFactory& ticketsFactory() { return tickets(); }
const AuctionFactory& auctionFactory() { return auction(); }

const ShellCommand* findShellCommand(std::string_view name) {
  auto it = commands().find(platform::gui::upperName(name));
  // The pointer lasts until that name is unregistered; registering the name again replaces the
  // function it points to.
  return it == commands().end() ? nullptr : &it->second;
}
