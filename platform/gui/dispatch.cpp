/*
 * Keeps tables keyed by name: each Dispatcher's methods and a process-wide map of dialog
 * factories. Every key goes through upperName, so lookups ignore ASCII case. routeCommand tries
 * the owner, then either a shell's active child or a data window's shell, then a registered dialog
 * class, and stops at the first that handles the name.
 */
#include "platform/gui/dispatch.h"

#include <algorithm>
#include <cctype>

#include "platform/gui/data_window.h"
#include "platform/gui/dialog_window.h"
#include "platform/gui/shell_window.h"
#include "platform/gui/window.h"

namespace platform::gui {

std::string upperName(std::string_view name) {
  std::string out(name);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

bool Dispatcher::HASMETHOD(std::string_view name) const {
  return methods_.count(upperName(name)) != 0;
}

bool Dispatcher::CALLMETHOD(std::string_view name) {
  auto it = methods_.find(upperName(name));
  if (it == methods_.end()) return false;
  auto fn = it->second;  // the method may change the table
  fn();
  return true;
}

void Dispatcher::method(std::string_view name, std::function<void()> fn) {
  // Registering a name again replaces the earlier method.
  methods_[upperName(name)] = std::move(fn);
}

namespace {
std::map<std::string, DialogFactory>& dialogClasses() {
  static std::map<std::string, DialogFactory> classes;
  return classes;
}
}  // namespace

void registerDialogClass(std::string_view name, DialogFactory factory) {
  dialogClasses()[upperName(name)] = std::move(factory);
}

void unregisterDialogClass(std::string_view name) { dialogClasses().erase(upperName(name)); }


RouteResult routeCommand(Window* owner, std::string_view name) {
  if (name.empty()) return RouteResult::None;
  // If the owner is deleted before the factory runs, the factory gets null instead of a dangling
  // pointer.
  QPointer<Window> guard(owner);
  if (owner && !owner->isDestroyed() && owner->HASMETHOD(name)) {
    owner->CALLMETHOD(name);
    return RouteResult::Owner;
  }
  if (auto* shell = dynamic_cast<SHELLWINDOW*>(owner)) {
    // A shell with no active child, or a child without the method, falls through to the dialog
    // classes; the data-window branch is not tried for a shell.
    if (Window* child = shell->GETACTIVECHILD(); child && child->HASMETHOD(name)) {
      child->CALLMETHOD(name);
      return RouteResult::ActiveChild;
    }
  } else if (dynamic_cast<DATAWINDOW*>(owner) && !owner->isDestroyed()) {
    if (auto* shell = dynamic_cast<SHELLWINDOW*>(owner->OWNER()); shell && !shell->isDestroyed() && shell->HASMETHOD(name)) {
      shell->CALLMETHOD(name);
      return RouteResult::Shell;
    }
  }
  auto it = dialogClasses().find(upperName(name));
  if (it != dialogClasses().end()) {
    // Copied so the factory survives if its entry is unregistered or replaced while the dialog
    // runs.
    auto factory = it->second;
    std::unique_ptr<DIALOGWINDOW> dialog = factory(guard.data());
    if (dialog) {
      dialog->SHOW();
      // Dialog is reported even when the factory returned no dialog.
      dialog->DESTROY();
    }
    return RouteResult::Dialog;
  }
  return RouteResult::None;
}

}  // namespace platform::gui
