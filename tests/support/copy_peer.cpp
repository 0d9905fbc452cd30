// Another copy of the program on the same data folder, for the tests that step one copy between
// two of its file steps and have the other carry out a whole operation right there. Started in the
// data folder, it says "ready" and then carries out one command a line from its standard input,
// telling on its standard output what the user would have been told, then "done":
//
//   backup <folder>                     the Backup command into <folder>
//   restore <folder>                    the Restore command from <folder> (newer files: continue)
//   export-tickets <folder>             the export of the compositions into <folder>
//   import-tickets <folder>             the import of the compositions from <folder>
//   save-composition <name> <text>      a composition saved as the designer saves one: the table
//                                       opened for exclusive use, a record with its memo appended,
//                                       committed, closed ("saved", or "refused <why>")
//   seats <section> <first row> <last row> <first seat> <last seat>
//                                       the seat list rebuilt for a theater run and let go ("seats
//                                       <count>")
//   run-seats <section> <first row> <last row> <first seat> <last seat>
//                                       the same, the list held as a run holds it until "end-run"
//   load-settings                       the printer options loaded, as at the program's start
//   spool on|off                        spooling set in the printer setup and saved ("saved")
//   stop-at <step>                      from now on, the copy stops itself (SIGSTOP, as Ctrl+Z in its
//                                       terminal does) the next time one of its operations reaches the
//                                       named step (platform/runtime/file_ops.h), after telling
//                                       "stopped at <step>"; it goes on when it is sent SIGCONT
//
// Every box is told as "box <title> / <text>", every message of the error handler as
// "error <text>".

#include <signal.h>

#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/data/dbserver.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_ops.h"
#include "shell/maintenance/data_commands.h"
#include "shell/settings_table.h"
#include "tables/formats_seating/seat_list.h"

namespace {

// Answers every question as a user who goes ahead would, with the folder given.
class GoAhead : public maintenance::MaintenanceUi {
 public:
  explicit GoAhead(std::string folder) : folder_(std::move(folder)) {}
  int explain(int) override { return 1; }
  std::optional<std::string> chooseFolder(const std::string&) override { return folder_; }
  int askNewer() override { return 1; }
  bool confirmImport(const std::string&, const std::string&) override { return true; }
  void warn(const std::string& title, const std::string& text) override {
    std::cout << "box " << title << " / " << text << std::endl;
  }
  void busy(bool) override {}

 private:
  std::string folder_;
};

void saveComposition(const std::string& name, const std::string& text) {
  platform::DBSERVER layouts(platform::FILESPEC("tlayouts.dbf"), false, false);
  if (!layouts.isOpen()) {
    std::cout << "refused " << layouts.STATUS() << std::endl;
    return;
  }
  const bool saved = layouts.APPEND() && !platform::isNil(layouts.FIELDPUT("LODE", name)) &&
                     !platform::isNil(layouts.FIELDPUT("FOID", std::string("T301"))) &&
                     !platform::isNil(layouts.FIELDPUT("TT1", text)) && layouts.COMMIT() && layouts.CLOSE();
  std::cout << (saved ? "saved" : "refused " + layouts.STATUS()) << std::endl;
}

}  // namespace

int main() {
  platform::setErrorHook([](const platform::ErrorInfo& e) { std::cout << "error " << e.text << std::endl; });
  platform::SetDeleted(true);  // as the program's shell runs
  RunSeatList run;  // the seat list of a theater run under way
  std::cout << "ready" << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream words(line);
    std::string command, argument;
    words >> command;
    std::getline(words >> std::ws, argument);
    if (command == "backup") {
      GoAhead ui(argument);
      maintenance::SAVEDATAFILES(ui);
    } else if (command == "restore") {
      GoAhead ui(argument);
      maintenance::GETDATAFILES(ui);
    } else if (command == "export-tickets") {
      GoAhead ui(argument);
      maintenance::EXTKTDATA(ui);
    } else if (command == "import-tickets") {
      GoAhead ui(argument);
      maintenance::IMTKTDATA(ui);
    } else if (command == "save-composition") {
      std::istringstream parts(argument);
      std::string name, text;
      parts >> name;
      std::getline(parts >> std::ws, text);
      saveComposition(name, text);
    } else if (command == "seats" || command == "run-seats") {
      std::istringstream parts(argument);
      SeatBlock block;
      block.oddEvenAll = "B";
      parts >> block.section >> block.firstRow >> block.lastRow >> block.firstSeat >> block.lastSeat;
      const long seats = run.rebuild({block});
      if (command == "seats") run.release();
      std::cout << "seats " << seats << std::endl;
    } else if (command == "end-run") {
      run.release();
    } else if (command == "load-settings") {
      PREPARESETTINGS();
    } else if (command == "stop-at") {
      platform::faults::onStep([argument](std::string_view step) {
        if (step != argument) return;
        platform::faults::onStep({});
        std::cout << "stopped at " << argument << std::endl;
        ::raise(SIGSTOP);
      });
    } else if (command == "spool") {
      LPJSPOOL = argument == "on";
      if (SAVEPRINTEROPTIONS() == SettingsSaved::Saved) std::cout << "saved" << std::endl;
    } else {
      return 2;
    }
    std::cout << "done" << std::endl;
  }
  return 0;
}
