#include "platform/gui/help_display.h"

#include <QFile>
#include <QTextBrowser>

#include "platform/gui/message_box.h"
#include "platform/gui/test_seam.h"
#include "platform/runtime/files.h"

namespace platform::gui {

HELPDISPLAY::HELPDISPLAY(std::string fileName) : file_(std::move(fileName)) {}

HELPDISPLAY::~HELPDISPLAY() {
  if (viewer_) delete viewer_.data();
}

bool HELPDISPLAY::SHOW(const std::string& topic) {
  const std::string path = platform::resolvePath(file_);
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    messageBox(nullptr, "Help", "Cannot open the help file " + file_ + ".", BOXOK + BOXICONSTOP);
    return false;
  }
  // A help file is text; refuse anything absurdly large rather than load it.
  if (file.size() > 16 * 1024 * 1024) {
    messageBox(nullptr, "Help", "The help file " + file_ + " is damaged.", BOXOK + BOXICONSTOP);
    return false;
  }
  const QString html = QString::fromUtf8(file.readAll());
  topic_ = topic;
  if (!viewer_) {
    viewer_ = new QTextBrowser;
    viewer_->setOpenLinks(true);
    viewer_->setOpenExternalLinks(false);
    viewer_->resize(640, 480);
  }
  viewer_->setWindowTitle(QStringLiteral("Admitron Help"));
  viewer_->setHtml(html);
  viewer_->scrollToAnchor(QString::fromStdString(topic));
  if (!test::testMode()) {
    viewer_->show();
    viewer_->raise();
  }
  return true;
}

QTextBrowser* HELPDISPLAY::viewer() const { return viewer_.data(); }

}  // namespace platform::gui
