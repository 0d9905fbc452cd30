// A toolbar of buttons that give command ids. The owner (the shell that shows it) routes a
// clicked button's command id through its menu's registered names. Buttons are enabled,
// disabled and tested by command id.
#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <string>
#include <vector>

class QAction;
class QToolBar;

namespace platform::gui {

class Window;

class TOOLBAR : public QObject {
 public:
  TOOLBAR();
  ~TOOLBAR() override;

  // Appends a button; buttonId 0 appends a separator. The image is the button's picture
  // (null for none); the title is shown beside it.
  void APPENDITEM(int buttonId, int commandId = 0, const QImage& image = {}, std::string_view tip = {},
                  std::string_view title = {});
  void ENABLEITEM(int commandId);
  void DISABLEITEM(int commandId);
  bool ISENABLED(int commandId) const;  // FALSE when no button has that command id

  void SHOW();
  void HIDE();
  bool ISVISIBLE() const { return visible_; }

  void FLAT(bool on);
  void BUTTONSTYLE(int style);
  void LOCATION(int location);  // 0: docked along the top of the owner
  void ENABLEDRAG(bool on);

  struct Item {
    int buttonId = 0;
    int commandId = 0;
    std::string tip;
    std::string title;
    bool separator() const { return buttonId == 0; }
  };
  std::vector<Item> items() const;
  void CLICK(int commandId);  // as if the user clicked the button of that command

  // --- used by the layer ---------------------------------------------------------------------
  QToolBar* widget() const;
  void OWNER(Window* owner);
  Window* OWNER() const;

 private:
  struct Button {
    Item item;
    QPointer<QAction> action;
  };
  std::vector<Button> buttons_;
  QPointer<QToolBar> bar_;
  QPointer<Window> owner_;
  bool visible_ = true;
};

}  // namespace platform::gui
