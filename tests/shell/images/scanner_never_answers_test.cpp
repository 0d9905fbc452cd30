// The image selection dialog with a scanner server that takes the connection and never answers:
// the "Looking for scanners..." note gives way to Escape and to its close box, the dialog carries
// on, a look still waiting outlives the dialog without harm and does not hold up the program's
// exit.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/application.h"
#include "platform/gui/message_box.h"
#include "platform/gui/metrics.h"
#include "platform/gui/test_seam.h"
#include "platform/runtime/files.h"
#include "platform/scanning/fabeztwain.h"
#include "shell/images/images.h"

extern char** environ;

namespace gui = platform::gui;
using platform::scanning::Source;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr int kCancel = 109, kScan = 110;
constexpr const char* kChildVariable = "ADMITRON_SCANNER_EXIT_CHILD";

// A scanner server that takes every connection and never answers. SANE's network backend only
// knows the scanner server's port (6566), so the server listens on that port of a loopback
// address of its own, 127.x.y.z. It lets go of its connections when told, and at the latest
// after a minute, so that nothing waits on it for ever; whatever ends before it gave up did not
// wait for it.
class SilentScannerServer {
 public:
  SilentScannerServer() {
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 50 && listener_ < 0; ++attempt) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in at{};
      at.sin_family = AF_INET;
      at.sin_port = htons(6566);
      at.sin_addr.s_addr = htonl((127u << 24) | (random() % 0xFFFFFEu + 1));
      if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(fd, 8) == 0) {
        char text[INET_ADDRSTRLEN];
        address_ = ::inet_ntop(AF_INET, &at.sin_addr, text, sizeof text);
        listener_ = fd;
      } else {
        ::close(fd);
      }
    }
    if (listener_ >= 0) thread_ = std::thread([this] { serve(); });
  }
  ~SilentScannerServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    release();
    if (listener_ >= 0) ::close(listener_);
  }

  bool listening() const { return listener_ >= 0; }
  const std::string& address() const { return address_; }
  // Connections taken so far.
  int connections() const { return connections_; }
  // Whether it let go of its connections after its minute, untold.
  bool gaveUp() const { return gaveUp_; }
  // Closes the connections taken so far: whoever waits on them gets an error at once.
  void release() {
    std::lock_guard lock(mutex_);
    for (int fd : clients_) ::close(fd);
    clients_.clear();
  }
  // Stops taking connections: from now on they are refused.
  void refuse() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
    listener_ = -2;
  }

 private:
  void serve() {
    const auto deadline = Clock::now() + 60s;
    while (!stop_ && Clock::now() < deadline) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) == 1) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
          std::lock_guard lock(mutex_);
          clients_.push_back(fd);
          ++connections_;
        }
      }
    }
    if (!stop_) {
      gaveUp_ = true;
      release();
    }
  }

  int listener_ = -1;
  std::string address_;
  std::thread thread_;
  std::atomic<bool> stop_{false}, gaveUp_{false};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::vector<int> clients_;
};

// Answers the "Looking for scanners..." note as the user would as soon as it shows, and keeps what
// it said. Watches no longer than it lives.
class NoteAnswerer {
 public:
  explicit NoteAnswerer(void (*answer)(QDialog&)) : answer_(answer) {
    QObject::connect(&poll_, &QTimer::timeout, [this] { look(); });
    poll_.start(20);
  }

  bool shown = false;
  QString title, text;

 private:
  void look() {
    auto* note = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    QLabel* label = note != nullptr ? note->findChild<QLabel*>() : nullptr;
    if (label != nullptr) {
      shown = true;
      title = note->windowTitle();
      text = label->text();
      poll_.stop();
      answer_(*note);
    }
  }
  QTimer poll_;
  void (*answer_)(QDialog&);
};

void escape(QDialog& note) { QTest::keyClick(&note, Qt::Key_Escape); }
void closeBox(QDialog& note) { note.close(); }

// SANE reads its configuration once per process: the network backend only, pointed at the
// silent server.
SilentScannerServer* server = nullptr;
QTemporaryDir* saneConfig = nullptr;

class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (const char* dir = std::getenv(kChildVariable)) runAsExitingChild(dir);
    server = new SilentScannerServer;
    saneConfig = new QTemporaryDir;
    ASSERT_TRUE(server->listening());
    std::ofstream(saneConfig->filePath("dll.conf").toStdString()) << "net\n";
    std::ofstream(saneConfig->filePath("net.conf").toStdString()) << server->address() << "\n";
    ::setenv("SANE_CONFIG_DIR", saneConfig->path().toLocal8Bit().constData(), 1);
    startApplication("scanner_never_answers_test");
  }
  void TearDown() override {
    delete server;
    delete saneConfig;
  }

 private:
  static void startApplication(const char* program) {
    static int argc = 1;
    static char name[64];
    std::snprintf(name, sizeof name, "%s", program);
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) new QApplication(argc, argv);
    gui::applyFixedMetrics();
    gui::test::setTestMode(true);
  }

  // The program's end while a look for scanners waits: the user leaves the look and the program
  // ends at once, as the shell's Exit ends it.
  [[noreturn]] static void runAsExitingChild(const char* configDir) {
    ::setenv("SANE_CONFIG_DIR", configDir, 1);
    startApplication("scanner_exit_child");
    bool shown = false;
    int chosen = -1;
    {
      NoteAnswerer note(escape);
      chosen = TWAIN_SelectImageSource(nullptr);
      shown = note.shown;
    }
    delete QApplication::instance();
    std::exit(shown && chosen == 0 ? 0 : 3);
  }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

class ScannerNeverAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    gui::test::reset();
    ASSERT_TRUE(folder_.isValid());
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path().toStdString());
    platform::setDefaultFolder(folder_.path().toStdString());
    platform::scanning::setSourceChooser([this](const std::vector<Source>&) {
      ++offered_;
      return std::optional<std::size_t>();
    });
  }
  void TearDown() override {
    platform::scanning::setSourceChooser({});
    std::filesystem::current_path(previous_);
    platform::setDefaultFolder(previous_.string());
  }

  // Clicks "S&can new image" with the note answered.
  static void scan(IMAGES& dialog) { dialog.clickButton(kScan); }

  QTemporaryDir folder_;
  std::filesystem::path previous_;
  int offered_ = 0;
};

// Escape, then the close box, each leave the look at once; the dialog shows its preview again and
// goes on. Only one look runs: the second click joins the first one, which still waits.
TEST_F(ScannerNeverAnswers, EscapeOrTheCloseBoxLeavesTheLookAndTheDialogGoesOn) {
  {
    IMAGES dialog(nullptr, "");
    ASSERT_TRUE(dialog.CONTROL(kScan)->ISENABLED());
    struct Case {
      const char* how;
      void (*answer)(QDialog&);
    };
    for (const Case& c : {Case{"Escape", escape}, Case{"close box", closeBox}}) {
      SCOPED_TRACE(c.how);
      NoteAnswerer note(c.answer);
      scan(dialog);
      EXPECT_TRUE(note.shown);
      EXPECT_EQ(note.title, "Select Source");
      EXPECT_EQ(note.text, "Looking for scanners...");
      EXPECT_FALSE(server->gaveUp()) << "the click waited for the look";
      EXPECT_TRUE(dialog.OSCANNER->isHidden());
      EXPECT_TRUE(dialog.previewControl()->ISVISIBLE());
      EXPECT_TRUE(gui::test::boxes().empty());  // no "No scanner was found"
      EXPECT_EQ(offered_, 0);
      EXPECT_EQ(server->connections(), 1);
    }
    dialog.clickButton(kCancel);
    EXPECT_EQ(dialog.RESULT(), 0);
  }

  // Gone with its dialog, the look still waits; another dialog opens without waiting for it, its
  // scan command enabled.
  IMAGES again(nullptr, "");
  EXPECT_FALSE(server->gaveUp()) << "the dialog waited for the look";
  EXPECT_TRUE(again.CONTROL(kScan)->ISENABLED());
  EXPECT_EQ(server->connections(), 1);
}

// The look left waiting ends later, when the server lets go, with no dialog left to tell; the
// next scan looks afresh and says that no scanner was found.
TEST_F(ScannerNeverAnswers, ALookLeftWaitingEndsUnattendedAndTheNextLooksAfresh) {
  IMAGES dialog(nullptr, "");
  {
    NoteAnswerer note(escape);
    scan(dialog);
    ASSERT_TRUE(note.shown);
  }
  const int taken = server->connections();
  server->refuse();
  server->release();
  // The look ends on its thread, unattended (or, should it be over already, a new one ends at
  // once on the refused connection).
  const std::shared_ptr<platform::scanning::SourceLookup> look = platform::scanning::SourceLookup::start();
  while (!look->wait(1s)) {
  }

  gui::test::answerBox(gui::BOXREPLYOK);
  scan(dialog);
  EXPECT_EQ(server->connections(), taken);  // refused
  ASSERT_EQ(gui::test::boxes().size(), 1u);
  EXPECT_EQ(gui::test::boxes()[0].title, "Select Source");
  EXPECT_NE(gui::test::boxes()[0].text.find("No scanner was found"), std::string::npos);
  EXPECT_EQ(offered_, 0);
  EXPECT_TRUE(dialog.OSCANNER->isHidden());
}

// A program that ends while its look waits on the server ends at once and cleanly.
TEST_F(ScannerNeverAnswers, TheProgramEndsAtOnceWhileALookWaits) {
  SilentScannerServer own;
  ASSERT_TRUE(own.listening());
  QTemporaryDir config;
  std::ofstream(config.filePath("dll.conf").toStdString()) << "net\n";
  std::ofstream(config.filePath("net.conf").toStdString()) << own.address() << "\n";

  const std::string variable = std::string(kChildVariable) + "=" + config.path().toStdString();
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  env.push_back(const_cast<char*>(variable.c_str()));
  env.push_back(nullptr);
  char self[] = "/proc/self/exe";
  char* argv[] = {self, nullptr};
  pid_t child = -1;
  ASSERT_EQ(::posix_spawn(&child, self, nullptr, nullptr, argv, env.data()), 0);

  // A program end that waited on the server would end only once the server gave up.
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(own.gaveUp()) << "the program ended only when the server let go";
  EXPECT_EQ(own.connections(), 1);  // the look was waiting on the server when the program ended
}

}  // namespace
