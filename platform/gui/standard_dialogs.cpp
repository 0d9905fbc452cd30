#include "platform/gui/standard_dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>

#include "platform/gui/test_seam.h"
#include "platform/gui/window.h"

namespace platform::gui {
namespace {

QWidget* parentOf(Window* owner) { return owner ? owner->widget() : nullptr; }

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
  result_.clear();
  if (auto answer = test::takeFileAnswer("folder")) {
    if (!answer->path) return false;
    result_ = *answer->path;
    return true;
  }
  const QString folder = QFileDialog::getExistingDirectory(parentOf(owner_), QString::fromStdString(caption_),
                                                           QString::fromStdString(start_));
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
  if (filter.isEmpty() && !initial_.empty()) filter = QString::fromStdString(initial_);
  if (!filter.isEmpty()) dialog.setNameFilter(filter);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  result_ = dialog.selectedFiles().front().toStdString();
  return true;
}

SAVEASDIALOG::SAVEASDIALOG(Window* owner, std::string initial) : owner_(owner), initial_(std::move(initial)) {}

void SAVEASDIALOG::SETFILTER(std::vector<std::string> patterns, std::vector<std::string> descriptions) {
  patterns_ = std::move(patterns);
  descriptions_ = std::move(descriptions);
}

bool SAVEASDIALOG::SHOW() {
  result_.clear();
  if (auto answer = test::takeFileAnswer("save as")) {
    if (!answer->path) return false;
    result_ = *answer->path;
    return true;
  }
  QFileDialog dialog(parentOf(owner_), QString::fromStdString(caption_), QString::fromStdString(folder_));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  const QString filter = filterText(patterns_, descriptions_);
  if (!filter.isEmpty()) dialog.setNameFilter(filter);
  if (!initial_.empty() && initial_.find('*') == std::string::npos)
    dialog.selectFile(QString::fromStdString(initial_));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  result_ = dialog.selectedFiles().front().toStdString();
  return true;
}

bool printerSetupDialog(Window* owner, QPrinter& printer) {
  if (auto answer = test::takePrinterAnswer()) return *answer;
  QPrintDialog dialog(&printer, parentOf(owner));
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  return dialog.exec() == QDialog::Accepted;
}

bool openUrl(const std::string& url) {
  if (test::testMode()) {
    test::recordUrl(url);
    return true;
  }
  return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

}  // namespace platform::gui
