// Calling methods by name. A window class publishes the methods that menu commands, toolbar
// buttons and button labels may reach; a command names one of them. Names compare ignoring
// case (they are kept in upper case).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace platform::gui {

class Window;
class DIALOGWINDOW;

std::string upperName(std::string_view name);

// A table of methods callable by name. Window derives from it; a class either registers its
// methods with method() in its constructor or overrides HASMETHOD/CALLMETHOD.
class Dispatcher {
 public:
  virtual ~Dispatcher() = default;

  // TRUE when the object has a method of that name.
  virtual bool HASMETHOD(std::string_view name) const;
  // Runs the method of that name; FALSE when there is none.
  virtual bool CALLMETHOD(std::string_view name);

 protected:
  void method(std::string_view name, std::function<void()> fn);

 private:
  std::map<std::string, std::function<void()>> methods_;
};

// Dialog classes that a command can name (the About box): the factory builds the dialog with
// the given owner; routing shows it modally and destroys it afterwards.
using DialogFactory = std::function<std::unique_ptr<DIALOGWINDOW>(Window* owner)>;
void registerDialogClass(std::string_view name, DialogFactory factory);
void unregisterDialogClass(std::string_view name);

enum class RouteResult {
  None,         // nobody has a method or class of that name: nothing happened
  Owner,        // the owner window's method ran
  ActiveChild,  // the owner's active child window's method ran
  Shell,        // the owner is a child window with a menu of its own; its shell's method ran
  Dialog,       // a dialog class of that name was created, shown modally and destroyed
};

// Routes a command name: the owner's method of that name, else the active child window's
// (when the owner is a shell window with a child), else the shell's (when the owner is a child
// window of a shell), else a registered dialog class of that name created with the owner and
// shown modally. An empty or unknown name does nothing.
RouteResult routeCommand(Window* owner, std::string_view name);

}  // namespace platform::gui
