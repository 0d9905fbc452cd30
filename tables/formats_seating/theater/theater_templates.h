// Dialog resources of the theater setup: the dialog "DlgTheater", its grid subform "SeatingData"
// and the short notice "SaveMsg".
#pragma once

#include "platform/gui/templates.h"

namespace theater {

extern const platform::gui::DialogTemplate kDlgTheater;
extern const platform::gui::DialogTemplate kSeatingData;
extern const platform::gui::DialogTemplate kSaveMsg;

// The note above the grid.
inline constexpr const char* kTheaterNote =
    "Note: The letter ''i'' will be omitted from any row designation unless the Use Row ''i'' field is set to True.";

}  // namespace theater
