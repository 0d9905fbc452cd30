#include "designer/window/tickets.h"

#include <map>
#include <mutex>

#include "platform/gui/dispatch.h"

// --- shared values -------------------------------------------------------------------------

std::string& TICKETFORMATID() {
  static std::string id;
  return id;
}

std::string& TICKETLAYOUTNAME() {
  static std::string name;
  return name;
}

void PictureHandle::reset() {
  if (h_ != 0) platform::DIBDelete(h_);
  h_ = 0;
}

// --- commands by name ----------------------------------------------------------------------

namespace {

std::map<std::string, std::function<void(TICKETS&)>>& commandTable() {
  static std::map<std::string, std::function<void(TICKETS&)>> table;
  return table;
}

}  // namespace

void TICKETS::REGISTERCOMMAND(std::string_view name, std::function<void(TICKETS&)> command) {
  commandTable()[platform::gui::upperName(name)] = std::move(command);
}

bool TICKETS::HASMETHOD(std::string_view name) const {
  return commandTable().count(platform::gui::upperName(name)) != 0 || platform::gui::OLEDATAWINDOW::HASMETHOD(name);
}

bool TICKETS::CALLMETHOD(std::string_view name) {
  const auto it = commandTable().find(platform::gui::upperName(name));
  if (it == commandTable().end()) return platform::gui::OLEDATAWINDOW::CALLMETHOD(name);
  const auto command = it->second;  // a command may register others
  command(*this);
  return true;
}

void REGISTERTICKETS() {
  static std::once_flag once;
  std::call_once(once, [] { REGISTERTICKETFIELDCOMMANDS(); });
}
