#pragma once
// The as-printed previews of preview mode, shared with the auction designer: a field's sample
// text in its font, colour, rotation and alignment, and a text block's lines.

#include <QString>
#include <string>

#include "platform/gdi/surface.h"
#include "platform/gui/geometry.h"
#include "tables/layouts/layout_records.h"

class MULTILINE;

// Draws the text for the field whose ElementSpec is given (characters 1-51 its FontSpec, 72 the
// alignment, 73 the rotation: "L" reads upward along the left edge, "R" downward along the right
// edge) in the box of its control. The text colour is black again afterwards.
void drawFieldPreview(platform::gdi::Surface& surface, const std::string& elementSpec,
                      const platform::gui::BoundingBox& box, const QString& text);

// Draws the lines of a text block's control as text in its font and colour, placed by the
// alignment of its slot; lines that would fall below the block are left out.
void _BLOCKSHOW(platform::gdi::Surface& surface, const LayoutSlots& alayout, MULTILINE* control, int slot);
