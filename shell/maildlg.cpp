/*
 * The mail dialog writes the text of edit control 100 into a new temporary file and, when the
 * desktop's mail client is found, starts it detached with that file attached. Without a client,
 * the user is asked whether to keep the text in the mail file; "No" deletes the empty temporary
 * file. Sending ends the dialog with 1 and Cancel with 0. Resizing enforces a minimum size and
 * lays out the edit and both buttons.
 */
#include "shell/maildlg.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>
#include <unistd.h>

#include "platform/gui/message_box.h"
#include "resources/templates.h"
#include "shell/shell_rules.h"

using namespace platform::gui;

namespace {

// A new empty file "msgXXXXXX.TMP" in the temporary folder; "" when none could be made.
std::string makeTempFile() {
  std::string pattern = QDir(QDir::tempPath()).filePath(QStringLiteral("msgXXXXXX.TMP")).toStdString();
  // mkstemps fills the six X's and keeps the four-character ".TMP" suffix, creating the file
  // exclusively; the descriptor is closed at once because only the path is used.
  const int fd = mkstemps(pattern.data(), 4);
  if (fd < 0) return {};
  ::close(fd);
  return pattern;
}

bool writeText(const std::string& path, const std::string& text) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // A short write counts as failure, so success means every byte reached the file.
  return file.write(text.data(), qint64(text.size())) == qint64(text.size());
}

}  // namespace

MAILDLG::MAILDLG(Window* owner) : DIALOGWINDOW(owner, *resources::findDialog("MailDlg"), true) {
  CAPTION("Mail");
  method("PBSEND", [this] { PBSEND(); });
  method("PBCANCEL", [this] { PBCANCEL(); });
  POSTINIT();
}

void MAILDLG::POSTINIT() {
  if (Control* edit = CONTROL(100)) edit->SETFOCUS();
}

void MAILDLG::PBCANCEL() { ENDDIALOG(0); }

bool MAILDLG::QUERYKEY() const {
  return !QStandardPaths::findExecutable(QString::fromLatin1(kMailClient)).isEmpty();
}

void MAILDLG::PBSEND() {
  const std::string text = CONTROL(100) ? CONTROL(100)->CAPTION() : std::string();
  const std::string tempFile = makeTempFile();
  mailFile_ = MAILFILENAME(tempFile);
  if (QUERYKEY()) {
    if (!tempFile.empty() && writeText(mailFile_, text)) {
      const QString client = QStandardPaths::findExecutable(QString::fromLatin1(kMailClient));
      QProcess::startDetached(client, {QStringLiteral("--attach"), QString::fromStdString(mailFile_)});
    }
  } else {
    const int reply = messageBox(this, "Error",
                                 "MS Exchange not installed ! \nDo you want to save the mail to " + mailFile_ + " ?",
                                 BOXYESNO);
    if (reply == BOXREPLYYES)
      writeText(mailFile_, text);
    else if (!tempFile.empty())
      std::remove(tempFile.c_str());
  }
  ENDDIALOG(1);
}

void MAILDLG::RESIZE(const ResizeEvent& event) {
  DIALOGWINDOW::RESIZE(event);
  Dimension size = CANVASAREA().size;
  // A canvas under 200 on either axis makes the window 400x250, keeping its top edge: origin y 100
  // and height 150 give top 250, so the new origin y is 0.
  if (size.width < 200 || size.height < 200) {
    const Point top{ORIGIN().x, ORIGIN().y + SIZE().height};
    SIZE(Dimension{400, 250});
    ORIGIN(Point{top.x, top.y - 250});
    size = CANVASAREA().size;
  }
  const int w = size.width, h = size.height;
  // Places measured from the top left of the client area, turned into y-up origins.
  auto place = [h](Control* c, int x, int y, int cx, int cy) {
    if (!c) return;
    // Origins are y-up: with h 250, a button at y 210 and height 25 gets origin y 15.
    c->ORIGIN(Point{x, h - y - cy});
    c->SIZE(Dimension{cx, cy});
  };
  // The edit keeps 30-pixel margins and leaves 50 pixels at the bottom for the buttons.
  place(CONTROL(100), 30, 30, w - 60, h - 80);
  place(CONTROL(102), 30, h - 40, 70, 25);
  place(CONTROL(101), w - 100, h - 40, 70, 25);
}
