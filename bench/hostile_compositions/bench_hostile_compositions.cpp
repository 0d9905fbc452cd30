// Compositions whose stored data is far out of the ordinary, in the ticket designer on an
// offscreen window and printed to a PDF file:
// - a text block holding about 100 KB or 1 MB of text (one line without a place to break,
//   words, or short lines) in a 300 x 200 box: opening the composition (preview mode, first
//   paint), one repaint of the canvas, and switching it to select mode, where its edit control
//   shows;
// - a picture whose box is 30,000 x 30,000 design pixels: switching to select mode, where the
//   picture control paints itself, and back;
// - every element box (text blocks, pictures, number and description fields) 99,999 x 99,999
//   design pixels: ten tickets printed to a PDF file;
// - stored compositions whose texts no one would type: 100 KB of "W" in a centred 72-point text
//   block 20 pixels wide; the shipped raffle ticket with its 28-point caption a single line of
//   3.5 MB (without a blank, or of words); a 30 MB memo whose end marker is missing (the memo file
//   ends inside it); and a whole 30 MB memo of short lines or of one line: opening each (preview
//   mode, first paint), and switching it to select mode;
// - the shipped raffle ticket with its description (a rotated, centred field) one line of 1 MB,
//   of words or of Windows-1252 characters in no order, beside the raffle as shipped: opening it,
//   going through the four modes, and ten tickets printed to a PDF file;
// - the first measure of a line of 1 MB alone, of words or of Windows-1252 characters in no order,
//   in a font in which nothing has been measured before;
// - the raffle's description and the first measure of a line of 1 MB of words in faces whose GSUB
//   tables cost much to read (made here from DejaVu Sans);
// - reading those faces' layout tables alone;
// - knowing again, at a size not met before, a face whose tables were read: ordinary faces, and
//   faces whose GSUB, 'OS/2', 'hhea' or 'head' is followed by 16 or 64 MB that nothing reads (one
//   face, or eight in turn); and the first reading of such faces.
// Most report the peak resident memory of the process while they ran.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QRawFont>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/support/designer_bench_main.h"
#include "bench/support/peak_memory.h"
#include "bench/support/shipped_folder.h"
#include "designer/window/element_spec.h"
#include "designer/window/tickets.h"
#include "platform/data/workarea.h"
#include "platform/gui/application.h"
#include "platform/gui/dialog_window.h"
#include "platform/gui/message_box.h"
#include "platform/gui/test_seam.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/joining_characters.h"
#include "platform/gdi/long_text.h"
#include "platform/gdi/surface.h"
#include "platform/printing/printing_device.h"
#include "platform/runtime/codepage.h"
#include "platform/runtime/files.h"
#include "printing/registration.h"
#include "printing/tk_printer.h"
#include "shell/app.h"
#include "shell/standardshellwindow.h"
#include "tables/layouts/layout_records.h"
#include "tables/layouts/layouts.h"
#include "tests/support/font_tables.h"

namespace fs = std::filesystem;

namespace {

const std::string kFont = "10-1340000Arial                           000000000";
const std::string kFont72 = "72-9640000Arial                           000000000";

// Texts of about `kilobytes` KB: one line without a place to break, words, or short lines.
std::string longText(int kind, int kilobytes) {
  const size_t size = static_cast<size_t>(kilobytes) * 1024;
  std::string text;
  if (kind == 0) {
    text.resize(size);
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + (i * 7) % 26);
  } else if (kind == 1) {
    for (int i = 0; text.size() < size; ++i) text += (i % 4 == 0 ? "raffle " : i % 3 == 0 ? "tickets, " : "prize ");
  } else {
    for (int i = 1; text.size() < size; ++i) text += "line " + std::to_string(i) + " of the text\r\n";
  }
  return text;
}

// About `kilobytes` KB of one line of the Windows-1252 characters that a long line may hold (those
// below U+0590: a line with a curly quote, a dash or the euro sign is shaped whole), each as often
// as the others, in a pseudo-random order, as UTF-8: neighbours of every kind, as in a memo that
// holds no text.
std::string mixedLine(int kilobytes) {
  std::string characters;
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    const char16_t c = QString::fromStdString(platform::cp1252ToUtf8(one)).at(0).unicode();
    if (QChar::isPrint(c) && c < 0x0590) characters += one;
  }
  std::string line(static_cast<size_t>(kilobytes) * 1024, ' ');
  std::uint32_t state = 2463534242u;
  for (char& c : line) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    c = characters[state % characters.size()];
  }
  return platform::cp1252ToUtf8(line);
}

// About `kilobytes` KB of one line of words in a pseudo-random order, with commas and full stops
// now and then: no stretch of it comes again, as in a description someone wrote.
QString wordsInNoOrder(int kilobytes) {
  static const char* const kWords[] = {"spring", "raffle", "tickets", "prize", "weekend", "for", "two", "and", "a",
                                       "mountain", "bike", "at", "the", "door", "office", "waffle", "draw", "held",
                                       "on", "Friday", "evening", "in", "hall", "of", "school", "Quick", "brown",
                                       "fox", "jumps", "over", "lazy", "dogs", "with", "gift", "basket", "coffee"};
  QString line;
  std::uint32_t state = 88172645u;
  while (line.size() < kilobytes * 1024) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    line += QString::fromLatin1(kWords[state % std::size(kWords)]);
    line += (state >> 8) % 16 == 0 ? QStringLiteral(", ") : (state >> 8) % 16 == 1 ? QStringLiteral(". ") : QStringLiteral(" ");
  }
  return line;
}

const int kSizes[] = {100, 1024};
std::string longName(int kind, int kilobytes) {
  return "Long text " + std::to_string(kind) + " " + std::to_string(kilobytes);
}

// The stored compositions with texts no one would type (format and composition name).
struct Hostile {
  const char* name;
  const char* format;
};
const Hostile kHostile[] = {
    {"W 72 pt narrow", "C901"},
    {"Raffle line unbroken", "T301"},
    {"Raffle line words", "T301"},
    {"No end marker", "C901"},
    {"30 MB short lines", "C901"},
    {"30 MB one line", "C901"},
};

// Faces made from DejaVu Sans with layout tables that cost much to read: one lookup whose twenty
// subtable offsets all point to one class-based context of 1,000 rules of 64 places that every
// glyph matches (2.4 KB); sixty such contexts behind extension lookups (64 KB), which would take
// too long to read whole; 16,000 extension subtables met again in each of 63 rounds of following
// substitutions (font_tables::tableOfExtensionsMetAgain); and 56,000 glyphs that 'a' and 'b'
// become, in no order, which a pair set and a coverage list (tablesOfManyGlyphsInNoOrder).
const char* const kCraftedFaces[] = {"Crafted Class Zero", "Crafted Class Zero 64K", "Crafted Extensions Again",
                                     "Crafted Many Glyphs"};

std::map<std::string, QByteArray> craftedTables(std::size_t face) {
  using namespace font_tables;
  Glyphs covered;
  for (char16_t c = 0x20; c < 0x7F; ++c) covered.push_back(glyphOf(c));
  switch (face) {
    case 0:
      return {{"GSUB", layoutTable({{"liga", {0}}}, {{5, 0, contextOfClassZero(covered, 1000, 64), 20}})}};
    case 1: {
      std::vector<Bytes> contexts;
      for (int k = 0; k < 60; ++k) contexts.push_back(contextOfClassZero(covered, 1000, 64 - k % 3));
      return {{"GSUB", layoutTableOfExtensions("liga", 7, 5, contexts)}};
    }
    case 2:
      return {{"GSUB", tableOfExtensionsMetAgain(glyphOf(u'a'), glyphOf(u'z'))}};
    default:
      return tablesOfManyGlyphsInNoOrder(glyphOf(u'a'), glyphOf(u'b'), glyphOf(u'x'));
  }
}

void registerCraftedFaces() {
  static const bool registered = [] {
    for (std::size_t i = 0; i < std::size(kCraftedFaces); ++i) {
      if (!font_tables::registerFace(craftedTables(i), QString::fromLatin1(kCraftedFaces[i]))) std::abort();
    }
    return true;
  }();
  (void)registered;
}

// The raffle as shipped, and the same with its description one line of 1 MB of words, or of
// Windows-1252 characters in no order, and one of words in each crafted face.
const char* const kDescriptionScenes[] = {"Spring Raffle", "Raffle description 1 MB", "Raffle description 1 MB mixed",
                                          "Raffle description 1 MB crafted", "Raffle description 1 MB crafted 64K"};

std::string spec(const std::string& head, int x, int y, int w, int h, const char* tail) {
  return ElementSpec::compose(head, x, y, w, h, tail, Padding::Zeros).text();
}

// Cuts the memo file just before its last end marker: the last memo then runs to the file's end.
void cutLastEndMarker(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string tail = [&] {
    in.seekg(-4096, std::ios::end);
    std::string t(4096, '\0');
    in.read(t.data(), 4096);
    return t;
  }();
  const size_t at = tail.rfind("\x1A\x1A");
  if (at == std::string::npos) std::abort();
  fs::resize_file(file, fs::file_size(file) - tail.size() + at);
}

class Session {
 public:
  Session() {
    QImage picture(1200, 900, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) picture.setPixelColor(x, y, QColor(x % 256, y % 256, (x + y) % 256));
    picture.save(QString::fromStdString((folder_.path() / "pic.bmp").string()), "BMP");

    LAYOUTS layouts;
    auto add = [&layouts](const std::string& formatId, const std::string& name) {
      layouts.APPEND();
      layouts.FIELDPUT("FOID", formatId);
      layouts.FIELDPUT("LODE", name);
      layouts.FIELDPUT("XTRA", std::string("L"));
    };
    for (int kind = 0; kind < 3; ++kind)
      for (int kilobytes : kSizes) {
        add("C901", longName(kind, kilobytes));
        layouts.FIELDPUT("TO1", spec(kFont, 60, 60, 300, 200, "L"));
        layouts.FIELDPUT("TT1", longText(kind, kilobytes));
      }
    add("C901", "Huge picture");
    layouts.FIELDPUT("IM1", spec("pic.bmp", 0, 0, 30000, 30000, "U"));
    add("T101", "Huge boxes");
    const int huge = 99999;
    for (int n = 1; n <= 20; ++n) {
      layouts.FIELDPUT("TO" + std::to_string(n), spec(kFont, 0, 0, huge, huge, "L"));
      layouts.FIELDPUT("TT" + std::to_string(n), std::string("Text block ") + std::to_string(n) + "\r\nsecond line");
    }
    const char* layers[] = {"U", "B", "O"};
    for (int n = 1; n <= 3; ++n) layouts.FIELDPUT("IM" + std::to_string(n), spec("pic.bmp", 0, 0, huge, huge, layers[n - 1]));
    for (int n = 1; n <= 3; ++n) layouts.FIELDPUT("TN" + std::to_string(n), spec(kFont, 0, 0, huge, huge, "CCA"));
    for (int n = 1; n <= 10; ++n) {
      layouts.FIELDPUT("DE" + std::to_string(n), spec(kFont, 0, 0, huge, huge, n % 2 ? "CLD" : "LCD"));
      layouts.FIELDPUT("DT" + std::to_string(n), std::string("Description ") + std::to_string(n));
    }

    add(kHostile[0].format, kHostile[0].name);
    layouts.FIELDPUT("TO1", spec(kFont72, 60, 60, 20, 300, "C"));
    layouts.FIELDPUT("TT1", std::string(100 * 1024, 'W'));
    // The shipped raffle ticket, its caption one line of 3.5 MB.
    if (!LOCATELAYOUT(layouts, "T301", "Spring Raffle")) std::abort();
    std::vector<platform::Value> raffle;
    for (int i = 1; i <= layouts.FCOUNT(); ++i) raffle.push_back(layouts.FIELDGET(i));
    for (int n = 1; n <= 2; ++n) {
      layouts.APPEND();
      for (int i = 1; i <= layouts.FCOUNT(); ++i) layouts.FIELDPUT(i, raffle[i - 1]);
      layouts.FIELDPUT("LODE", std::string(kHostile[n].name));
      layouts.FIELDPUT("TT1", longText(n == 1 ? 0 : 1, 3584));
    }
    // The raffle with its description one line of 1 MB, of words or of characters in no order, and
    // of words in each crafted face.
    registerCraftedFaces();
    for (int n = 1; n <= 4; ++n) {
      layouts.APPEND();
      for (int i = 1; i <= layouts.FCOUNT(); ++i) layouts.FIELDPUT(i, raffle[i - 1]);
      layouts.FIELDPUT("LODE", std::string(kDescriptionScenes[n]));
      layouts.FIELDPUT("DT1", n == 2 ? mixedLine(1024) : longText(1, 1024));
      if (n >= 3) {
        const std::string field = platform::asString(layouts.FIELDGET("DE1"));
        FontSpec font = FontSpec::parse(field);
        font.face = kCraftedFaces[n - 3];
        layouts.FIELDPUT("DE1", font.text() + field.substr(kFontSpecLength));
      }
    }
    const int big = 30 * 1024;  // KB
    add(kHostile[4].format, kHostile[4].name);
    layouts.FIELDPUT("TO1", spec(kFont, 60, 60, 300, 200, "L"));
    layouts.FIELDPUT("TT1", longText(2, big));
    add(kHostile[5].format, kHostile[5].name);
    layouts.FIELDPUT("TO1", spec(kFont, 60, 60, 300, 200, "L"));
    layouts.FIELDPUT("TT1", longText(0, big));
    // Written last, so that its end marker is the last in the memo file and goes with the file's
    // tail.
    add(kHostile[3].format, kHostile[3].name);
    layouts.FIELDPUT("TO1", spec(kFont, 60, 60, 300, 200, "L"));
    layouts.FIELDPUT("TT1", longText(2, big));
    layouts.CLOSE();
    cutLastEndMarker(folder_.path() / "TLAYOUTS.DBT");
    // ADMITRON_BENCH_KEEP names a folder that keeps a copy of the tables, to open them in the
    // program.
    if (const char* keep = std::getenv("ADMITRON_BENCH_KEEP"))
      fs::copy(folder_.path(), fs::path(keep) / "tables", fs::copy_options::recursive | fs::copy_options::overwrite_existing);

    shell = new STANDARDSHELLWINDOW(nullptr);
    shell->SHOW();
    shell->SIZE(platform::gui::Dimension{1300, 1000});
  }
  ~Session() {
    shell->LQUITING = true;
    shell->DESTROY();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  TICKETS* open(const std::string& formatArg, const std::string& name) {
    TICKETLAYOUTNAME() = name;
    platform::gui::test::driveDialog([](platform::gui::DIALOGWINDOW& d) { d.clickButton(100); }, "DlgSelectLayout");
    TICKETS* t = TICKETS::OPEN(*shell, formatArg);
    settle();
    return t;
  }
  void close(TICKETS* t) {
    t->LCHANGE = false;
    t->DESTROY();
    settle();
  }
  static void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  STANDARDSHELLWINDOW* shell = nullptr;

 private:
  ShippedFolder folder_{"raffle.bmp"};
};

// Made by the first benchmark that needs it, ended before the application so that its shell
// closes and its folder goes.
std::unique_ptr<Session> shared;

Session& session() {
  if (!shared) shared = std::make_unique<Session>();
  return *shared;
}

const char* const kKinds[] = {"one line without a break", "words", "short lines"};

// The first iteration of a measurement is also reported alone (first_ms): what is measured once
// and kept, such as a long line's advances in a font, is measured then.
using Clock = std::chrono::steady_clock;
double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Opens the composition once per iteration and paints its canvas. The clock runs from the open
// to the first paint in preview mode, or, in select mode, from the switch to select mode (where the
// text block's edit control shows) to the paint; the peak resident memory is that of the same part.
void measureOpening(benchmark::State& state, const std::string& formatArg, const std::string& name, bool selectMode) {
  session();  // the tables are written before the clock starts
  double peak = 0, first = -1;
  for (auto _ : state) {
    std::optional<PeakMemory> memory;
    auto start = Clock::now();
    if (selectMode)
      state.PauseTiming();
    else
      memory.emplace();
    TICKETS* t = session().open(formatArg, name);
    if (!t || !t->OEDIT[1]) {
      state.SkipWithError("the composition did not open");
      break;
    }
    if (selectMode) {
      memory.emplace();
      state.ResumeTiming();
      start = Clock::now();
      t->EDITLAYOUT();
      Session::settle();
    }
    t->canvas()->repaint();
    if (first < 0) first = millisecondsSince(start);
    state.PauseTiming();
    peak = std::max(peak, memory->stop());
    session().close(t);
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = peak;
  state.counters["first_ms"] = first;
}

void BM_OpenLongTextBlock(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0)), kilobytes = static_cast<int>(state.range(1));
  state.SetLabel(kKinds[kind]);
  measureOpening(state, "C9012", longName(kind, kilobytes), false);
}

void BM_RepaintLongTextBlock(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0)), kilobytes = static_cast<int>(state.range(1));
  state.SetLabel(kKinds[kind]);
  TICKETS* t = session().open("C9012", longName(kind, kilobytes));
  if (!t || !t->OEDIT[1]) {
    state.SkipWithError("the composition did not open");
    return;
  }
  t->canvas()->repaint();
  for (auto _ : state) t->canvas()->repaint();
  session().close(t);
}

void BM_SelectModeLongTextBlock(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0)), kilobytes = static_cast<int>(state.range(1));
  state.SetLabel(kKinds[kind]);
  measureOpening(state, "C9012", longName(kind, kilobytes), true);
}

void BM_SelectModeHugePicture(benchmark::State& state) {
  TICKETS* t = session().open("C9012", "Huge picture");
  if (!t || !t->OOLEO[1]) {
    state.SkipWithError("the composition did not open");
    return;
  }
  double peak = 0;
  for (auto _ : state) {
    PeakMemory memory;
    t->EDITLAYOUT();
    Session::settle();
    t->canvas()->repaint();
    t->FORMVIEW();
    Session::settle();
    peak = std::max(peak, memory.stop());
  }
  state.counters["peak_MB"] = peak;
  session().close(t);
}

// Ten tickets of the open composition `t` printed to a PDF file by one spooled job on a format
// of `perSheet` tickets a sheet; the file is named after `leaf`, and the designer is closed.
void printTenTickets(benchmark::State& state, TICKETS* t, const std::string& leaf, int perSheet) {
  // ADMITRON_BENCH_KEEP names a folder that keeps the PDF file for a look.
  const char* keep = std::getenv("ADMITRON_BENCH_KEEP");
  const std::string file = keep ? (fs::path(keep) / leaf).string()
                                : (fs::temp_directory_path() / ("admitron_bench_" + std::to_string(::getpid()) + "_" + leaf)).string();
  double peak = 0, first = -1;
  for (auto _ : state) {
    const auto start = Clock::now();
    PeakMemory memory;
    platform::printing::PRINTINGDEVICE device("");
    device.OUTPUTFILE(file);
    t->NCARDS = 10;
    t->NLEFT = 10;
    t->NSTART = "000001";
    t->NTIC = 1;
    TKPRINTER job("Print Tickets", &device, t, 1.0, perSheet, 0.0, 0.0, true, false, PrinterOptions{.spool = true});
    if (!job.START() || t->NLEFT != 0) state.SkipWithError("the run did not print");
    job.DESTROY();
    device.DESTROY();
    if (first < 0) first = millisecondsSince(start);
    peak = std::max(peak, memory.stop());
  }
  state.counters["peak_MB"] = peak;
  state.counters["first_ms"] = first;
  state.counters["file_MB"] = fs::exists(file) ? fs::file_size(file) / 1e6 : 0;
  if (!keep) fs::remove(file);
  session().close(t);
}

void BM_PrintHugeBoxes(benchmark::State& state) {
  TICKETS* t = session().open("T1012", "Huge boxes");
  if (!t || !t->OOLEO[3] || !t->OEDIT[20]) {
    state.SkipWithError("the composition did not open");
    return;
  }
  printTenTickets(state, t, "huge_boxes.pdf", 10);
}

// Opening a composition with a text no one would type, and switching it to select mode.
void BM_OpenHostileComposition(benchmark::State& state) {
  const Hostile& scene = kHostile[state.range(0)];
  state.SetLabel(scene.name);
  measureOpening(state, std::string(scene.format) + "2", scene.name, false);
}

void BM_SelectModeHostileComposition(benchmark::State& state) {
  const Hostile& scene = kHostile[state.range(0)];
  state.SetLabel(scene.name);
  measureOpening(state, std::string(scene.format) + "2", scene.name, true);
}

// The raffle with a description of 1 MB (words, or characters in no order) beside the raffle as
// shipped: opening it (preview mode,
// first paint); going from preview through select, text and background mode back to preview,
// each mode painted once (the shipped raffle has no background picture: the first background
// mode adds the empty one it offers, before the clock starts); ten tickets printed to a PDF file.
void BM_OpenLongDescription(benchmark::State& state) {
  const char* name = kDescriptionScenes[state.range(0)];
  state.SetLabel(name);
  measureOpening(state, "T3012", name, false);
}

// The designer opened on the description scene of the benchmark's argument; none (the run
// skipped) when it did not open with its description.
TICKETS* openDescriptionScene(benchmark::State& state) {
  const char* name = kDescriptionScenes[state.range(0)];
  state.SetLabel(name);
  TICKETS* t = session().open("T3012", name);
  if (!t || !t->ODE[1]) {
    state.SkipWithError("the composition did not open");
    return nullptr;
  }
  return t;
}

void BM_FourModesLongDescription(benchmark::State& state) {
  TICKETS* t = openDescriptionScene(state);
  if (!t) return;
  platform::gui::test::answerBox(platform::gui::BOXREPLYYES);
  t->EDITBACK();
  t->FORMVIEW();
  Session::settle();
  const std::function<void()> modes[] = {[t] { t->EDITLAYOUT(); }, [t] { t->EDITFORM(); }, [t] { t->EDITBACK(); },
                                         [t] { t->FORMVIEW(); }};
  double peak = 0;
  for (auto _ : state) {
    PeakMemory memory;
    for (const auto& enter : modes) {
      enter();
      Session::settle();
      t->canvas()->repaint();
    }
    peak = std::max(peak, memory.stop());
  }
  state.counters["peak_MB"] = peak;
  session().close(t);
}

void BM_PrintLongDescription(benchmark::State& state) {
  TICKETS* t = openDescriptionScene(state);
  if (!t) return;
  printTenTickets(state, t, "description_" + std::to_string(state.range(0)) + ".pdf", 3);
}

// The first measure of a line in `face` on the screen, as a designer's canvas makes it: each
// iteration in a size not measured before, so that nothing the drawing layer or Qt knows of the
// font at that size is at hand; `whole`: Qt's measure of the line shaped whole instead.
void measureInFreshSizes(benchmark::State& state, const char* face, const QString& line, bool italic = false,
                         bool whole = false) {
  static int size = 13;
  for (auto _ : state) {
    state.PauseTiming();
    platform::gdi::LogFont font;
    font.faceName = face;
    font.italic = italic;
    font.height = -(++size);
    const QFont qfont = platform::gdi::toQFont(font);
    const QFontMetrics metrics(qfont);
    state.ResumeTiming();
    benchmark::DoNotOptimize(whole ? metrics.horizontalAdvance(line) : platform::gdi::textAdvance(metrics, qfont, nullptr, line));
  }
}

// A line of 1 MB (words, or characters in no order) in Arial.
void BM_FirstMeasureLongLine(benchmark::State& state) {
  const bool mixed = state.range(0) == 1;
  state.SetLabel(mixed ? "characters in no order" : "words");
  measureInFreshSizes(state, "Arial", QString::fromStdString(mixed ? mixedLine(1024) : longText(1, 1024)));
}

// A line of 1 MB of words in each crafted face.
void BM_FirstMeasureLongLineCraftedFace(benchmark::State& state) {
  registerCraftedFaces();
  const char* face = kCraftedFaces[state.range(0)];
  state.SetLabel(face);
  measureInFreshSizes(state, face, QString::fromStdString(longText(1, 1024)));
}

// Installed faces where a long line's pieces need neighbours chosen for their ends: Fira Code, whose
// every letter takes part in some contextual rule, and Charis SIL, whose letters join most others;
// EB Garamond 08 Italic; EB Garamond 08 with U+0192, which it lacks, and Liberation Sans with
// U+0370, which it lacks, each every 50 characters. A line of 1 MB of words in no order in each at
// fresh sizes: measured by the drawing layer (whole 0), or shaped whole by Qt (whole 1).
struct InstalledFaceScene {
  const char* face;
  bool italic;
  char16_t lacked;  // put in every 50 characters (0: none)
};
const InstalledFaceScene kInstalledFaceScenes[] = {
    {"Fira Code", false, 0}, {"Charis SIL", false, 0}, {"EB Garamond 08", true, 0},
    {"EB Garamond 08", false, u'\u0192'}, {"Liberation Sans", false, u'\u0370'}};

void BM_FirstMeasureLongLineInstalledFace(benchmark::State& state) {
  const InstalledFaceScene& scene = kInstalledFaceScenes[state.range(0)];
  const bool whole = state.range(1) == 1;
  state.SetLabel(std::string(scene.face) + (scene.italic ? " Italic" : "") + (scene.lacked ? ", a lacked character" : "") +
                 (whole ? ", Qt's whole line" : ""));
  if (!QFontDatabase::families().contains(QString::fromLatin1(scene.face))) {
    state.SkipWithError("the face is not installed (scripts/setup installs it)");
    return;
  }
  QString line = wordsInNoOrder(1024);
  if (scene.lacked) {
    QString with;
    for (qsizetype at = 0; at < line.size(); at += 50) with.append(QStringView(line).mid(at, 50)).append(QChar(scene.lacked));
    line = with;
  }
  measureInFreshSizes(state, scene.face, line, scene.italic, whole);
}

// Reading the layout tables of each crafted face alone (the glyphs of the characters as the base
// face has them): the time per reading, the first alone (first_ms), the work counted and whether
// the face joins every pair (its reading reached the bound).
void BM_ReadCraftedTables(benchmark::State& state) {
  const auto face = static_cast<std::size_t>(state.range(0));
  state.SetLabel(kCraftedFaces[face]);
  const std::map<std::string, QByteArray> tables = craftedTables(face);
  std::vector<quint32> glyphs(platform::gdi::kJoinableCharacters);
  for (char16_t c = 0; c < platform::gdi::kJoinableCharacters; ++c) glyphs[c] = static_cast<quint32>(font_tables::glyphOf(c));
  auto tableOf = [&tables](const char* name) {
    const auto found = tables.find(name);
    return found == tables.end() ? QByteArray() : found->second;
  };
  double first = -1;
  qint64 work = 0;
  bool everything = false;
  for (auto _ : state) {
    const auto start = Clock::now();
    const platform::gdi::JoiningCharacters joins(tableOf, glyphs);
    if (first < 0) first = millisecondsSince(start);
    work = joins.work();
    everything = joins.joinsEverything();
  }
  state.counters["first_ms"] = first;
  state.counters["work"] = static_cast<double>(work);
  state.counters["joins_everything"] = everything;
}

// A font of `face` at a pixel size not met before.
QFont atFreshSize(const char* face) {
  static int size = 300;
  platform::gdi::LogFont font;
  font.faceName = face;
  font.height = -(++size);
  return platform::gdi::toQFont(font);
}

// Ordinary faces (Arial and Times New Roman are Liberation Sans and Serif here), each read before,
// at sizes not met before: what Qt does for a size (part 0: its font made and its metrics), what
// knowing the face's joins again costs after that (part 1), and both, when the joins are asked for
// first (part 2, as the first measure of a long line does).
const char* const kOrdinaryFaces[] = {"DejaVu Sans", "Arial", "Times New Roman", "Nimbus Sans"};

void BM_FreshSizeOfAFaceReadBefore(benchmark::State& state) {
  const char* face = kOrdinaryFaces[state.range(0)];
  const int part = static_cast<int>(state.range(1));
  const char* const parts[] = {", Qt's font and metrics", ", its joins known again", ", both"};
  state.SetLabel(std::string(face) + parts[part]);
  benchmark::DoNotOptimize(platform::gdi::JoiningCharacters::of(atFreshSize(face)));
  for (auto _ : state) {
    state.PauseTiming();
    const QFont font = atFreshSize(face);
    if (part == 1) benchmark::DoNotOptimize(QFontMetricsF(font).height());
    state.ResumeTiming();
    if (part >= 1) benchmark::DoNotOptimize(platform::gdi::JoiningCharacters::of(font));
    if (part != 1) benchmark::DoNotOptimize(QFontMetricsF(font).height());
  }
}

// Faces made from DejaVu Sans with a GSUB that joins "f" and "i", one of whose tables (the GSUB,
// 'OS/2', 'hhea' or 'head') is followed by `megabytes` MB that nothing reads, written to a scratch
// folder (removed at exit) and known to Qt by their files, which the kernel maps: what becomes
// resident is what is read or copied of them.
const char* const kPaddedTables[] = {"GSUB", "OS/2", "hhea", "head"};

class PaddedFaces {
 public:
  // The first `count` such faces.
  static const std::vector<QString>& of(std::size_t table, int megabytes, int count) {
    PaddedFaces& faces = instance();
    std::vector<QString>& made = faces.made_[{table, megabytes}];
    while (static_cast<int>(made.size()) < count) made.push_back(faces.make(table, megabytes, made.size()));
    return made;
  }
  // A face not made before, nor among the first ones.
  static QString fresh(std::size_t table, int megabytes) {
    static std::size_t made = 0;
    return instance().make(table, megabytes, 1000 + made++);
  }

 private:
  static PaddedFaces& instance() {
    static PaddedFaces faces;
    return faces;
  }
  PaddedFaces() : folder_(fs::temp_directory_path() / ("admitron_bench_" + std::to_string(::getpid()) + "_padded")) {
    fs::create_directories(folder_);
  }
  ~PaddedFaces() { fs::remove_all(folder_); }

  QString make(std::size_t table, int megabytes, std::size_t n) {
    using namespace font_tables;
    const char* tag = kPaddedTables[table];
    const QString family = QStringLiteral("Padded %1 %2 MB %3").arg(QString::fromLatin1(tag).remove(u'/')).arg(megabytes).arg(n + 1);
    const fs::path file = folder_ / (family.toStdString() + ".ttf");
    {
      std::map<std::string, QByteArray> tables = {{"GSUB", layoutTable({{"liga", {0}}}, {{4, 0, ligature(glyphsOf(u"fi"), glyphOf(u'W'))}})}};
      if (tables.count(tag) == 0) tables[tag] = baseTable(tag);
      // The bytes nothing reads differ from face to face, as the faces' files do.
      tables[tag] += QByteArray(megabytes << 20, static_cast<char>(n));
      const QByteArray bytes = fontWithTables(kBaseFace, tables, family);
      std::ofstream(file, std::ios::binary).write(bytes.constData(), bytes.size());
    }
    const int id = QFontDatabase::addApplicationFont(QString::fromStdString(file.string()));
    if (id < 0 || !QFontDatabase::applicationFontFamilies(id).contains(family)) std::abort();
    return family;
  }

  fs::path folder_;
  std::map<std::pair<std::size_t, int>, std::vector<QString>> made_;
};

// The memory the process's heap holds in use (blocks allocated and not freed), in MB.
double heapInUseMB() {
  const struct mallinfo2 heap = mallinfo2();
  return static_cast<double>(heap.uordblks + heap.hblkhd) / (1 << 20);
}

std::string paddedLabel(std::size_t table, int megabytes) {
  return megabytes == 0 ? "unpadded" : std::string(kPaddedTables[table]) + " padded " + std::to_string(megabytes) + " MB";
}

// One such face, or eight in turn (as many faces as are kept), each read once before the clock,
// known again at sizes not met before (Qt's font made before the clock): the time per size, and
// the memory the heap holds in use before the faces were read, after they were read once and after
// the last size.
void BM_FreshSizeOfAPaddedFace(benchmark::State& state) {
  const auto table = static_cast<std::size_t>(state.range(0));
  const int megabytes = static_cast<int>(state.range(1)), count = static_cast<int>(state.range(2));
  state.SetLabel(std::to_string(count) + (count == 1 ? " face, " : " faces, ") + paddedLabel(table, megabytes));
  const std::vector<QString>& faces = PaddedFaces::of(table, megabytes, count);
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(faces[static_cast<std::size_t>(i)].toStdString());
  state.counters["MB_before"] = heapInUseMB();
  for (const std::string& name : names) benchmark::DoNotOptimize(platform::gdi::JoiningCharacters::of(atFreshSize(name.c_str())));
  state.counters["MB_read"] = heapInUseMB();
  std::size_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QFont font = atFreshSize(names[next++ % names.size()].c_str());
    benchmark::DoNotOptimize(QFontMetricsF(font).height());
    state.ResumeTiming();
    benchmark::DoNotOptimize(platform::gdi::JoiningCharacters::of(font));
  }
  state.counters["MB_after"] = heapInUseMB();
}

// The first reading of such a face: each iteration a face not read before, whose font Qt made
// before the clock.
void BM_FirstReadingOfAPaddedFace(benchmark::State& state) {
  const auto table = static_cast<std::size_t>(state.range(0));
  const int megabytes = static_cast<int>(state.range(1));
  state.SetLabel(paddedLabel(table, megabytes));
  for (auto _ : state) {
    state.PauseTiming();
    const std::string face = PaddedFaces::fresh(table, megabytes).toStdString();
    const QFont font = atFreshSize(face.c_str());
    benchmark::DoNotOptimize(QFontMetricsF(font).height());
    state.ResumeTiming();
    benchmark::DoNotOptimize(platform::gdi::JoiningCharacters::of(font));
  }
}

constexpr int kLastDescriptionScene = static_cast<int>(std::size(kDescriptionScenes)) - 1;
constexpr int kLastCraftedFace = static_cast<int>(std::size(kCraftedFaces)) - 1;
BENCHMARK(BM_FirstMeasureLongLine)->ArgName("mixed")->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FirstMeasureLongLineCraftedFace)->ArgName("face")->DenseRange(0, kLastCraftedFace)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstMeasureLongLineInstalledFace)->ArgNames({"scene", "whole"})->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadCraftedTables)->ArgName("face")->DenseRange(0, kLastCraftedFace)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FreshSizeOfAFaceReadBefore)->ArgNames({"face", "part"})->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_FreshSizeOfAPaddedFace)->ArgNames({"table", "MB", "faces"})->Args({0, 0, 1})->Args({0, 16, 1})->Args({0, 64, 1})->Args({0, 16, 8})
    ->Args({1, 16, 1})->Args({1, 64, 1})->Args({1, 16, 8})->Args({2, 64, 1})->Args({3, 16, 1})->Args({3, 64, 1})->Unit(benchmark::kMillisecond)->Iterations(16);
BENCHMARK(BM_FirstReadingOfAPaddedFace)->ArgNames({"table", "MB"})->Args({0, 0})->Args({1, 16})->Args({1, 64})->Args({2, 64})->Args({3, 16})->Args({3, 64})
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenLongDescription)->ArgName("scene")->DenseRange(0, kLastDescriptionScene)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FourModesLongDescription)->ArgName("scene")->DenseRange(0, kLastDescriptionScene)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrintLongDescription)->ArgName("scene")->DenseRange(0, kLastDescriptionScene)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenHostileComposition)->ArgName("scene")->DenseRange(0, std::size(kHostile) - 1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SelectModeHostileComposition)->ArgName("scene")->DenseRange(0, std::size(kHostile) - 1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OpenLongTextBlock)->ArgNames({"kind", "KB"})->ArgsProduct({{0, 1, 2}, {100, 1024}})->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RepaintLongTextBlock)->ArgNames({"kind", "KB"})->ArgsProduct({{0, 1, 2}, {100, 1024}})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SelectModeLongTextBlock)->ArgNames({"kind", "KB"})->ArgsProduct({{0, 1, 2}, {100, 1024}})->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SelectModeHugePicture)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PrintHugeBoxes)->Unit(benchmark::kMillisecond)->Iterations(2);

// Many different lines of 1 MB measured one after the other in 13-pixel D050000L (a symbol face
// with glyphs for few of the characters below U+0590, so that most of them join and make pieces of
// every length) or DejaVu Sans on the screen, each line of the Windows-1252 characters a long line
// may hold (as mixedLine) or of every character below U+0590 that Qt prints, in an order of its
// own: the time per line, and the resident memory of the process before the first line and after
// every 50th (what is kept of a font must not grow with the lines measured in it).
void BM_ManyDifferentLongLines(benchmark::State& state) {
  const char* face = state.range(0) == 0 ? "D050000L" : "DejaVu Sans";
  const bool windows1252 = state.range(1) == 0;
  state.SetLabel(std::string(face) + (windows1252 ? ", Windows-1252" : ", every character below U+0590"));
  std::vector<char16_t> characters;
  for (int c = 0x20; c < (windows1252 ? 0x100 : 0x0590); ++c) {
    const char16_t character =
        windows1252 ? QString::fromStdString(platform::cp1252ToUtf8(std::string(1, static_cast<char>(c)))).at(0).unicode()
                    : static_cast<char16_t>(c);
    if (QChar::isPrint(character) && character < 0x0590) characters.push_back(character);
  }
  platform::gdi::LogFont font;
  font.faceName = face;
  font.height = -13;
  const QFont qfont = platform::gdi::toQFont(font);
  const QFontMetrics metrics(qfont);
  QString line(1024 * 1024, QChar(u' '));
  std::uint32_t random = 2463534242u;
  auto megabytes = [&state](std::int64_t lines) {
    const std::string count = std::to_string(lines);
    state.counters["MB_" + std::string(3 - std::min<std::size_t>(3, count.size()), '0') + count] = residentMB();
  };
  megabytes(0);
  std::int64_t lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The line measured before stays kept measured: writing to this one gives it characters of its own.
    auto* at = reinterpret_cast<char16_t*>(line.data());
    for (qsizetype i = 0; i < line.size(); ++i) {
      random ^= random << 13, random ^= random >> 17, random ^= random << 5;
      at[i] = characters[random % characters.size()];
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(platform::gdi::textAdvance(metrics, qfont, nullptr, line));
    if (++lines % 50 == 0) {
      state.PauseTiming();
      megabytes(lines);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_ManyDifferentLongLines)->ArgNames({"face", "characters"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
  return runDesignerBenchmarks(argc, argv, REGISTERTICKETPRINTING, [] { shared.reset(); });
}
