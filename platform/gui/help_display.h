// The help display: the program's own viewer for its help file (HTML), opened at a topic. A
// topic is an anchor name in the file. A missing file is reported in a message box.
#pragma once

#include <QObject>
#include <QPointer>
#include <string>

class QTextBrowser;

namespace platform::gui {

class HELPDISPLAY : public QObject {
 public:
  explicit HELPDISPLAY(std::string fileName);
  ~HELPDISPLAY() override;
  // Shows the topic; FALSE (after a message box) when the file cannot be read.
  bool SHOW(const std::string& topic);
  std::string FILENAME() const { return file_; }
  std::string lastTopic() const { return topic_; }
  QTextBrowser* viewer() const;

 private:
  std::string file_, topic_;
  QPointer<QTextBrowser> viewer_;
};

}  // namespace platform::gui
