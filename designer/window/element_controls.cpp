/*
 * Builds and paints the canvas controls that stand for composition elements: a multi-line edit for
 * text blocks, a picture control, and three field placeholders that share one painter. A designer
 * creates a control and then sets it up from its spec, with dress for text blocks or
 * configurePlaceholder for fields, before it is exposed. Painting reads only the fields that setup
 * stores. Each EXPOSE hands its surface to DRAW and then adds a one-pixel border when the control
 * carries the border style. The placeholders differ only in ground colour and shown text, which
 * FieldPlaceholder::DRAW asks for through virtual calls.
 */
#include "designer/window/element_controls.h"

#include <QWidget>

#include "designer/window/drawing_helpers.h"
#include "designer/window/element_spec.h"
#include "designer/window/popup_menus.h"
#include "platform/gdi/surface.h"
#include "platform/runtime/strings.h"

using namespace platform::gui;

namespace {

constexpr std::uint32_t WS_BORDER = 0x00800000;

// A one-pixel black border along the outermost pixels, for controls with the border style.
void drawBorder(const ExposeEvent& event, const QWidget* w) {
  // The frame spans the widget's own width and height from its top-left corner, so it lies on the
  // outermost pixels wherever the control sits on the canvas.
  event.drawFrame(BoundingBox{Point{0, 0}, Dimension{w->width(), w->height()}}, QColor(0, 0, 0));
}

}  // namespace

// --- MULTILINE -------------------------------------------------------------------------------

MULTILINE::MULTILINE(Window* owner, int id, Point origin, Dimension size, std::uint32_t styles)
    : MULTILINEEDIT(owner, id, origin, size, styles) {
  // The menu is kept as the edit's context menu, and textMenu casts it back, so whatever is
  // installed here must stay a TMENU.
  CONTEXTMENU(new TMENU(this));
}

MULTILINE::~MULTILINE() {
  // deleteLater defers destruction to the event loop, so the menu is not destroyed in the middle
  // of an event it is still handling.
  if (MENU* menu = CONTEXTMENU()) menu->deleteLater();
}

void MULTILINE::dress(const std::string& specText, int slot) {
  const ElementSpec spec(specText);
  // Any letter other than R or C leaves the edit's current alignment untouched.
  const char align = spec.alignment();
  if (align == 'R')
    ALIGNMENT(TextAlign::Right);
  else if (align == 'C')
    ALIGNMENT(TextAlign::Center);
  TOOLTIP("Text field " + std::to_string(slot));
  // The font part goes through FONTOBJECT with no factor and then to its screen form, so the block
  // shows at screen resolution whatever device it will later print on.
  FONT(FONTOBJECT(spec.fontPart()).screenFont());
  TEXTCOLOR(spec.font().colour());
}

TMENU* MULTILINE::textMenu() const { return static_cast<TMENU*>(CONTEXTMENU()); }

void MULTILINE::MOUSEBUTTONDOWN(const MouseEvent& event) {
  SETFOCUS();
  if (!event.ISRIGHTBUTTON()) return;
  TMENU* menu = textMenu();
  if (!menu) return;
  // Trimming and then searching for a non-white character means a selection of only spaces, tabs
  // or line ends counts as none; selecting three blanks keeps the three selection items disabled.
  const bool selection = platform::Trim(SELECTEDTEXT()).find_first_not_of(" \t\r\n") != std::string::npos;
  for (int id : {22347, 22348, 22350}) selection ? menu->ENABLEITEM(id) : menu->DISABLEITEM(id);
  CLIPBOARD().ISTEXTAVAILABLE() ? menu->ENABLEITEM(22349) : menu->DISABLEITEM(22349);
  CANUNDO() ? menu->ENABLEITEM(22345) : menu->DISABLEITEM(22345);
}

void MULTILINE::PREPARECONTEXTMENU(MENU&) {
  // Opening the context menu by any route runs the same enabling as a right press: a made-up
  // right-button event goes through MOUSEBUTTONDOWN, which also takes the focus.
  MouseEvent press;
  press.button = kButtonRight;
  press.buttons = kButtonRight;
  MOUSEBUTTONDOWN(press);
}

// --- ICONTROL --------------------------------------------------------------------------------

ICONTROL::ICONTROL(Window* owner, int id, Point origin, Dimension size, std::uint32_t styles,
                   platform::DIBHANDLE picture)
    : CUSTOMCONTROL(owner, id, origin, size, styles), PBITMAP(picture), OWN(owner) {}

void ICONTROL::EXPOSE(ExposeEvent& event) {
  QWidget* w = widget();
  if (!w) return;
  platform::gdi::Surface& surface = *event.SURFACE();
  surface.setYAxisDown();  // the picture's rectangle in the control's own client coordinates
  DRAW(surface);
  // The axis is put back to y-up before the border is drawn, so the border and any later painting
  // see the usual orientation.
  surface.setYAxisUp(w->height());
  if (STYLES() & WS_BORDER) drawBorder(event, w);
}

void ICONTROL::DRAW(platform::gdi::Surface& surface) {
  // A PBITMAP of 0 means no picture, and the control is then left unpainted apart from an optional
  // border.
  if (PBITMAP == 0) return;
  // COLORONCOLOR drops rows and columns rather than blending them when the picture is stretched or
  // shrunk.
  platform::gdi::SetStretchBltMode(&surface, platform::COLORONCOLOR);
  const Dimension size = SIZE();
  _STRETCHDIBPTR(&surface, 0, 0, size.width, size.height, PBITMAP);
}

// --- placeholders ----------------------------------------------------------------------------

FieldPlaceholder::FieldPlaceholder(Window* owner, int id, Point origin, Dimension size, std::uint32_t styles)
    : CUSTOMCONTROL(owner, id, origin, size, styles) {
  // An empty FontSpec makes SETFONT store the placeholder default, and passing CROT back keeps the
  // initial rotation "C".
  SETFONT({}, CROT);
}

void configurePlaceholder(FieldPlaceholder& field, std::string_view spec, std::string_view slotSpec) {
  // Any letter other than R or L maps to C, so a blank or missing position gives centred,
  // unrotated text.
  auto letter = [](char c) { return std::string(c == 'R' ? "R" : c == 'L' ? "L" : "C"); };
  field.SETFONT(specPart(slotSpec, 1, kFontSpecLength), letter(specChar(spec, 73)));
  field.CALIGN = letter(specChar(spec, 72));
}

void FieldPlaceholder::SETFONT(std::string_view fontSpec, std::string_view rotation) {
  CFNT = platform::Trim(fontSpec).empty() ? std::string(kPlaceholderFontSpec) : std::string(fontSpec);
  // Any other rotation string leaves CROT as it was.
  if (rotation == "C" || rotation == "L" || rotation == "R") CROT = std::string(rotation);
}

void FieldPlaceholder::EXPOSE(ExposeEvent& event) {
  QWidget* w = widget();
  if (!w) return;
  DRAW(*event.SURFACE());
  if (STYLES() & WS_BORDER) drawBorder(event, w);
}

void FieldPlaceholder::DRAW(platform::gdi::Surface& surface) {
  const Dimension size = SIZE();
  const int W = size.width, H = size.height;
  // A null pen with the ground brush fills the client area without an outline; with y up, the
  // corners (0, H) and (W, 0) cover all of it.
  surface.setPen(platform::gdi::Pen{groundColour(), 1, platform::PS_NULL});
  surface.setBrush(platform::gdi::Brush{groundColour(), false});
  surface.rectangle(0, H, W, 0);

  const FontSpec font = FontSpec::parse(CFNT);
  surface.setTextColor(font.colour());
  // "L" reads upward along the left edge, "R" downward along the right edge; the point is the
  // top-left corner of the text as it reads, 2 pixels inside the edges.
  const int escapement = platform::gdi::rotationEscapement(CROT.size() == 1 ? CROT[0] : ' ');
  surface.setFont(ROTFONT(CFNT, escapement));
  const QString text = drawnText();
  const int w = surface.textExtent(text).width();  // GETTXLEN, on the string that is drawn
  const char align = CALIGN.empty() ? 'C' : CALIGN[0];
  int x = 0, y = 0;
  // For "R" with H 100, text width 40 and right alignment, y is 2 + 40 = 42, so the text reads
  // downward and ends 2 pixels above the bottom.
  if (CROT == "R") {
    x = W - 2;
    y = align == 'L' ? H - 2 : align == 'R' ? 2 + w : H / 2 + w / 2;
  } else if (CROT == "L") {
    x = 2;
    y = align == 'L' ? 2 : align == 'R' ? H - 2 - w : H / 2 - w / 2;
  } else {
    // In the unrotated case with W 100, H 30, width 40, centred: x = 50 - 20 = 30 and y = 28,
    // which is 2 pixels below the top in y-up coordinates.
    y = H - 2;
    x = align == 'L' ? 2 : align == 'R' ? W - 2 - w : W / 2 - w / 2;
  }
  surface.textOut(x, y, text);
}

TNCONTROL::TNCONTROL(Window* owner, int id, Point origin, Dimension size, std::uint32_t styles)
    : FieldPlaceholder(owner, id, origin, size, styles) {}

TSCONTROL::TSCONTROL(Window* owner, int id, Point origin, Dimension size, std::uint32_t styles)
    : FieldPlaceholder(owner, id, origin, size, styles) {}

DECONTROL::DECONTROL(Window* owner, int id, Point origin, Dimension size, std::uint32_t styles)
    : FieldPlaceholder(owner, id, origin, size, styles) {}

std::string DECONTROL::shownText() const { return platform::Trim(CTEXT); }

QString DECONTROL::drawnText() const {
  // drawnFrom_ holds a copy of CTEXT, so the cache check is a string comparison; a null drawn_
  // means nothing has been built yet.
  if (drawn_.isNull() || drawnFrom_ != CTEXT) {
    drawnFrom_ = CTEXT;
    drawn_ = QString::fromStdString(shownText());
  }
  return drawn_;
}
