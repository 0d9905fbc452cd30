// What the user enters in the numbering part of the raffle or the auction print dialog, which
// share their control ids but for the prefix box: the booklet numbering, the quantity, the
// starting number and the "No. " prefix.
#pragma once

#include <string>

#include "platform/gui/control.h"
#include "platform/gui/dialog_window.h"

namespace printingtest {

inline void enterNumbering(platform::gui::DIALOGWINDOW& d, const std::string& quantity, const std::string& start,
                           bool booklets, bool prefix, int prefixBox) {
  if (booklets) d.clickButton(110);
  d.setText(104, quantity);
  d.setText(107, start);
  d.control<platform::gui::CHECKBOX>(prefixBox)->CHECKED(prefix);
}

}  // namespace printingtest
