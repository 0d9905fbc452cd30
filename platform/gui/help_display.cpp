/*
 * Shows the help file in a window of its own, opened at a topic. SHOW reads the file again on each
 * call, builds the window the first time a read succeeds, and reloads the text only when it
 * differs from what is shown. Otherwise it jumps within the shown text and records the place it
 * left. Links clicked in the viewer go through go to the same jump, and Back (button or Alt+Left)
 * pops that history to restore the earlier topic and scroll position.
 */
#include "platform/gui/help_display.h"

#include <QFile>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/gui/message_box.h"
#include "platform/gui/test_seam.h"
#include "platform/gui/widgets_p.h"
#include "platform/runtime/files.h"

namespace platform::gui {

HELPDISPLAY::HELPDISPLAY(std::string fileName) : file_(std::move(fileName)) {}

// The window is built without a parent, so this object deletes it; the QPointer is null if the
// window is already gone.
HELPDISPLAY::~HELPDISPLAY() {
  if (window_) delete window_.data();
}

// The layout, button, viewer and shortcuts are children of the window, so deleting the window
// deletes them all.
void HELPDISPLAY::build() {
  auto* window = new QWidget(nullptr, Qt::Window);
  window->setWindowTitle(QStringLiteral("Admitron Help"));
  window->resize(640, 480);
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* buttons = new QHBoxLayout;
  auto* back = new QPushButton(QStringLiteral("&Back"), window);
  back->setToolTip(QStringLiteral("Back (Alt+Left)"));
  // Back stays disabled until jump records a place; BACK and a reload disable it again once the
  // history is empty.
  back->setEnabled(false);
  back->setFocusPolicy(Qt::NoFocus);
  buttons->addWidget(back);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  auto* viewer = new QTextBrowser(window);
  // Links are followed here: a link to a topic of the file jumps to it, nothing else opens.
  viewer->setOpenLinks(false);
  viewer->setOpenExternalLinks(false);
  layout->addWidget(viewer, 1);

  // Each connection has this object as its context, so Qt drops the connection when this object is
  // destroyed.
  QObject::connect(back, &QPushButton::clicked, this, [this] { BACK(); });
  QObject::connect(viewer, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { go(link); });
  auto* backKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), window);
  QObject::connect(backKey, &QShortcut::activated, this, [this] { BACK(); });
  auto* closeKey = new QShortcut(QKeySequence(Qt::Key_Escape), window);
  // Closing only hides the window, so the next SHOW shows the same window with its history.
  QObject::connect(closeKey, &QShortcut::activated, window, &QWidget::close);

  window_ = window;
  viewer_ = viewer;
  back_ = back;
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
  if (!window_) {
    build();
    // The window is centred only when it is created, so later calls leave it where the reader
    // moved it.
    window_->move(centreOn(anchorWindow(nullptr), window_->size()));  // over the program's window
  }
  // On the first call html_ is empty, so an empty file takes the jump branch, which still works
  // because build has run.
  if (html != html_) {
    // A new or changed file: no way back into text that is no longer shown.
    html_ = html;
    viewer_->setHtml(html);
    history_.clear();
    back_->setEnabled(false);
    // The topic is scrolled to without a history entry, because the history was just cleared.
    viewer_->scrollToAnchor(QString::fromStdString(topic));
    current_ = topic;
  } else {
    // With the same text, the move is recorded, so Back returns to where the reader was.
    jump(topic);
  }
  // In test mode the window is built and loaded but never shown, and the accessors still reach it.
  if (!test::testMode()) {
    window_->show();
    window_->raise();
    window_->activateWindow();
  }
  return true;
}

void HELPDISPLAY::go(const QUrl& link) {
  // Only links within the help file ("#topic") lead anywhere.
  if (!link.hasFragment() || !link.scheme().isEmpty() || !link.path().isEmpty()) return;
  jump(link.fragment().toStdString());
}

void HELPDISPLAY::jump(const std::string& topic) {
  if (!viewer_) return;
  // The scroll value is saved, not only the topic, so Back restores a position the reader scrolled
  // to by hand.
  history_.push_back(Place{current_, viewer_->verticalScrollBar()->value()});
  viewer_->scrollToAnchor(QString::fromStdString(topic));
  current_ = topic;
  back_->setEnabled(true);
}

bool HELPDISPLAY::BACK() {
  if (history_.empty() || !viewer_) return false;
  const Place place = history_.back();
  history_.pop_back();
  viewer_->verticalScrollBar()->setValue(place.scroll);
  current_ = place.topic;
  back_->setEnabled(!history_.empty());
  return true;
}

// Each accessor returns null before the first successful SHOW or after the window is deleted.
QTextBrowser* HELPDISPLAY::viewer() const { return viewer_.data(); }
QWidget* HELPDISPLAY::window() const { return window_.data(); }
QPushButton* HELPDISPLAY::backButton() const { return back_.data(); }

}  // namespace platform::gui
