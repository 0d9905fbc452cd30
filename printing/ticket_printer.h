#pragma once
// What the raffle printer (TKPRINTER) and the theater printer (TTPRINTER) share: the print
// factor, the page frame, the sheet positions of the tickets, the picture layers of a ticket
// position, and the drawing of one-line fields, descriptions and text blocks.
//
// Geometry. Every element prints from the designer's working geometry: the origin and size of
// its control, with the control's y taken back by the 17 pixels a bottom scroll bar of the
// designer window adds, so what prints never depends on the window. A design point (X, Y) of
// the ticket at sheet position (x0, y0) prints at (x0 + trunc(X f), y0 + trunc(Y f)) in the page
// frame: printer pixels from the bottom-left corner of the printable area, y up.
//
// Pictures. The four layers of a position (beneath "U", background "B" combined by AND, on top
// "O", no layer " ") are the same on every ticket of a run, so the job composes them once, at
// the printer's resolution, into one image with the AND done on it, and lays that image on each
// position; what lies where no picture is stays untouched.
//
// Fields. While a job runs the designer takes no input (the abort box is the only window that
// does), so an element's box, fonts, colour and, for descriptions and text blocks, its texts and
// their extents are the same on every ticket: the job works them out at a field's first ticket
// and keeps them; a text block's lines, whose breaking costs most, are shared by the run's jobs. Only a number or seat text is measured per ticket, in the same font as
// the job's SIZETEXT measures it.

#include <QFontMetrics>
#include <QImage>
#include <QPointer>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/control.h"
#include "platform/printing/printer.h"
#include "printing/picture_layers.h"
#include "printing/printer_parts.h"
#include "printing/print_units.h"
#include "printing/sheet_layout.h"

class TICKETS;
class MULTILINE;

class TICKETPRINTER : public platform::printing::PRINTER {
 public:
  // The print mode of the job: 1 standard, 2 text and pictures only, 3 number or seat fields only.
  long NMODE = 1;

  // Draws one description field (slots 32-41) of the ticket at (x, y) like a number field, with
  // the control's text; nothing for a missing control or one of another class.
  void DESCSHOW(platform::gui::Control* control, int slot, double factor, long x = 0, long y = 0);
  // Draws one text block (slots 1-20) line by line as the control breaks it, each line aligned by
  // its own width, while it stays 2 design pixels above the block's bottom.
  void BLOCKSHOW(platform::gui::Control* control, int slot, double factor, long x = 0, long y = 0);

  double printFactor() const { return units_.factor(); }
  const PrintUnits& units() const { return units_; }
  const RunGeometry& runGeometry() const { return run_; }

  // The working-form box of an element's control (design pixels, y up): its origin and size, the
  // y without the bottom scroll bar's offset.
  platform::gui::BoundingBox elementBox(const platform::gui::Control* control) const;

 protected:
  // INIT: the job on the device; the print factor from the scale, the device's resolution and
  // the format's SCAL (APRINTS slot 27); the printer options of the run.
  TICKETPRINTER(const std::string& jobName, platform::printing::PRINTINGDEVICE* device, TICKETS* owner,
                double scale, long ticketsPerSheetArgument, double horizontalOffset, double verticalOffset,
                const PrinterOptions& options);

  TICKETS* owner() const { return owner_.data(); }
  const PrinterOptions& options() const { return options_; }
  // Tickets per sheet by the owner's APRINTS (1 outside 1..10).
  int positions() const;
  // The origin of ticket position i in the page frame.
  SheetPoint position(int i) const;
  // The page frame of a new sheet: one logical unit is one printer pixel.
  void setUpPageFrame();
  // The picture layers of one ticket position, at (x0, y0).
  void drawPictures(const SheetPoint& at);
  // One one-line field (number, seat, description) of the ticket at (x0, y0): its slot's font,
  // colour, alignment and rotation, the text measured in the measuring font and drawn in the
  // rotated drawing font.
  void drawField(const platform::gui::Control* control, int slot, double factor, long x0, long y0,
                 const std::string& text);
  // Descriptions, then text blocks, of the ticket at (x0, y0).
  void drawTexts(const SheetPoint& at);
  // Lets the abort box's Cancel through now and then while a sheet is drawn.
  void keepResponsive();

 private:
  // The metrics of a measuring font, made once a run.
  struct MeasuringFont {
    explicit MeasuringFont(const QFont& f) : metrics(f) {}
    QFontMetrics metrics;
  };
  // What a one-line field prints with, worked out at its first ticket.
  struct FieldPlan {
    const platform::gui::Control* control = nullptr;
    double factor = 0;
    platform::gui::BoundingBox box;  // working form, design pixels
    char alignment = 0, rotation = 0;
    QColor colour;
    platform::gdi::LogFont drawing;         // ROTFONT with the escapement and f x s
    std::shared_ptr<const MeasuringFont> measure;  // the measuring font at the printer's resolution
    // Descriptions: their text, as drawn, and where it starts relative to the ticket's position.
    bool placed = false;
    std::string fixedText;
    QString drawnText;
    QPoint fixedAt;
  };
  // The lines of a text block, each with where it starts relative to the ticket's position.
  struct BlockPlan {
    platform::gdi::LogFont font;
    QColor colour;
    std::vector<std::pair<QPoint, std::string>> lines;
  };
  // A block's plan as this job uses it (shared by the run's jobs).
  struct KeptBlock {
    const platform::gui::Control* control = nullptr;
    double factor = 0;
    std::shared_ptr<const BlockPlan> plan;
  };
  BlockPlan planBlock(const MULTILINE* block, int slot, double factor);
  FieldPlan& fieldPlan(const platform::gui::Control* control, int slot, double factor);
  // Printer pixels per inch of the page being drawn.
  int pageResolution() const;
  // The output point of a text of extent (w, h) in a field, relative to the ticket's position.
  static QPoint fieldPoint(const FieldPlan& plan, double factor, long w, long h);
  void drawPlanned(const FieldPlan& plan, long x, long y, const QString& text);

  // The picture elements of a ticket, placed from its position's origin.
  std::vector<LayerPicture> layerPictures() const;

  QPointer<TICKETS> owner_;
  PrintUnits units_;
  RunGeometry run_;
  PrinterOptions options_;
  long ticketsPerSheetArgument_ = 0;
  std::optional<PictureLayers> layers_;
  std::map<int, FieldPlan> fields_;
  std::map<int, KeptBlock> blocks_;
  CancelPoll cancelPoll_;
};
