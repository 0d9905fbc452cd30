// A stored composition from the fuzzer: one record of the composition table whose element
// fields (font, geometry, alignment, rotation and kind characters, picture names) and texts come
// from the input, opened in the ticket designer, painted in preview, select and text mode and
// printed as raffle tickets on the recording printing device. Whatever the record holds, the
// program must not crash, leak or touch memory it does not own; message boxes it shows are
// answered. Seat fields are left out: they turn a print into a theater run, which asks for a
// seating plan.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "designer/window/tickets.h"
#include "platform/gui/application.h"
#include "platform/gui/control.h"
#include "platform/gui/dialog_window.h"
#include "platform/gui/test_seam.h"
#include "platform/imaging/vistrel.h"
#include "platform/printing/recording_device.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/files.h"
#include "platform/runtime/strings.h"
#include "printing/printing_device_factory.h"
#include "printing/registration.h"
#include "shell/app.h"
#include "shell/settings.h"
#include "shell/standardshellwindow.h"
#include "tables/layouts/layouts.h"

namespace fs = std::filesystem;
namespace seam = platform::gui::test;
using platform::gui::DIALOGWINDOW;

namespace {

constexpr const char* kLayoutName = "Fuzzed";
const char* const kFormats[] = {"T3012", "T502", "T6012", "C9012", "T6612", "T5012"};
const char* const kFaces[] = {"Arial", "Times New Roman", "Courier New", "", "Wingdings", "Arial Black Extra Long Face Name"};
const char* const kPictures[] = {"pic.bmp", "", "missing.bmp", "PIC.BMP", "../pic.bmp", "pic"};
const char kFlags[] = "LCRUBOATNSD 0";

struct Fixture {
  fs::path folder;
  STANDARDSHELLWINDOW* shell = nullptr;
  std::shared_ptr<platform::printing::RecordingPrintingDevice> device;
};

Fixture& fixture() {
  static Fixture* f = [] {
    static int argc = 1;
    static char name[] = "fuzz_composition";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new QApplication(argc, argv);
    platform::gui::applyFixedMetrics();
    seam::setTestMode(true);
    platform::imaging::loadVistrel();
    REGISTERCLASSES();
    REGISTERTICKETS();
    REGISTERTICKETPRINTING();
    platform::setErrorHook([](const platform::ErrorInfo& e) {
      if (e.text.empty()) std::abort();  // every report says what happened
    });

    // tmpfs when there is one: the table engine syncs its files.
    char folder[] = "/dev/shm/fuzz_composition_XXXXXX";
    if (::access("/dev/shm", W_OK) != 0) std::snprintf(folder, sizeof folder, "/tmp/fuzz_comp_XXXXXX");
    if (!::mkdtemp(folder)) std::abort();
    const fs::path here(folder), shipped = fs::path(ADMITRON_BINARY_DIR) / "shipped";
    fs::copy_file(shipped / "xformats.dbf", here / "TFORMATS.DBF");
    fs::copy_file(shipped / "xlayouts.dbf", here / "TLAYOUTS.DBF");
    fs::copy_file(shipped / "xlayouts.dbt", here / "TLAYOUTS.DBT");
    const fs::path started = fs::current_path();
    fs::current_path(here);
    platform::setDefaultFolder(here.string());
    QImage picture(40, 30, QImage::Format_RGB888);
    picture.fill(QColor(200, 120, 40));
    picture.save(QString::fromStdString((here / "pic.bmp").string()), "BMP");

    auto* made = new Fixture;
    made->folder = here;
    made->shell = new STANDARDSHELLWINDOW(nullptr);
    made->shell->SHOW();
    made->shell->SIZE(platform::gui::Dimension{1100, 800});
    made->device = std::make_shared<platform::printing::RecordingPrintingDevice>();
    setPrintingDeviceFactory([made] { return made->device; });
    LPMFEDGE = true, LPJSPOOL = true, LPFROT = false, LPSETSIZ = false;
    fs::current_path(started);
    return made;
  }();
  return *f;
}

void flush() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// Text the table stores (Windows-1252): bytes read as Latin-1, the C1 controls made "?".
std::string storable(const std::string& bytes) {
  QString s = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  for (QChar& c : s)
    if ((c.unicode() >= 0x80 && c.unicode() < 0xA0) || c.unicode() == 0) c = u'?';
  return s.toStdString();
}

std::string five(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return storable(in.ConsumeBytesAsString(5));
  char text[16];
  std::snprintf(text, sizeof text, "%5d", in.ConsumeIntegralInRange<int>(-9999, 99999));
  return std::string(text).substr(0, 5);
}

std::string fontSpec(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return storable(in.ConsumeBytesAsString(51));
  char text[64];
  std::snprintf(text, sizeof text, "%2d%4d%3d%c%c%-32.32s%03d%03d%03d", in.ConsumeIntegralInRange<int>(0, 99),
                in.ConsumeIntegralInRange<int>(-999, 9999), in.ConsumeIntegralInRange<int>(0, 999),
                in.ConsumeBool() ? '\xFF' : '0', in.ConsumeBool() ? '\xFF' : '0',
                kFaces[in.ConsumeIntegralInRange<size_t>(0, std::size(kFaces) - 1)],
                in.ConsumeIntegralInRange<int>(0, 999), in.ConsumeIntegralInRange<int>(0, 999),
                in.ConsumeIntegralInRange<int>(0, 999));
  return storable(std::string(text, 51));
}

// One element field: the font or picture part, the four numbers, then the flag characters.
std::string elementSpec(FuzzedDataProvider& in, bool picture, int width) {
  std::string spec = picture ? std::string(kPictures[in.ConsumeIntegralInRange<size_t>(0, std::size(kPictures) - 1)])
                             : fontSpec(in);
  spec.resize(51, ' ');
  for (int i = 0; i < 4; ++i) spec += five(in);
  for (int i = 72; i <= width; ++i) spec += kFlags[in.ConsumeIntegralInRange<size_t>(0, sizeof kFlags - 2)];
  if (in.ConsumeBool()) spec.resize(in.ConsumeIntegralInRange<size_t>(0, spec.size()));
  return spec;
}

// A memo text: a piece from the input, repeated (long texts cost little input).
std::string memoText(FuzzedDataProvider& in) {
  const std::string piece = storable(in.ConsumeRandomLengthString(200));
  const int times = in.ConsumeBool() ? 1 : in.ConsumeIntegralInRange<int>(1, 3000);
  std::string text;
  for (int i = 0; i < times && text.size() < 200000; ++i) text += piece;
  return text;
}

struct Field {
  std::string name;
  bool picture;
  int width;
  std::string memo;
};

std::vector<Field> fields() {
  std::vector<Field> out;
  for (int n = 1; n <= 20; ++n) out.push_back({"TO" + std::to_string(n), false, 72, "TT" + std::to_string(n)});
  for (int n = 1; n <= 3; ++n) out.push_back({"IM" + std::to_string(n), true, 72, ""});
  for (int n = 1; n <= 3; ++n) out.push_back({"TN" + std::to_string(n), false, 74, ""});
  for (int n = 1; n <= 10; ++n) out.push_back({"DE" + std::to_string(n), false, 74, "DT" + std::to_string(n)});
  return out;
}

bool writeRecord(FuzzedDataProvider& in, const std::string& formatId) {
  static const std::vector<Field> all = fields();
  LAYOUTS server;
  if (!server.isOpen()) return false;
  server.GOTOP();
  bool found = false;
  for (; !server.Eof(); server.SKIP())
    if (platform::Trim(platform::asString(server.FIELDGET("LODE"))) == kLayoutName) {
      found = true;
      break;
    }
  if (!found && !server.APPEND()) return false;
  server.FIELDPUT("FOID", platform::Value(formatId));
  server.FIELDPUT("LODE", platform::Value(std::string(kLayoutName)));
  for (const Field& f : all) {
    server.FIELDPUT(f.name, platform::Value(std::string()));
    if (!f.memo.empty()) server.FIELDPUT(f.memo, platform::Value(std::string()));
  }
  const int count = in.ConsumeIntegralInRange<int>(0, 14);
  for (int i = 0; i < count; ++i) {
    const Field& f = all[in.ConsumeIntegralInRange<size_t>(0, all.size() - 1)];
    server.FIELDPUT(f.name, platform::Value(elementSpec(in, f.picture, f.width)));
    if (!f.memo.empty()) server.FIELDPUT(f.memo, platform::Value(memoText(in)));
  }
  server.XTRA(storable(in.ConsumeBytesAsString(1)));
  const bool ok = server.COMMIT();
  server.CLOSE();
  return ok;
}

// The program works in its data folder while an input runs; the fuzzer's own relative paths
// (corpus, artifacts) are resolved in the folder it was started in.
class InDataFolder {
 public:
  explicit InDataFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
  ~InDataFolder() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

// Runs a step; a message box or dialog the step shows without an answer ends the step.
template <class Step>
void guarded(Step step) {
  try {
    step();
  } catch (const seam::ModalWithoutScript&) {
  }
  seam::reset();
}

}  // namespace

// Font configuration caches are kept for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fixture& f = fixture();
  const InDataFolder inFolder(f.folder);
  FuzzedDataProvider in(data, size);
  const std::string formatArg = kFormats[in.ConsumeIntegralInRange<size_t>(0, std::size(kFormats) - 1)];
  const std::string formatId = formatArg.substr(0, 4);
  if (!writeRecord(in, formatId)) return 0;
  const int quantity = in.ConsumeIntegralInRange<int>(1, 12);

  TICKETS* designer = nullptr;
  guarded([&] {
    TICKETLAYOUTNAME() = kLayoutName;
    seam::driveDialog([](DIALOGWINDOW& d) { d.clickButton(100); }, "DlgSelectLayout");
    designer = TICKETS::OPEN(*f.shell, formatArg);
  });
  if (designer == nullptr) return 0;
  QPointer<platform::gui::Window> alive(designer);

  guarded([&] {
    designer->canvas()->repaint();  // preview
    designer->EDITLAYOUT();
    designer->canvas()->repaint();
    flush();
    designer->EDITFORM();
    designer->canvas()->repaint();
    flush();
    designer->FORMVIEW();
    flush();
  });

  if (alive) {
    f.device = std::make_shared<platform::printing::RecordingPrintingDevice>();
    guarded([&] {
      seam::driveDialog(
          [quantity](DIALOGWINDOW& d) {
            d.setText(104, std::to_string(quantity));
            d.setText(107, "1");
            d.clickButton(100);
          },
          "TKStdPrintDlg");
      designer->CALLMETHOD("PRINTIT");
      flush();
    });
  }

  if (alive) {
    f.shell->LQUITING = true;
    designer->LCHANGE = false;
    guarded([&] { designer->DESTROY(); });
    f.shell->LQUITING = false;
  }
  flush();
  return 0;
}
