// Bitmap and icon resources, drawn with QPainter when first asked for.
#pragma once

#include <QImage>
#include <string_view>

namespace resources {

// Bitmap resources by name: "SPLASH_BMP" (226 x 345), the format previews of the Selection menu,
// each drawn from the stock of the format its item opens: "ID_3UP" (T301), "ID_5UP" (T501),
// "ID_8UP" (T801), "ID_10UP" (T101) on portrait sheets, 197 x 240; "ID_6UP" (T601), "ID_6UPD"
// (T661), "ID_A01" (AU01) on landscape sheets, 244 x 188; and the toolbar strip "IDT_CPBITMAP" (398 x 16, 16-pixel images counted
// from 1 at the left end). Names compare ignoring case; an unknown name gives a null image.
QImage bitmap(std::string_view name);

// Icon resources: "101" (the program icon, 32 x 32) and "AM_LOGO" (48 x 48).
QImage icon(std::string_view name);

// The stock toolbar images: 2 open, 4 save, 5 print, 21 left, 22 centre, 23 right alignment,
// 120 help; 16 x 16. An unknown id gives a null image.
QImage toolbarImage(int id);

// One 16 x 16 image of the toolbar strip, counted from 1.
QImage stripImage(const QImage& strip, int index);

}  // namespace resources
