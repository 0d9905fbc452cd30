// QBROWSER: the grid of the theater setup. When the edit of a row-label or seat-selection cell
// ends, it checks the typed text before the grid stores it: a row label must be an alphabetic or
// a numeric row label (else the previous value comes back), the two row ends of a block should
// be of one kind (a warning only), a seat end must be a seat number (1 to 9999) and the seat
// selection must be "B", "O" or "E".
#pragma once

#include "platform/gui/browser/data_browser.h"

class QBROWSER : public platform::gui::DATABROWSER {
 public:
  explicit QBROWSER(platform::gui::Window* owner) : DATABROWSER(owner) {}
  platform::gui::DATABROWSER& __ENDEDITFIELD(int key) override;
};
