#include "shell/stddatawindow.h"

#include <QFont>
#include <QPainter>
#include <QPrinter>

#include "platform/gdi/painter_surface.h"
#include "platform/gui/metrics.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/strings.h"
#include "shell/standardshellwindow.h"

using namespace platform::gui;

namespace {

std::string shown(const platform::Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return platform::RTrim(*s);
  if (const auto* b = std::get_if<bool>(&v)) return *b ? "T" : "F";
  if (const auto* d = std::get_if<double>(&v)) return platform::Trim(platform::Str(*d, 20, *d == static_cast<long long>(*d) ? 0 : 4));
  if (const auto* dt = std::get_if<platform::Date>(&v)) return platform::DToC(*dt);
  return {};
}

}  // namespace

STDDATAWINDOW::STDDATAWINDOW(Window* owner, const std::string& fileName, bool readOnly, platform::DBSERVER* server)
    : DATAWINDOW(owner) {
  if (server) {
    server_ = server;
    CAPTION("Browse Database: " + server->ALIAS());
  } else {
    owned_ = std::make_unique<platform::DBSERVER>(platform::FILESPEC(fileName), !platform::SetExclusive(), readOnly);
    server_ = owned_.get();
    CAPTION("Browse Database: " + fileName);
  }
  method("FILECLOSE", [this] { FILECLOSE(); });
  method("FILEPRINT", [this] { FILEPRINT(); });
  method("VIEWFORM", [this] { VIEWFORM(); });
  method("VIEWTABLE", [this] { VIEWTABLE(); });
}

STDDATAWINDOW::~STDDATAWINDOW() = default;

void STDDATAWINDOW::FILECLOSE() {
  if (server_) server_->CLOSE();
  ENDWINDOW();
}

bool STDDATAWINDOW::FILEPRINT() {
  auto* shell = dynamic_cast<STANDARDSHELLWINDOW*>(OWNER());
  QPrinter* printer = shell ? shell->PRINTER() : nullptr;
  if (!printer || !canvas()) return false;
  QPainter painter;
  if (!painter.begin(printer)) return false;
  // The view as it shows on the screen, one window pixel to a 96th of an inch.
  painter.scale(printer->logicalDpiX() / 96.0, printer->logicalDpiY() / 96.0);
  platform::gdi::PainterSurface page(&painter);
  page.setCaps(platform::gdi::DeviceCaps{96, 96, CANVASAREA().size.width, CANVASAREA().size.height});
  paintOn(page);
  return painter.end();
}

void STDDATAWINDOW::CLOSE() {
  if (server_) server_->CLOSE();
}

void STDDATAWINDOW::VIEWFORM() {
  form_ = true;
  REPAINT();
}

void STDDATAWINDOW::VIEWTABLE() {
  form_ = false;
  REPAINT();
}

void STDDATAWINDOW::EXPOSE(ExposeEvent& event) {
  platform::gdi::Surface* dc = event.SURFACE();
  event.fillBox(CANVASAREA(), Qt::white);
  if (!server_ || !server_->isOpen()) return;
  const QFont font = screenFont("MS Sans Serif", 8);
  const int height = CANVASAREA().size.height;
  const int line = 18;
  // Each text is centred in its line, the lines counted from the top of the canvas.
  auto write = [&](int x, int top, const std::string& text) {
    if (text.empty()) return;
    TEXTOBJECT object(Point{x, 0}, text, font);
    const int textHeight = object.BOUNDINGBOX().size.height;
    TEXTOBJECT(Point{x, height - top - line + (line - textHeight) / 2}, text, font).draw(*dc, PEN());
  };
  if (form_) {
    for (int i = 1; i <= server_->FCOUNT(); ++i) {
      const int y = 8 + (i - 1) * line;
      write(8, y, server_->FieldName(i));
      write(112, y, server_->Eof() ? std::string() : shown(server_->FIELDGET(i)));
    }
    return;
  }
  const long keep = server_->RECNO();
  int x = 8;
  for (int i = 1; i <= server_->FCOUNT(); ++i, x += 110) write(x, 8, server_->FieldName(i));
  int y = 8 + line;
  for (server_->GOTOP(); !server_->Eof() && y < height; server_->SKIP(), y += line) {
    x = 8;
    for (int i = 1; i <= server_->FCOUNT(); ++i, x += 110) write(x, y, shown(server_->FIELDGET(i)));
  }
  server_->GOTO(keep);
}
