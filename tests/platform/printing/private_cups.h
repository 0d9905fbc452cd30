// A private CUPS daemon for tests: its own configuration folder and socket, so no queue of the
// machine is touched, and a queue whose backend keeps each job's file and title in a folder (or
// one that takes each job and throws it away, or one whose printer fails every job). Every CUPS
// call of the process, Qt Print Support's included, goes to it once it runs. The tests reload it,
// stall it and wake it as a desktop's print server is reloaded or stalls.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cups/cups.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include <csignal>
#include <unistd.h>

#include "tests/platform/printing/command_output.h"

namespace printingtest {

class PrivateCupsd {
 public:
  PrivateCupsd() = default;
  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;
  ~PrivateCupsd() { stop(); }

  // Starts the daemon, with further lines of its configuration (its limits: "MaxJobs 4") and of
  // its default policy, before the limit that lets everything else through ("<Limit Get-Jobs>
  // ..."); "" when it runs, else why it cannot run here (the test then skips). Started again after
  // stop(), it keeps its queues and their jobs.
  std::string start(const std::string& settings = {}, const std::string& policy = {}) {
    const QString cupsd = QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/sbin", "/usr/bin"});
    const QString lpadmin = QStandardPaths::findExecutable("lpadmin", {"/usr/sbin", "/usr/bin"});
    if (cupsd.isEmpty() || lpadmin.isEmpty()) return "cupsd or lpadmin is not installed (scripts/setup installs them)";
    if (!dir_.isValid()) return "no temporary folder";
    const QString d = dir_.path();
    for (const char* sub : {"spool", "log", "cache", "state", "tmp", "out", "bin/backend"}) QDir(d).mkpath(sub);
    // Backends may run as another user than the daemon's (lp under root): they write here.
    QFile::setPermissions(d + "/out", QFileDevice::Permissions(0x7777));
    QFile::setPermissions(d + "/tmp", QFileDevice::Permissions(0x7777));
    for (const char* sub : {"filter", "daemon", "cgi-bin", "driver", "monitor", "notifier"})
      QFile::link(QStringLiteral("/usr/lib/cups/") + sub, d + "/bin/" + sub);
    for (const auto& [name, script] : {std::pair{"capture", kBackend}, std::pair{"discard", kDiscardingBackend},
                                       std::pair{"failing", kFailingBackend}}) {
      const QString backend = d + "/bin/backend/" + name;
      if (!write(backend, script)) return "the test backend cannot be written";
      QFile::setPermissions(backend, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                         QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                         QFileDevice::ExeOther);
    }
    socket_ = (d + "/cups.sock").toStdString();
    write(d + "/cupsd.conf", "Listen " + socket_ +
                                 "\nLogLevel info\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                 "<Policy default>\n" + policy + "\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n" +
                                 settings + "\n");
    // As root the daemon runs its backends as lp; anyone else runs them as themselves.
    const bool root = ::geteuid() == 0;
    const std::string user = root ? "lp" : firstLine(commandOutput("id -un"));
    const std::string group = root ? "lp" : firstLine(commandOutput("id -gn"));
    const std::string base = d.toStdString();
    write(d + "/cups-files.conf", "ServerRoot " + base + "\nStateDir " + base + "/state\nCacheDir " + base +
                                      "/cache\nRequestRoot " + base + "/spool\nTempDir " + base + "/tmp\nAccessLog " +
                                      base + "/log/access_log\nErrorLog " + base + "/log/error_log\nPageLog " + base +
                                      "/log/page_log\nPrintcap " + base + "/printcap\nServerKeychain " + base +
                                      "/ssl\nServerBin " + base + "/bin\nDataDir /usr/share/cups\nUser " +
                                      user + "\nGroup " + group + "\nSystemGroup " + (root ? "root" : group) + "\n");
    daemon_.setProcessChannelMode(QProcess::MergedChannels);
    daemon_.start(cupsd, {"-f", "-c", d + "/cupsd.conf", "-s", d + "/cups-files.conf"});
    if (!daemon_.waitForStarted(5000)) return "cupsd cannot be started: " + daemon_.errorString().toStdString();
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(QString::fromStdString(socket_)) && daemon_.state() == QProcess::Running && waited.elapsed() < 10000)
      QThread::msleep(50);
    if (!QFile::exists(QString::fromStdString(socket_)))
      return "cupsd cannot run here: " + daemon_.readAll().toStdString() + log();
    ::setenv("CUPS_SERVER", socket_.c_str(), 1);
    cupsSetServer(socket_.c_str());  // libcups keeps the server it first used
    return {};
  }

  // Adds a queue whose jobs land in outFolder(), raw or with the driver of that PPD file; TRUE
  // when lpadmin took it. With `seconds`, its printer takes that long a job.
  bool addQueue(const std::string& name, const std::string& ppd = {}, double seconds = 0) {
    return std::system(("lpadmin -h '" + socket_ + "' -p " + name + " -E -v 'capture:" + dir_.path().toStdString() +
                        "/out" + (seconds > 0 ? "?" + std::to_string(seconds) : std::string()) + "'" +
                        (ppd.empty() ? std::string() : " -P '" + ppd + "' 2>/dev/null"))
                           .c_str()) == 0;
  }
  // Adds a queue whose printer fails every job, saying "The printer is out of paper", and whose
  // server then aborts the job; TRUE when lpadmin took it.
  bool addFailingQueue(const std::string& name) {
    return std::system(("lpadmin -h '" + socket_ + "' -p " + name + " -E -v failing:/ -o printer-error-policy=abort-job")
                           .c_str()) == 0;
  }

  // Adds a queue that takes every job at once and keeps nothing of it; TRUE when lpadmin took it.
  bool addDiscardingQueue(const std::string& name) {
    return std::system(("lpadmin -h '" + socket_ + "' -p " + name + " -E -v discard:/").c_str()) == 0;
  }
  // Makes the queue the default printer; TRUE when lpadmin did.
  bool makeDefault(const std::string& name) {
    return std::system(("lpadmin -h '" + socket_ + "' -d " + name).c_str()) == 0;
  }
  // Pauses the queue (it keeps the jobs it is sent and prints none) or resumes it; TRUE when done.
  bool pause(const std::string& name) {
    return std::system(("cupsdisable -h '" + socket_ + "' " + name).c_str()) == 0;
  }
  bool resume(const std::string& name) {
    return std::system(("cupsenable -h '" + socket_ + "' " + name).c_str()) == 0;
  }

  // The driver of a desktop's PDF printer; "" when it is not installed (scripts/setup installs it).
  static std::string pdfPrinterDriver() {
    const char* ppd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
    return QFile::exists(QString::fromLatin1(ppd)) && QFile::exists(QStringLiteral("/usr/lib/cups/filter/pdftopdf")) &&
                   !QStandardPaths::findExecutable("gs").isEmpty()
               ? ppd
               : "";
  }
  // Adds a queue as a desktop's PDF printer is set up, left at its default medium (A4) and made
  // the default printer: its driver's filters print each job on the medium the job asks for, else
  // on the default, and the sheets land in outFolder() as the PDF files the printer writes. TRUE
  // when lpadmin took it.
  bool addPdfPrinter(const std::string& name) {
    const std::string lpadmin = "lpadmin -h '" + socket_ + "' ";
    return std::system((lpadmin + "-p " + name + " -E -v 'capture:" + dir_.path().toStdString() + "/out' -P '" +
                        pdfPrinterDriver() + "' -o PageSize=A4 2>/dev/null")
                           .c_str()) == 0 &&
           std::system((lpadmin + "-d " + name).c_str()) == 0;
  }

  // The ids of the jobs the server has not finished (pending, held, printing or stopped).
  std::vector<int> unfinishedJobs() const {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
    std::vector<int> ids;
    for (int i = 0; i < count; ++i) ids.push_back(jobs[i].id);
    cupsFreeJobs(count, jobs);
    return ids;
  }
  // Every job the server keeps, finished or not, by id: its state.
  std::map<int, ipp_jstate_t> allJobs() const {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    std::map<int, ipp_jstate_t> all;
    for (int i = 0; i < count; ++i) all[jobs[i].id] = jobs[i].state;
    cupsFreeJobs(count, jobs);
    return all;
  }
  // Waits until the server has finished every job (at most `seconds`); TRUE when it has. The server
  // is asked on its own socket, whatever server the thread's requests go to (a stand-in in front of
  // it), and one that does not answer has not been seen to finish them.
  bool waitUntilIdle(int seconds = 60) const {
    QElapsedTimer waited;
    waited.start();
    while (unfinishedCount() != 0) {
      if (waited.elapsed() > seconds * 1000) return false;
      QThread::msleep(100);
    }
    return true;
  }
  // Withdraws every job the server has not finished, as its administrator would, and waits until it
  // has finished them (at most `seconds`); TRUE once it has.
  bool withdrawEveryJob(int seconds = 30) const {
    return std::system(("cancel -a -h '" + socket_ + "'").c_str()) == 0 && waitUntilIdle(seconds);
  }

  // Reloads the server, as a change of its settings or a package upgrade does: it closes its
  // idle connections, finishes the job it prints and starts anew, taking no connection meanwhile.
  void reload() { signal(SIGHUP); }
  // Stalls the server: it takes connections but answers nothing, until woken.
  void stall() { signal(SIGSTOP); }
  void wake() { signal(SIGCONT); }

  void stop() {
    if (daemon_.state() == QProcess::NotRunning) return;
    wake();
    daemon_.terminate();
    if (!daemon_.waitForFinished(5000)) {
      daemon_.kill();
      daemon_.waitForFinished(2000);
    }
  }

  // Stops the daemon as a crash does, and takes away every job it kept, finished or not, and the
  // count its job ids go on from: started again, it keeps its queues but gives job ids anew from 1.
  void crashAndForgetJobs() {
    if (daemon_.state() != QProcess::NotRunning) {
      wake();
      daemon_.kill();
      daemon_.waitForFinished(5000);
    }
    QDir spool(dir_.path() + "/spool");
    for (const QString& name : spool.entryList({"c*", "d*"}, QDir::Files)) spool.remove(name);
    QFile::remove(dir_.path() + "/cache/job.cache");
    QFile::remove(QString::fromStdString(socket_));  // left behind by the crash; the new daemon makes its own
  }

  const std::string& socket() const { return socket_; }
  QString outFolder() const { return dir_.path() + "/out"; }
  std::string log() const {
    QFile f(dir_.path() + "/log/error_log");
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
  }

  // The files the queue received, once that many jobs have gone through (at most 30 seconds).
  QStringList waitForJobs(int count) {
    QElapsedTimer waited;
    waited.start();
    QStringList jobs;
    while (waited.elapsed() < 30000) {
      jobs = QDir(outFolder()).entryList({"job-*.pdf"}, QDir::Files, QDir::Name);
      if (jobs.size() >= count) break;
      QCoreApplication::processEvents();
      QThread::msleep(100);
    }
    return jobs;
  }
  // The title a received job was sent under.
  std::string titleOf(const QString& job) const {
    return commandOutput("cat '" + outFolder().toStdString() + "/" + job.chopped(4).toStdString() + ".title'");
  }

 private:
  // The jobs the server has not finished, on all its queues, as it counts them itself (its policy may
  // keep its lists of jobs from a user), asked on its own socket; -1 when it does not answer.
  int unfinishedCount() const {
    http_t* http = httpConnect2(socket_.c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    if (http == nullptr) return -1;
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "queued-job-count");
    ipp_t* response = cupsDoRequest(http, request, "/");
    httpClose(http);
    const ipp_status_t status = response != nullptr ? ippGetStatusCode(response) : IPP_STATUS_ERROR_INTERNAL;
    int count = status == IPP_STATUS_ERROR_NOT_FOUND ? 0 : -1;  // a server without queues has no jobs
    if (status <= IPP_STATUS_OK_EVENTS_COMPLETE) {
      count = 0;
      for (ipp_attribute_t* queued = ippFindAttribute(response, "queued-job-count", IPP_TAG_INTEGER); queued != nullptr;
           queued = ippFindNextAttribute(response, "queued-job-count", IPP_TAG_INTEGER))
        count += ippGetInteger(queued, 0);
    }
    ippDelete(response);
    return count;
  }

  // The backend of the test queues: keeps each job's data and title in the queue's folder. What a
  // driver made PostScript of becomes a PDF file as a PDF printer makes it, with ghostscript. A
  // job withdrawn while it goes through leaves nothing.
  static constexpr const char* kBackend = R"sh(#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct capture "Unknown" "Capture"'; exit 0; fi
dir=${DEVICE_URI#capture:}
case "$dir" in *\?*) sleep "${dir#*\?}"; dir=${dir%%\?*};; esac
if [ -n "$6" ]; then cat "$6" > "$dir/job-$1.part"; else cat > "$dir/job-$1.part"; fi
printf '%s\n' "$3" > "$dir/job-$1.title"
if [ "$(head -c 2 "$dir/job-$1.part")" = "%!" ]; then
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dAutoRotatePages=/PageByPage \
     -sOutputFile="$dir/job-$1.made" "$dir/job-$1.part" || exit 1
  mv "$dir/job-$1.made" "$dir/job-$1.part"
fi
mv "$dir/job-$1.part" "$dir/job-$1.pdf"
)sh";

  static constexpr const char* kFailingBackend = R"sh(#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct failing "Unknown" "Failing"'; exit 0; fi
if [ -z "$6" ]; then cat > /dev/null; fi
echo 'ERROR: The printer is out of paper' >&2
exit 1
)sh";

  static constexpr const char* kDiscardingBackend = R"sh(#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct discard "Unknown" "Discard"'; exit 0; fi
if [ -z "$6" ]; then cat > /dev/null; fi
)sh";

  void signal(int number) {
    if (daemon_.state() != QProcess::NotRunning) ::kill(static_cast<pid_t>(daemon_.processId()), number);
  }
  static bool write(const QString& path, const std::string& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
  }
  static std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

  QTemporaryDir dir_;
  QProcess daemon_;
  std::string socket_;
};

}  // namespace printingtest
