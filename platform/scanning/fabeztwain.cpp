#include "platform/scanning/fabeztwain.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <memory>
#include <stdexcept>

#include "platform/gdi/painter_surface.h"
#include "platform/gui/message_box.h"

namespace platform::scanning {

FABEZTWAIN::FABEZTWAIN(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
}

bool FABEZTWAIN::IMAGEACQUIRE() {
  // The scan runs here and now; the busy pointer shows while the scanner works.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  Acquisition scan = acquire();
  QGuiApplication::restoreOverrideCursor();
  error_ = scan.error;
  if (scan.picture.empty()) {
    picture_.reset();
    update();
    return false;
  }
  picture_ = std::move(scan.picture);
  update();
  return true;
}

const dib::PackedDib* FABEZTWAIN::IMAGEGET(int n) const {
  return n == 1 && picture_ ? &*picture_ : nullptr;
}

void FABEZTWAIN::IMAGEDELETE() {
  picture_.reset();
  update();
}

bool FABEZTWAIN::IMAGESAVE(const std::string& fileName) const {
  if (!picture_ || fileName.empty()) return false;
  return dib::writeBmpFile(fileName, picture_->data(), picture_->size());
}

void FABEZTWAIN::FITTOWINDOW(bool on) {
  fit_ = on;
  update();
}

void FABEZTWAIN::paintEvent(QPaintEvent*) {
  if (!picture_) return;
  QPainter painter(this);
  gdi::PainterSurface surface(&painter);
  surface.setStretchBltMode(COLORONCOLOR);
  const auto layout = dib::inspect(picture_->data(), picture_->size());
  if (!layout) return;
  int w = layout->width, h = layout->height;
  if (fit_) {
    const double s = std::min(double(width()) / w, double(height()) / h);
    w = std::max(1, static_cast<int>(w * s));
    h = std::max(1, static_cast<int>(h * s));
  }
  surface.stretchDIBits(0, 0, w, h, 0, 0, layout->width, layout->height, layout->rows,
                        reinterpret_cast<const BITMAPINFO*>(picture_->data()), DIB_RGB_COLORS, SRCCOPY);
}

namespace {

SourceChooser& chooser() {
  static SourceChooser c;
  return c;
}

std::optional<std::size_t> selectionBox(QWidget* window, const std::vector<Source>& sources) {
  // Under test a box nobody answers would wait for ever: fail instead.
  if (qEnvironmentVariable("ADMITRON_TEST_MODE") == QLatin1String("1")) {
    throw std::logic_error("the scanner source selection box was shown without a chooser");
  }
  QDialog box(window);
  box.setWindowTitle(QObject::tr("Select Source"));
  auto* layout = new QVBoxLayout(&box);
  layout->addWidget(new QLabel(QObject::tr("Sources:"), &box));
  auto* list = new QListWidget(&box);
  for (const Source& s : sources) list->addItem(QString::fromStdString(s.label()));
  const std::string current = chosenSource();
  int row = 0;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (sources[i].name == current) row = static_cast<int>(i);
  }
  if (!sources.empty()) list->setCurrentRow(row);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
  buttons->button(QDialogButtonBox::Ok)->setText(QObject::tr("&Select"));
  buttons->button(QDialogButtonBox::Ok)->setEnabled(!sources.empty());
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
  QObject::connect(list, &QListWidget::itemDoubleClicked, &box, &QDialog::accept);
  layout->addWidget(buttons);
  if (box.exec() != QDialog::Accepted || list->currentRow() < 0) return std::nullopt;
  return static_cast<std::size_t>(list->currentRow());
}

// A note that stays up while the scanners are looked for. Escape or its close box stops the
// waiting.
class SearchNote : public QDialog {
 public:
  explicit SearchNote(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QObject::tr("Select Source"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QObject::tr("Looking for scanners..."), this));
  }
};

// The sources SANE finds, or nothing when the user stopped waiting. Looking can take seconds
// (SANE probes every kind of connection) or as long as a network scanner server keeps it
// waiting, so it runs on a thread of its own; past a short moment a note says what is going on,
// and the window keeps painting while it waits. A look the user left runs on to its end
// unattended; the next one joins it while it runs.
std::optional<std::vector<Source>> sourcesWhileAnswering(QWidget* window) {
  const std::shared_ptr<SourceLookup> lookup = SourceLookup::start();
  QGuiApplication::setOverrideCursor(Qt::BusyCursor);
  bool found = lookup->wait(std::chrono::milliseconds(250));
  if (!found) {
    SearchNote note(window);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &note, [&note, &lookup] {
      if (lookup->wait(std::chrono::milliseconds(0))) note.accept();
    });
    poll.start(50);
    found = note.exec() == QDialog::Accepted;
  }
  QGuiApplication::restoreOverrideCursor();
  if (!found) return std::nullopt;
  return lookup->sources();
}

}  // namespace

void setSourceChooser(SourceChooser c) { chooser() = std::move(c); }

}  // namespace platform::scanning

int TWAIN_IsAvailable() { return platform::scanning::saneAvailable() ? 1 : 0; }

int TWAIN_SelectImageSource(QWidget* window) {
  using namespace platform::scanning;
  if (!saneAvailable()) return 0;
  const std::optional<std::vector<Source>> found = sourcesWhileAnswering(window);
  if (!found) return 0;
  const std::vector<Source>& sources = *found;
  if (sources.empty()) {
    platform::gui::messageBox(nullptr, "Select Source",
                              "No scanner was found. Connect a scanner, switch it on and try again.",
                              platform::gui::BOXOK + platform::gui::BOXICONEXCLAMATION);
    return 0;
  }
  const std::optional<std::size_t> choice =
      chooser() ? chooser()(sources) : selectionBox(window, sources);
  if (!choice || *choice >= sources.size()) return 0;
  chooseSource(sources[*choice].name);
  return 1;
}
