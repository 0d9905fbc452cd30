#pragma once
// What the raffle, theater and auction printer jobs share besides the page arithmetic: the box an
// element prints from, the page frame of a new sheet, the picture element of a layer, and
// letting the abort box's Cancel through while a sheet is drawn (CancelPoll, print_abort.h).

#include <string>

#include "platform/gdi/surface.h"
#include "platform/gui/control.h"
#include "printing/field_placement.h"
#include "printing/picture_layers.h"
#include "printing/print_abort.h"
#include "printing/print_units.h"

// The working-form box of an element's control (design pixels, y up): its origin and size, the
// y taken back by the 17 pixels a bottom scroll bar of the designer window adds, so what prints
// never depends on the window. An empty box for no control.
platform::gui::BoundingBox printedElementBox(const platform::gui::Control* control, bool bottomScrollBar);
// The same box in the terms of the page arithmetic.
PageBox designBox(const platform::gui::BoundingBox& box);

// The page frame of a new sheet: one logical unit is one printer pixel.
void setUpPageFrame(platform::gdi::Surface* dc);

// A picture element of a ticket or card, placed from its position's origin in printer pixels.
LayerPicture layerPicture(const std::string& fileName, char layer, const platform::gui::BoundingBox& box,
                          const PrintUnits& units);

// How far the pictures of a position are printed: as far as the designer's canvas reaches (the
// canvas area of the window, at least NENDX x NTOPY), from the canvas's corner in the working
// form, in printer pixels.
LayerArea canvasLayerArea(const platform::gui::BoundingBox& canvasArea, bool bottomScrollBar, int NENDX, int NTOPY,
                          const PrintUnits& units);
