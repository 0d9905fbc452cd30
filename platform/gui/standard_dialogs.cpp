/*
 * Wraps the folder, open and save-as choosers, a font picker, printer setup and the opening of web
 * pages in Qt. Each dialog first asks the test seam for a canned answer and, when there is one,
 * returns it without showing anything. Otherwise it runs a modal Qt dialog parented to the owner's
 * anchor window and stores the outcome in members read afterwards. Pattern lists become Qt
 * name-filter text, and save-as names get the default extension when they lack one. The print
 * setup OK button is rewired to inspect a chosen file without opening it. openUrl starts a
 * launcher asynchronously and reports failures later in a message box.
 */
#include "platform/gui/standard_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QUrl>

#include "platform/gui/message_box.h"
#include "platform/gui/metrics.h"
#include "platform/gui/test_seam.h"
#include "platform/gui/widgets_p.h"
#include "platform/gui/window.h"
#include "platform/runtime/file_target.h"

namespace platform::gui {
namespace {

QWidget* parentOf(Window* owner) { return anchorWindow(owner); }

QString filterText(const std::vector<std::string>& patterns, const std::vector<std::string>& descriptions) {
  QStringList parts;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    const std::string d = i < descriptions.size() ? descriptions[i] : patterns[i];
    // Patterns list alternatives with ";" ("*.bmp;*.jpg"); Qt separates them with blanks.
    QString p = QString::fromStdString(patterns[i]);
    p.replace(u';', u' ');
    parts << QString::fromStdString(d) + QStringLiteral(" (") + p + QStringLiteral(")");
  }
  return parts.join(QStringLiteral(";;"));
}

}  // namespace

STANDARDFOLDERDIALOG::STANDARDFOLDERDIALOG(Window* owner, std::string caption, std::string startFolder)
    : owner_(owner), caption_(std::move(caption)), start_(std::move(startFolder)) {}

bool STANDARDFOLDERDIALOG::SHOW() {
  // The result is cleared first, so a cancel leaves it empty.
  result_.clear();
  if (auto answer = test::takeFileAnswer("folder")) {
    // A test answer without a path stands for Cancel.
    if (!answer->path) return false;
    result_ = *answer->path;
    return true;
  }
  const QString folder = QFileDialog::getExistingDirectory(parentOf(owner_), QString::fromStdString(caption_),
                                                           QString::fromStdString(start_));
  // An empty folder means the dialog was cancelled.
  if (folder.isEmpty()) return false;
  result_ = folder.toStdString();
  return true;
}

OPENDIALOG::OPENDIALOG(Window* owner, std::string initial) : owner_(owner), initial_(std::move(initial)) {}

void OPENDIALOG::SETFILTER(std::vector<std::string> patterns, std::vector<std::string> descriptions) {
  patterns_ = std::move(patterns);
  descriptions_ = std::move(descriptions);
}

bool OPENDIALOG::SHOW() {
  result_.clear();
  readOnly_ = false;
  if (auto answer = test::takeFileAnswer("open")) {
    if (!answer->path) return false;
    result_ = *answer->path;
    readOnly_ = answer->readOnly;
    return true;
  }
  QFileDialog dialog(parentOf(owner_), QString::fromStdString(caption_), QString::fromStdString(folder_));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  QString filter = filterText(patterns_, descriptions_);
  // With no filter list, the initial text (for example "*.txt") is used as the filter.
  if (filter.isEmpty() && !initial_.empty()) filter = QString::fromStdString(initial_);
  if (!filter.isEmpty()) dialog.setNameFilter(filter);
  // The open dialog offers to open the file read-only, below its file type choice.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  auto* readOnly = new QCheckBox(QStringLiteral("Open as &read-only"), &dialog);
  // The check box is appended on a new grid row spanning all columns; any other kind of layout
  // gets it at the end.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
    grid->addWidget(readOnly, grid->rowCount(), 0, 1, grid->columnCount());
  else if (dialog.layout())
    dialog.layout()->addWidget(readOnly);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  result_ = dialog.selectedFiles().front().toStdString();
  // The check box is owned by the dialog, which lives until the end of this function, so reading
  // it after exec is valid.
  readOnly_ = readOnly->isChecked();
  return true;
}

SAVEASDIALOG::SAVEASDIALOG(Window* owner, std::string initial) : owner_(owner), initial_(std::move(initial)) {}

void SAVEASDIALOG::SETFILTER(std::vector<std::string> patterns, std::vector<std::string> descriptions) {
  patterns_ = std::move(patterns);
  descriptions_ = std::move(descriptions);
}

namespace {
// The name with the extension when its last component has none ("scan1", "scan1.").
std::string withExtension(std::string name, const std::string& extension) {
  // Examples with extension "bmp": "scan1" gives "scan1.bmp", "scan1." gives "scan1.bmp", and
  // "scan1.jpg" is kept. "dir.d/scan1" gives "dir.d/scan1.bmp" because its dot lies before the
  // last slash. A trailing separator or an empty extension leaves the name unchanged.
  if (extension.empty() || name.empty() || name.back() == '/' || name.back() == '\\') return name;
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t dot = name.rfind('.');
  // dot + 1 < size means the dot is not the last character.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot + 1 < name.size()) return name;
  if (name.back() != '.') name += '.';
  return name + extension;
}
}  // namespace

bool SAVEASDIALOG::SHOW() {
  result_.clear();
  if (auto answer = test::takeFileAnswer("save as")) {
    if (!answer->path) return false;
    // Test answers get the same extension rule as names picked in the dialog.
    result_ = withExtension(*answer->path, extension_);
    return true;
  }
  QFileDialog dialog(parentOf(owner_), QString::fromStdString(caption_), QString::fromStdString(folder_));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  if (!extension_.empty()) dialog.setDefaultSuffix(QString::fromStdString(extension_));
  const QString filter = filterText(patterns_, descriptions_);
  if (!filter.isEmpty()) dialog.setNameFilter(filter);
  // An initial text containing '*' is a pattern rather than a file name, so it is not preselected.
  if (!initial_.empty() && initial_.find('*') == std::string::npos)
    dialog.selectFile(QString::fromStdString(initial_));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  result_ = withExtension(dialog.selectedFiles().front().toStdString(), extension_);
  return true;
}

namespace {

struct NamedColour {
  const char* name;
  int r, g, b;
};
constexpr NamedColour kFontColours[] = {
    {"Black", 0, 0, 0},       {"Maroon", 128, 0, 0},     {"Green", 0, 128, 0},   {"Olive", 128, 128, 0},
    {"Navy", 0, 0, 128},      {"Purple", 128, 0, 128},   {"Teal", 0, 128, 128},  {"Gray", 128, 128, 128},
    {"Silver", 192, 192, 192}, {"Red", 255, 0, 0},       {"Lime", 0, 255, 0},    {"Yellow", 255, 255, 0},
    {"Blue", 0, 0, 255},      {"Fuchsia", 255, 0, 255},  {"Aqua", 0, 255, 255},  {"White", 255, 255, 255},
};

// The size typed in the font dialog, in points, or why it is refused.
struct TypedSize {
  double points = 0;
  std::string refusal;
};
// Trims the text and reads it as a double; non-numbers, infinities and NaN are refused. A value
// outside [minPoints, maxPoints] is also refused, e.g. "7.5" with a minimum of 8. On refusal,
// points is 0.
TypedSize readSize(const QString& text, int minPoints, int maxPoints) {
  bool isNumber = false;
  const double points = text.trimmed().toDouble(&isNumber);
  if (!isNumber || !std::isfinite(points)) return {0, "Size must be a number."};
  if (points < minPoints || points > maxPoints)
    return {0, "Size must be between " + std::to_string(minPoints) + " and " + std::to_string(maxPoints) + " points."};
  return {points, {}};
}

}  // namespace

bool fontDialog(Window* owner, FontChoice& choice) {
  // The test seam may fill in choice; its bool is returned as the dialog's result.
  if (auto answer = test::takeFontAnswer(choice)) return *answer;

  QDialog dialog(parentOf(owner));
  dialog.setWindowTitle(QStringLiteral("Font"));
  auto* faces = new QFontComboBox(&dialog);
  faces->setFontFilters(QFontComboBox::ScalableFonts);
  auto* sizes = new QComboBox(&dialog);
  sizes->setEditable(true);
  sizes->setInsertPolicy(QComboBox::NoInsert);  // a typed size is not added to the list
  // A typed size is taken as typed: no completion to the first listed size it begins.
  sizes->setCompleter(nullptr);
  for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72}) sizes->addItem(QString::number(s));
  auto* styles = new QComboBox(&dialog);
  styles->addItems({QStringLiteral("Regular"), QStringLiteral("Italic"), QStringLiteral("Bold"),
                    QStringLiteral("Bold Italic")});
  auto* underline = new QCheckBox(QStringLiteral("&Underline"), &dialog);
  auto* strikeout = new QCheckBox(QStringLiteral("Stri&keout"), &dialog);
  auto* colours = new QComboBox(&dialog);
  for (const auto& c : kFontColours) colours->addItem(QString::fromLatin1(c.name), QColor(c.r, c.g, c.b));
  auto* sample = new QLabel(QStringLiteral("AaBbYyZz"), &dialog);
  // The sample box keeps its size whatever size is typed: a large sample is clipped to it, so the
  // dialog neither grows with it nor pushes OK and Cancel away.
  sample->setFixedHeight(60);
  sample->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  sample->setAlignment(Qt::AlignCenter);

  // Seed.
  const QColor seedColour(choice.red, choice.green, choice.blue);
  // findData compares colours. A seed colour missing from the table is appended as "Custom" and
  // selected.
  int colourIndex = colours->findData(seedColour);
  if (colourIndex < 0) {
    colours->addItem(QStringLiteral("Custom"), seedColour);
    colourIndex = colours->count() - 1;
  }
  colours->setCurrentIndex(colourIndex);
  // The face is substituted so that the combo box can find an installed family.
  const std::string seedFamily = choice.face.empty() ? std::string() : substituteFace(choice.face);
  if (!seedFamily.empty()) {
    faces->setCurrentFont(QFont(QString::fromStdString(seedFamily)));
    // height is a pixel height, usually negative. For example, -13 gives 13 * 72 / 96 = 9.75,
    // which rounds to 10 points. A height of 0 gives 10 points.
    const int points = choice.height ? static_cast<int>(std::lround(std::abs(choice.height) * 72.0 / kLogicalDpi)) : 10;
    sizes->setCurrentText(QString::number(points));
    // Italic adds 1 and a weight above 500 adds 2, matching the order Regular, Italic, Bold, Bold
    // Italic.
    styles->setCurrentIndex((choice.italic ? 1 : 0) + (choice.weight > 500 ? 2 : 0));
    underline->setChecked(choice.underline);
    strikeout->setChecked(choice.strikeout);
  } else {
    // Without a seed face, only the size is set; the colour was already seeded above.
    sizes->setCurrentText(QStringLiteral("10"));
  }
  // A size that OK would refuse is not drawn: the sample keeps the last size the dialog takes.
  int samplePixels = pointsToPixels(10);
  auto updateSample = [&] {
    const TypedSize typed = readSize(sizes->currentText(), choice.minPoints, choice.maxPoints);
    if (typed.refusal.empty())
      samplePixels = std::max(1, static_cast<int>(std::lround(typed.points * kLogicalDpi / 72.0)));
    QFont f = faces->currentFont();
    f.setPixelSize(samplePixels);
    f.setItalic(styles->currentIndex() % 2 == 1);
    f.setBold(styles->currentIndex() >= 2);
    f.setUnderline(underline->isChecked());
    f.setStrikeOut(strikeout->isChecked());
    sample->setFont(f);
    QPalette p = sample->palette();
    p.setColor(QPalette::WindowText, colours->currentData().value<QColor>());
    sample->setPalette(p);
  };
  // The lambda captures locals by reference. This is valid only because exec is modal and the
  // dialog dies in this scope.
  QObject::connect(faces, &QFontComboBox::currentFontChanged, &dialog, updateSample);
  QObject::connect(sizes, &QComboBox::currentTextChanged, &dialog, updateSample);
  QObject::connect(styles, &QComboBox::currentIndexChanged, &dialog, updateSample);
  QObject::connect(underline, &QCheckBox::toggled, &dialog, updateSample);
  QObject::connect(strikeout, &QCheckBox::toggled, &dialog, updateSample);
  QObject::connect(colours, &QComboBox::currentIndexChanged, &dialog, updateSample);
  updateSample();

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Font:"), faces);
  form->addRow(QStringLiteral("Font st&yle:"), styles);
  form->addRow(QStringLiteral("&Size:"), sizes);
  form->addRow(underline);
  form->addRow(strikeout);
  form->addRow(QStringLiteral("&Color:"), colours);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  // A refused size shows the message and keeps the dialog open, with the size text focused and
  // selected.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    const TypedSize typed = readSize(sizes->currentText(), choice.minPoints, choice.maxPoints);
    if (typed.refusal.empty()) return dialog.accept();
    messageBox(nullptr, "Font", typed.refusal, BOXOK + BOXICONEXCLAMATION);
    sizes->setFocus();
    sizes->lineEdit()->selectAll();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(sample);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;
  const TypedSize typed = readSize(sizes->currentText(), choice.minPoints, choice.maxPoints);
  if (!typed.refusal.empty()) return false;  // OK refuses such a size; nothing else should end here
  const double points = typed.points;

  const QString family = faces->currentFont().family();
  choice.face = (!seedFamily.empty() && family == QString::fromStdString(seedFamily)) ? choice.face
                                                                                     : family.toStdString();
  // For example, 9.5 points gives sizeTenths 95 and height -lround(12.67) = -13. Bold maps to
  // weight 700, any other style to 400.
  choice.sizeTenths = static_cast<int>(std::lround(points * 10));
  choice.height = -static_cast<int>(std::lround(points * kLogicalDpi / 72.0));
  choice.weight = styles->currentIndex() >= 2 ? 700 : 400;
  choice.italic = styles->currentIndex() % 2 == 1;
  choice.underline = underline->isChecked();
  choice.strikeout = strikeout->isChecked();
  const QColor c = colours->currentData().value<QColor>();
  choice.red = c.red();
  choice.green = c.green();
  choice.blue = c.blue();
  return true;
}

// Returns an empty string when the path can be written; otherwise it returns a sentence naming the
// path and the reason.
std::string pdfFileRefusal(const std::string& path) {
  const std::string why = fileops::whyNotWritable(fileops::examineTarget(path));
  return why.empty() ? std::string() : "The PDF file " + path + " cannot be written: " + why + ".";
}

namespace {

// Qt's print dialog checks a chosen file by opening it to append: that waits for ever on a named
// pipe without a reader, acts on a device, and for a dangling symbolic link makes the file the
// link names and then removes the link. Its OK button comes here instead: a file is looked at
// without being opened; a printer still gets the dialog's own checks.
void checkChosenFileFirst(QPrintDialog* dialog) {
  auto* buttons = dialog->findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
  auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
  // If the button box or the "filename" line edit is not found, or the dialog's accepted
  // connection cannot be removed, the dialog keeps its own behaviour.
  if (!buttons || !file || !QObject::disconnect(buttons, SIGNAL(accepted()), dialog, nullptr)) return;
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, file] {
    if (!file->isEnabled()) {  // a printer is chosen
      // The disabled file field means printer output. The dialog's own field check is invoked by
      // name, and the dialog is accepted directly when that slot does not exist.
      if (!QMetaObject::invokeMethod(dialog, "_q_checkFields")) dialog->accept();
      return;
    }
    // The dialog puts a relative name in the home folder.
    QString chosen = file->text();
    // For example, "out.pdf" becomes the home folder followed by "/out.pdf".
    if (QDir::isRelativePath(chosen)) chosen = QDir::homePath() + QDir::separator() + chosen;
    const std::string path = chosen.toStdString();
    const std::string title = dialog->windowTitle().toStdString();
    // A refused file shows a message and keeps the dialog open so another name can be typed.
    if (const std::string refusal = pdfFileRefusal(path); !refusal.empty()) {
      messageBox(nullptr, title, refusal + "\nChoose another file.", BOXOK + BOXICONEXCLAMATION);
      return;
    }
    // Only an existing regular file asks for replacement; answering No keeps the dialog open.
    if (fileops::examineTarget(path).kind == fileops::TargetKind::File &&
        messageBox(nullptr, title, path + " already exists.\nDo you want to replace it?", BOXYESNO + BOXICONQUESTION) !=
            BOXREPLYYES)
      return;
    dialog->accept();
  });
}

}  // namespace

std::unique_ptr<QPrintDialog> makePrinterSetupDialog(Window* owner, QPrinter& printer) {
  auto dialog = std::make_unique<QPrintDialog>(&printer, parentOf(owner));
  dialog->setOption(QAbstractPrintDialog::PrintToFile, true);
  dialog->setWindowTitle(QStringLiteral("Print Setup"));
  for (auto* buttons : dialog->findChildren<QDialogButtonBox*>())
    if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("OK"));
  checkChosenFileFirst(dialog.get());
  return dialog;
}

bool printerSetupDialog(Window* owner, QPrinter& printer) {
  if (auto answer = test::takePrinterAnswer(&printer)) return *answer;
  // The dialog is a temporary and is destroyed once exec returns.
  return makePrinterSetupDialog(owner, printer)->exec() == QDialog::Accepted;
}

namespace {

// owner.data() is null once the owner window has been deleted.
void pageNotOpened(const QPointer<Window>& owner, const std::string& url, const std::string& reason) {
  messageBox(owner.data(), "Online", "The page " + url + " could not be opened in a web browser.\n\n" + reason,
             BOXOK + BOXICONEXCLAMATION);
}

// The last line a program wrote to its error output, trimmed.
std::string lastLine(const QByteArray& output) {
  // For example, "warn\nerror: x\n" gives "error: x". Empty output gives one empty piece, hence an
  // empty string.
  const QList<QByteArray> lines = output.trimmed().split('\n');
  return lines.isEmpty() ? std::string() : QString::fromLocal8Bit(lines.back().trimmed()).toStdString();
}

}  // namespace

bool openUrl(Window* owner, const std::string& url) {
  std::string launcher = "xdg-open";
  // In test mode the URL is recorded; an empty test launcher means success without starting
  // anything.
  if (test::testMode()) {
    test::recordUrl(url);
    launcher = test::urlLauncher();
    if (launcher.empty()) return true;
  }
  const QPointer<Window> guard(owner);
  // The launcher is looked up on PATH. When it is not found, the user is told and false is
  // returned.
  const QString program = QStandardPaths::findExecutable(QString::fromStdString(launcher));
  if (program.isEmpty()) {
    pageNotOpened(guard, url, "No program to open web pages (" + launcher + ") was found.");
    return false;
  }
  // The handler may run as long as the browser it started; it belongs to the application, so
  // it is let go when the program ends (the browser stays open).
  auto* process = new QProcess(QCoreApplication::instance());
  process->setProgram(program);
  process->setArguments({QString::fromStdString(url)});
  // Standard input and output go to the null device, while standard error is kept for the failure
  // reason.
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::finished, process, [process, guard, url](int code, QProcess::ExitStatus status) {
    if (QCoreApplication::closingDown()) return;  // the program ends: nothing to tell
    // A crash or a non-zero exit shows the last line of standard error, or else the exit code.
    if (status != QProcess::NormalExit || code != 0) {
      std::string reason = lastLine(process->readAllStandardError());
      if (reason.empty()) reason = "The web page handler ended with code " + std::to_string(code) + ".";
      pageNotOpened(guard, url, reason);
    }
    process->deleteLater();
  });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, guard, url, launcher](QProcess::ProcessError error) {
    // Only a failure to start is reported here. In that case finished is not emitted, so the
    // process is deleted in this handler.
    if (error != QProcess::FailedToStart) return;
    pageNotOpened(guard, url, "The program " + launcher + " could not be started.");
    process->deleteLater();
  });
  process->start();
  // true means the launcher was started, not that the page opened; later failures arrive through
  // the handlers above.
  return true;
}

}  // namespace platform::gui
