/*
 * Defines the three dialog templates declared in theater_templates.h and the controls they place.
 * In the setup dialog, frame control 100 marks the grid area that DLGTHEATER hands to the
 * SeatingData subform. Its push buttons PUSHBUTTON1 to PUSHBUTTON6 are told apart by name in
 * BUTTONCLICK, and control 107 carries the note above the grid.
 */
#include "tables/formats_seating/theater/theater_templates.h"

namespace theater {
namespace {

using platform::gui::ControlKind;
using platform::gui::ControlTemplate;
using platform::gui::DialogFrame;
using platform::gui::DialogTemplate;
using platform::gui::TextAlign;
namespace style = platform::gui::style;

constexpr ControlTemplate kDlgTheaterControls[] = {
    {100, ControlKind::Frame, "", "", 4, 42, 516, 154, TextAlign::Left, style::Border},
    {101, ControlKind::PushButton, "PUSHBUTTON1", "&Add Block", 34, 219, 54, 13},
    {102, ControlKind::PushButton, "PUSHBUTTON2", "&Delete Block", 110, 219, 54, 13},
    {103, ControlKind::PushButton, "PUSHBUTTON3", "&Edit Block", 190, 219, 53, 13},
    {104, ControlKind::PushButton, "PUSHBUTTON4", "&Save changes", 272, 219, 53, 13},
    {105, ControlKind::PushButton, "PUSHBUTTON5", "&Cancel", 352, 219, 54, 13},
    {106, ControlKind::PushButton, "PUSHBUTTON6", "&Return", 433, 219, 53, 13},
    {107, ControlKind::FixedText, "FIXEDTEXT1", kTheaterNote, 7, 20, 394, 12},
};

constexpr ControlTemplate kSaveMsgControls[] = {
    {100, ControlKind::FixedText, "", "Saving all changes.", 10, 11, 72, 12},
};

}  // namespace

const DialogTemplate kDlgTheater{"DlgTheater", "Theater Setup", 30, 22, 522, 254, "MS Sans Serif", 8,
                                 DialogFrame::Modal, false, kDlgTheaterControls};
// The SeatingData child template has no controls; its grid is made in code by SEATINGDATA.
const DialogTemplate kSeatingData{"SeatingData", "", 0, 0, 499, 152, "MS Sans Serif", 8, DialogFrame::Child,
                                  false, {}};
const DialogTemplate kSaveMsg{"SaveMsg", "Saving", 200, 192, 98, 32, "MS Sans Serif", 8, DialogFrame::Modal,
                              false, kSaveMsgControls};

}  // namespace theater
