// Printing on a real CUPS queue: the test starts a private cupsd of its own (its own
// configuration folder and socket, so no queue of the machine is touched), adds a queue whose
// backend keeps each job's file and title, prints through PRINTINGDEVICE and PRINTER, checks
// what the queue received and stops the daemon.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cups/cups.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <unistd.h>

#include "platform/gdi/surface.h"
#include "platform/gui/drawing.h"
#include "platform/printing/printer.h"
#include "tests/platform/printing/command_output.h"
#include "tests/platform/gui/gui_fixture.h"

using namespace platform;
using namespace platform::printing;

namespace {

using printingtest::commandOutput;

void write(const QString& path, const std::string& text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text.data(), static_cast<qint64>(text.size()));
}

// The backend of the test queue: keeps each job's data and title in the queue's folder.
constexpr const char* kBackend = R"(#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct capture "Unknown" "Capture"'; exit 0; fi
dir=${DEVICE_URI#capture:}
if [ -n "$6" ]; then cat "$6" > "$dir/job-$1.part"; else cat > "$dir/job-$1.part"; fi
printf '%s\n' "$3" > "$dir/job-$1.title"
mv "$dir/job-$1.part" "$dir/job-$1.pdf"
)";

class PrivateCups : public guitest::GuiTest {
 protected:
  void SetUp() override {
    guitest::GuiTest::SetUp();
    const QString cupsd = QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/sbin", "/usr/bin"});
    const QString lpadmin = QStandardPaths::findExecutable("lpadmin", {"/usr/sbin", "/usr/bin"});
    if (cupsd.isEmpty() || lpadmin.isEmpty()) GTEST_SKIP() << "cupsd or lpadmin is not installed (scripts/setup installs them)";
    ASSERT_TRUE(dir_.isValid());
    const QString d = dir_.path();
    for (const char* sub : {"spool", "log", "cache", "state", "tmp", "out", "bin/backend"}) QDir(d).mkpath(sub);
    // Backends may run as another user than the daemon's (lp under root): they write here.
    QFile::setPermissions(d + "/out", QFileDevice::Permissions(0x7777));
    QFile::setPermissions(d + "/tmp", QFileDevice::Permissions(0x7777));
    for (const char* sub : {"filter", "daemon", "cgi-bin", "driver", "monitor", "notifier"})
      QFile::link(QStringLiteral("/usr/lib/cups/") + sub, d + "/bin/" + sub);
    write(d + "/bin/backend/capture", kBackend);
    QFile::setPermissions(d + "/bin/backend/capture", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                          QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                          QFileDevice::ExeOther);
    socket_ = (d + "/cups.sock").toStdString();
    write(d + "/cupsd.conf", "Listen " + socket_ +
                                 "\nLogLevel info\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                 "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    // As root the daemon runs its backends as lp; anyone else runs them as themselves.
    const bool root = ::geteuid() == 0;
    const std::string user = root ? "lp" : commandOutput("id -un").substr(0, commandOutput("id -un").find('\n'));
    const std::string group = root ? "lp" : commandOutput("id -gn").substr(0, commandOutput("id -gn").find('\n'));
    const std::string base = d.toStdString();
    write(d + "/cups-files.conf", "ServerRoot " + base + "\nStateDir " + base + "/state\nCacheDir " + base +
                                      "/cache\nRequestRoot " + base + "/spool\nTempDir " + base + "/tmp\nAccessLog " +
                                      base + "/log/access_log\nErrorLog " + base + "/log/error_log\nPageLog " + base +
                                      "/log/page_log\nServerBin " + base + "/bin\nDataDir /usr/share/cups\nUser " +
                                      user + "\nGroup " + group + "\nSystemGroup " + (root ? "root" : group) + "\n");
    daemon_.setProcessChannelMode(QProcess::MergedChannels);
    daemon_.start(cupsd, {"-f", "-c", d + "/cupsd.conf", "-s", d + "/cups-files.conf"});
    if (!daemon_.waitForStarted(5000)) GTEST_SKIP() << "cupsd cannot be started: " << daemon_.errorString().toStdString();
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(QString::fromStdString(socket_)) && daemon_.state() == QProcess::Running && waited.elapsed() < 10000)
      QThread::msleep(50);
    if (!QFile::exists(QString::fromStdString(socket_))) {
      const std::string said = daemon_.readAll().toStdString() + log();
      GTEST_SKIP() << "cupsd cannot run here: " << said;
    }
    // Every CUPS call of this process, Qt's included, goes to the private daemon.
    ::setenv("CUPS_SERVER", socket_.c_str(), 1);
    cupsSetServer(socket_.c_str());  // libcups keeps the server it first used
    ASSERT_EQ(std::system(("lpadmin -h '" + socket_ + "' -p Admitron_Test -E -v 'capture:" + base + "/out'").c_str()), 0)
        << log();
  }

  void TearDown() override {
    if (daemon_.state() != QProcess::NotRunning) {
      daemon_.terminate();
      if (!daemon_.waitForFinished(5000)) {
        daemon_.kill();
        daemon_.waitForFinished(2000);
      }
    }
    guitest::GuiTest::TearDown();
  }

  std::string log() const {
    QFile f(dir_.path() + "/log/error_log");
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
  }

  // The files the queue received, once the job has gone through (at most 30 seconds).
  QStringList waitForJobs(int count) {
    QElapsedTimer waited;
    waited.start();
    QStringList jobs;
    while (waited.elapsed() < 30000) {
      jobs = QDir(dir_.path() + "/out").entryList({"job-*.pdf"}, QDir::Files, QDir::Name);
      if (jobs.size() >= count) break;
      QCoreApplication::processEvents();
      QThread::msleep(100);
    }
    return jobs;
  }

  QTemporaryDir dir_;
  QProcess daemon_;
  std::string socket_;
};

class TwoSheets : public PRINTER {
 public:
  using PRINTER::PRINTER;
  bool PRINTEREXPOSE(PrinterExposeEvent& event) override {
    gdi::Surface* dc = HANDLE();
    caps = dc->caps();
    const int dpi = gdi::GetDeviceCaps(dc, LOGPIXELSY);
    QFont font("Arial");
    font.setPointSizeF(12);
    // One inch in from the left and two inches up, on every sheet.
    DRAW(gui::TEXTOBJECT(gui::Point{dpi, 2 * dpi}, "Sheet" + std::to_string(event.PAGENUMBER()), font));
    return event.PAGENUMBER() < 2;
  }
  gdi::DeviceCaps caps;
};

}  // namespace

TEST_F(PrivateCups, ATwoPageJobReachesTheQueueWithItsTitleAndItsTextInPlace) {
  PRINTINGDEVICE device("Admitron_Test");
  ASSERT_EQ(device.PRINTERNAME(), "Admitron_Test") << "the queue is not seen through Qt Print Support";
  TwoSheets job("Print Tickets", &device);
  ASSERT_TRUE(job.ISVALID());
  ASSERT_TRUE(job.START()) << job.error();
  job.DESTROY();

  const QStringList jobs = waitForJobs(1);
  ASSERT_EQ(jobs.size(), 1) << log();
  const std::string pdf = (dir_.path() + "/out/" + jobs[0]).toStdString();
  std::string title = commandOutput("cat '" + dir_.path().toStdString() + "/out/" + jobs[0].chopped(4).toStdString() + ".title'");
  EXPECT_EQ(title, "Print Tickets\n");  // the CUPS job's name
  EXPECT_NE(commandOutput("pdfinfo '" + pdf + "'").find("Pages:           2"), std::string::npos);

  // Each sheet's text one inch from the printable area's left edge, its lower edge two inches
  // above the printable area's bottom edge.
  const gdi::DeviceCaps& c = job.caps;
  ASSERT_GT(c.dpiY, 0);
  const double toPoints = 72.0 / c.dpiY;
  const double bottomMargin = (c.physicalHeight - c.offsetY - c.height) * toPoints;
  const std::string boxes = commandOutput("pdftotext -bbox '" + pdf + "' -");
  const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="[0-9.]+" yMax="([0-9.]+)">(Sheet[12])</word>)re");
  std::vector<std::string> seen;
  const double pageHeight = c.physicalHeight * toPoints;
  for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it) {
    seen.push_back((*it)[3]);
    EXPECT_NEAR(std::stod((*it)[1]), c.offsetX * toPoints + 72, 1.0);
    EXPECT_NEAR(pageHeight - std::stod((*it)[2]), bottomMargin + 144, 1.5);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Sheet1", "Sheet2"}));
}

TEST_F(PrivateCups, AQueueThatRefusesJobsMakesTheJobFail) {
  ASSERT_EQ(std::system(("cupsreject -h '" + socket_ + "' Admitron_Test").c_str()), 0);
  PRINTINGDEVICE device("Admitron_Test");
  TwoSheets job("Print Tickets", &device);
  ASSERT_TRUE(job.ISVALID());
  EXPECT_FALSE(job.START());
  EXPECT_NE(job.error().find("refused the print job"), std::string::npos) << job.error();
}
