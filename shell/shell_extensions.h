// Windows and commands of the shell that other parts of the program supply: the designers, and
// the commands whose dialogs live elsewhere (theater setup, images, backup, export, import).
// The shell routes a command by name; a name nobody registered does nothing.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class STANDARDSHELLWINDOW;

// Creates and shows a ticket designer with the shell as owner and the format argument.
using TicketsFactory = std::function<void(STANDARDSHELLWINDOW& shell, const std::string& formatArg)>;
// Creates and shows the auction designer with the shell as owner.
using AuctionFactory = std::function<void(STANDARDSHELLWINDOW& shell)>;
// A command method of the shell supplied from elsewhere.
using ShellCommand = std::function<void(STANDARDSHELLWINDOW& shell)>;

void REGISTERTICKETSFACTORY(TicketsFactory factory);
void REGISTERAUCTIONFACTORY(AuctionFactory factory);
void REGISTERSHELLCOMMAND(std::string_view name, ShellCommand command);
void UNREGISTERSHELLCOMMAND(std::string_view name);

const TicketsFactory& ticketsFactory();
const AuctionFactory& auctionFactory();
const ShellCommand* findShellCommand(std::string_view name);  // nullptr when none
