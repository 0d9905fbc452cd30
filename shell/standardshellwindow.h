// The program's multiple-document main window: the menu, the designer toolbar, the status bar
// with its clock, the help display, the caption with the product version and the format
// preview of the Selection menu.
#pragma once

#include <QPointer>
#include <memory>
#include <string>

#include "platform/gui/shell_window.h"
#include "platform/printing/printing_device.h"
#include "shell/tsize.h"

class STANDARDSHELLWINDOW : public platform::gui::SHELLWINDOW {
 public:
  explicit STANDARDSHELLWINDOW(platform::gui::Window* owner);
  ~STANDARDSHELLWINDOW() override;

  // Members.
  // The printing device of the default printer, for the browse window's print.
  platform::printing::PRINTINGDEVICE* OPRINTDEVICE() const { return printDevice_.get(); }
  QPointer<TSIZE> OTSIZE;
  bool LQUITING = false;
  std::string CVER;

  // Commands of the main menu.
  void OPENTICKETS3(const std::string& formatArg = {});
  void OPENTICKETS5(const std::string& formatArg = {});
  void OPENTICKETS6(const std::string& formatArg = {});
  void OPENTICKETS6D(const std::string& formatArg = {});
  void OPENTICKETS8(const std::string& formatArg = {});
  void OPENTICKETS10(const std::string& formatArg = {});
  void OPENCUSTOM(const std::string& formatArg = {});
  void OPENAUCTION();
  void PRINTSET();
  void HELPCONTENTS();
  void HELPINDEX();
  void HELPUSINGHELP();
  void WEBHOME();
  void WEBUPDATEAM();
  void WEBSPECIALS();
  void FILEEXIT();

  // Commands no menu of the program reaches (the spare menu's).
  void FILEOPEN();
  void DOOPENFILE(const std::string& fileName, bool readOnly);
  void FILEPRINTERSETUP();
  platform::printing::PRINTINGDEVICE* PRINTER() const { return OPRINTDEVICE(); }
  void WINDOWCASCADE();
  void WINDOWICON();
  void WINDOWTILE();

  // Opens the designer of a format family by its open command name ("OPENTICKETS5"), with the
  // format argument; what a closing ticket designer calls. Unknown names open nothing.
  void OPENBYNAME(std::string_view command, const std::string& formatArg);

  // Adds or removes the Selection menu's "Custom formats" item (the menu is built anew).
  void showCustomFormatsItem(bool show);

  // Events.
  bool QUERYCLOSE() override;
  void CLOSE() override;
  void RESIZE(const platform::gui::ResizeEvent& event) override;
  void MENUSELECT(const platform::gui::MenuSelectEvent& event) override;
  bool HASMETHOD(std::string_view name) const override;
  bool CALLMETHOD(std::string_view name) override;

 private:
  void buildMenu(bool customFormats);
  void removePreview();
  void openTickets(std::string_view command, const std::string& formatArg);
  bool closeChildrenForExit();
  bool mayExitBeforeWithdrawals();
  bool readyToExit();
  std::unique_ptr<platform::printing::PRINTINGDEVICE> printDevice_;
  bool exiting_ = false;
};
