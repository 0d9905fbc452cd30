// The help display: the program's own viewer for its help file (HTML), opened at a topic. A
// topic is an anchor name in the file; links to "#name" go to that topic. The window has a Back
// button (also Alt+Left) that returns to where the reader was before the last jump, and Escape
// closes it. A missing or oversized file is reported in a message box.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <string>
#include <vector>

class QPushButton;
class QTextBrowser;
class QUrl;
class QWidget;

namespace platform::gui {

class HELPDISPLAY : public QObject {
 public:
  explicit HELPDISPLAY(std::string fileName);
  ~HELPDISPLAY() override;
  // Shows the topic; FALSE (after a message box) when the file cannot be read.
  bool SHOW(const std::string& topic);
  std::string FILENAME() const { return file_; }
  // The topic of the last SHOW, and the topic the reader went to last (SHOW or a link).
  std::string lastTopic() const { return topic_; }
  std::string currentTopic() const { return current_; }
  // Returns to where the reader was before the last jump; FALSE when there is nowhere to go.
  bool BACK();

  QTextBrowser* viewer() const;
  QWidget* window() const;
  QPushButton* backButton() const;

 private:
  void build();
  void go(const QUrl& link);
  void jump(const std::string& topic);
  std::string file_, topic_, current_;
  QString html_;  // the text shown
  QPointer<QWidget> window_;
  QPointer<QTextBrowser> viewer_;
  QPointer<QPushButton> back_;
  struct Place {
    std::string topic;
    int scroll = 0;
  };
  std::vector<Place> history_;
};

}  // namespace platform::gui
