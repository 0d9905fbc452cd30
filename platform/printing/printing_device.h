#pragma once
// The printing device: which printer a run prints on (a CUPS queue, or a PDF file), its
// orientation, paper and copies, the setup dialog, and the driver's answers. Printer jobs
// (printer.h) print on it. The PDF document of a run is pdf_document.h's; the CUPS run's
// bookkeeping of its jobs is defined in cups_run.cpp.
//
// A run printed to a PDF file is one file holding every page of the run in order, however many
// jobs the run makes: the device keeps the document open from its first job until ENDRUN (or
// DESTROY, or its destruction), and each later job goes on on a new page. A page reaches the
// file only when it is complete: when a job is aborted, the pages it finished stay and the one
// under way is dropped. The file is written beside its target (beside the file a symbolic link
// names) and replaces it only when the run ends with at least one complete page and every write
// done; a target that is not a regular file is refused before the first page (pdf_file.h).
//
// A run on a CUPS queue sends one CUPS job per printer job, titled with the job's name, asking
// for the paper its pages were laid out on (the standard medium of that size, else the exact
// custom size); an aborted job sends nothing. The device keeps the jobs the run sent until the
// run ends, so that a cancelled run can withdraw those the queue has not finished (WITHDRAW), and
// a failed one can tell which sheets the queue took (handedOver). A run never has more than a few
// jobs unfinished in its queue: a job waits for room as the printer finishes the run's earlier
// jobs, and a queue that refuses a job for lack of room (the server's limits on active jobs) is
// asked again when one of them has finished. A queue that does not let the user list its jobs
// cannot tell the run what it has finished: its jobs are handed over without waiting for room,
// and one refused for lack of room is asked again after a while. A job refused for lack of room
// while the queue holds none of the run's jobs (other programs' jobs fill the server) fails with
// the queue's reason.
//
// The run talks to the print server over a connection of its own (print_server.h), so that no
// request holds the window: a server that is away (reloading, stopped, stalled) is waited for,
// the box saying so, and the run goes on where it was once it answers; only a server silent for
// longer than the run waits for it (a minute) ends the run. When the run looks at its jobs in
// the queue, it learns of those the queue aborted or someone else cancelled: it then hands over
// no more, and the job under way fails (stopped() says which did not print).
//
// No sheet is ever sent twice. A new job or a document whose answer was lost is not asked for
// again blind: once the server answers again, the run finds the job it made among the user's
// unfinished ones by the job's mark, still empty, and sends the sheet to it (it made none when none
// shows); and a document counts as handed over (it may print) unless the server shows that very
// job still waiting for it, which is then withdrawn before the sheet goes again.
//
// Each job the run makes carries a mark of its own (a job-uuid, queue_requests.h), and the run
// touches only jobs the server shows with one of its marks: it withdraws nothing by title or by id
// alone. Whichever way a run ends, a new job it may have left empty (its answer lost) is withdrawn
// once found by its mark, at once or once the server answers (late_withdrawal.h). Whether the
// server keeps the marks is learnt from the run's first new job, looked at as soon as it is made;
// a job shown later under one of the run's ids with a mark not the run's was given that id anew
// (the server lost its jobs) and is not the run's. A server that keeps no marks cannot show which
// jobs are the run's: a job whose answer was lost is asked for anew there, and a Cancel withdraws
// nothing.

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <chrono>
#include <cstdint>
#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/printing/print_server.h"
#include "platform/printing/queue_requests.h"

namespace platform::gui {
class Window;
}

class QPrinterInfo;

namespace platform::printing {

struct LateWithdrawal;
class PasswordLook;
class PdfDocument;

// Orientations of ORIENTATION and DEVMODE.
inline constexpr int DMORIENT_PORTRAIT = 1;
inline constexpr int DMORIENT_LANDSCAPE = 2;
// DEVMODE field flags.
inline constexpr std::uint32_t DM_ORIENTATION = 0x00000001;
inline constexpr std::uint32_t DM_PAPERSIZE = 0x00000002;
inline constexpr std::uint32_t DM_PAPERLENGTH = 0x00000004;
inline constexpr std::uint32_t DM_PAPERWIDTH = 0x00000008;
inline constexpr std::uint32_t DM_COPIES = 0x00000100;
// Predefined paper sizes (0: the size given by length and width).
inline constexpr int DMPAPER_USER = 0;
inline constexpr int DMPAPER_LETTER = 1;
inline constexpr int DMPAPER_LEGAL = 5;
inline constexpr int DMPAPER_A4 = 9;
// DEVICECAPABILITIES index: the angle by which the driver turns a landscape page.
inline constexpr int DC_ORIENTATION = 17;

// The driver's settings as a device mode: paper length and width are in tenths of a millimetre,
// portrait (as the paper is fed), whatever the orientation.
struct DEVMODE {
  std::string dmDeviceName;
  std::uint32_t dmFields = 0;
  int dmOrientation = DMORIENT_PORTRAIT;
  int dmPaperSize = DMPAPER_LETTER;
  int dmPaperLength = 2794;
  int dmPaperWidth = 2159;
  int dmCopies = 1;
};

// One job as the device runs it; made by the device for each printer job.
class DeviceJob {
 public:
  virtual ~DeviceJob();
  // The first page's surface, y-up in printer pixels from the bottom-left corner of the
  // printable area; nullptr when the job could not start (error() says why).
  virtual gdi::Surface* begin() = 0;
  // Ends the page and starts the next; FALSE when the device failed.
  virtual bool newPage() = 0;
  // Ends the job: the pages go to the printer or the file. FALSE when they could not. A job for a
  // queue that holds as many of the run's jobs unfinished as the device lets it waits through
  // `wait` until it has room, and through it lets events through while the print server answers
  // (without one, it waits without letting events through). When `wait` ends the waiting (the run
  // was cancelled), the job fails without an error of its own.
  virtual bool end(const QueueWait& wait) = 0;
  // Abandons the job: what was not yet sent is discarded.
  virtual void abort() = 0;
  const std::string& error() const { return error_; }

 protected:
  std::string error_;
};

// What a cancelled run left on its CUPS queue: the jobs it had sent, in order, each withdrawn
// unless the queue had begun it.
struct Withdrawal {
  struct Job {
    int sheets = 0;       // the job's pages, copies included
    bool begun = false;   // the queue had printed it, or was printing it: it may be on paper
    bool finished = false;  // the queue had finished it before the Cancel (it is begun too)
  };
  std::vector<Job> jobs;
  std::string error;  // the queue could not be asked ("" when every job was accounted for)
  // The print server did not answer within a few seconds, or said it was busy (serverBusy): every
  // job not known to be withdrawn is counted as begun, as it may still print once the server is
  // back.
  bool serverAway = false;
  bool serverBusy = false;
  // The print server keeps no marks, so nothing can tell the run's jobs from others': none was
  // withdrawn, and none will be.
  bool marksNotKept = false;
  // New jobs whose answer was lost that the server may have made, and that nothing withdraws: they
  // wait there, empty, until the server drops them.
  std::size_t emptyJobs = 0;
  // The withdrawal left to wait for the server (late_withdrawal.h); 0 for none.
  std::size_t lateWithdrawal = 0;
  int begunSheets() const;
};

// A job the run handed to its CUPS queue.
struct HandedJob {
  int sheets = 0;        // its pages, copies included
  bool stopped = false;  // the queue aborted it, someone else cancelled it, or the server lost it
};

// Why the queue stopped jobs of the run.
struct QueueStop {
  bool aborted = true;  // the queue aborted the first of them (else someone cancelled it)
  std::string reason;   // the job's or the printer's state message ("" when CUPS gave none)
  // The server lost them: it was started again without its jobs and gave their ids to others.
  bool lost = false;
};

// How the PDF file of a run ended.
struct PdfOutcome {
  std::string path;   // the file ("" when the run wrote none)
  int pages = 0;      // pages the file holds; 0 when no file was put in place
  std::string error;  // why the file could not be written ("" when nothing failed)
};

// The CUPS medium of a paper size, as fed (portrait): the standard medium's name where the size
// is one exactly ("na_letter_8.5x11in"), else the size itself in points ("Custom.396x612").
std::string cupsMedia(const QPageSize& paper);

class PRINTINGDEVICE {
 public:
  // The default CUPS printer, looked for only when a job is set up or the setup dialog opens
  // (lookForPrinter), so that making the device waits for no print server; with no printer at all,
  // the device is not valid until the setup dialog chooses a printer or a PDF file.
  PRINTINGDEVICE();
  // A named CUPS queue, looked at through Qt Print Support at once.
  explicit PRINTINGDEVICE(const std::string& printerName);
  virtual ~PRINTINGDEVICE();
  PRINTINGDEVICE(const PRINTINGDEVICE&) = delete;
  PRINTINGDEVICE& operator=(const PRINTINGDEVICE&) = delete;

  // Before a job: looks for the default printer while the device has neither a printer nor a PDF
  // file (again after a look that found none), and asks the printer's queue whether it takes the
  // paper, unless it was asked for this printer and paper already. The print server is asked first,
  // through the exchange of the run's requests: the windows go on meanwhile, and once the server has
  // been silent for a second a box "Printing . . ." says that the look waits for it (look_wait.h). A
  // server that does not answer for as long as a run waits for it, refuses, or asks for a password
  // that is not given leaves the device without a printer, or its printer unreachable, with the
  // reason (refusal()); the box's Cancel leaves it so too, without a word, and nothing more is asked
  // of the server. Only a server that answers is looked at through Qt Print Support. The user is
  // asked for the server's password once from this look to the end of the run, and again only when
  // the server refused it; a Cancel ends the asking (password_question.h).
  void lookForPrinter();
  // The printer's name ("" for none); a PDF file run names its file in OUTPUTFILE.
  std::string PRINTERNAME() const;
  std::string OUTPUTFILE() const { return outputFile_; }
  // Prints to this PDF file instead of a printer ("" goes back to the printer).
  void OUTPUTFILE(const std::string& path);
  // A printer or a PDF file is chosen.
  virtual bool ISVALID() const;

  int ORIENTATION() const;
  void ORIENTATION(int orientation);
  int COPIES() const;
  void COPIES(int copies);
  // The driver's answer to a capability query; DC_ORIENTATION gives 90 (a landscape page is the
  // portrait page turned by 90 degrees). -1 for capabilities the device does not know.
  int DEVICECAPABILITIES(int capability) const;
  DEVMODE GETDEVMODE() const;
  // Applies the fields dmFields names. A paper size the printer cannot take is refused with a
  // message to the user when a job is set up (jobs on the device are then not valid).
  void UPDATEDEVMODE(const DEVMODE& mode);
  // The printer setup dialog: printer, paper, orientation, copies, or printing to a PDF file.
  // TRUE when confirmed; the choices are then the device's. A PDF file that cannot be written
  // (gui::pdfFileRefusal: a folder, a named pipe, a device, a read-only file) is refused with a
  // message, and the device keeps its earlier choices. The dialog lists the server's printers: a
  // print server that does not answer the program's look first (as lookForPrinter asks it, the box
  // titled "Print Setup") keeps the dialog from opening, with a message; the box's Cancel keeps it
  // from opening without one.
  bool SETUP(gui::Window* owner = nullptr);
  // Ends the run: a PDF file being written is completed and put in place of its target. A file
  // that holds no complete page, or that could not be written whole, is removed instead and the
  // target stays as it was. The outcome is empty when no PDF file was being written. A new job the
  // run may have left empty on its CUPS queue is withdrawn off the window's thread, at once or once
  // its server answers.
  PdfOutcome ENDRUN();
  // Withdraws every job of the run that its CUPS queue has not finished (pending, held, or
  // being printed), found by the run's marks, and any new job the run may have left empty, and
  // tells which of the run's jobs the queue had begun. Nothing for a PDF file.
  // It lets events through `wait` and tries for a few seconds at most (a second, when the server
  // had been silent for a while already): a print server that does not answer within them, or
  // says it is busy, is told in the outcome, and is asked again off the window's thread until it
  // answers (late_withdrawal.h), when the jobs it had not finished are withdrawn. On a server that
  // keeps no marks nothing is withdrawn, and nothing waits.
  Withdrawal WITHDRAW(const QueueWait& wait = {});
  // Each job the run has handed to its CUPS queue, in order, and how many they are.
  std::vector<HandedJob> handedOver() const;
  std::size_t handedJobs() const { return sentJobs_.size(); }
  // Why the queue stopped jobs of the run, once the run has learnt that it did.
  std::optional<QueueStop> stopped() const;
  // New jobs whose answer was lost that the server may have made and that the run could not find
  // by their marks (the server keeps none, or is not known to keep them): they may wait there,
  // empty, until the server drops them. Until the run ends.
  std::size_t emptyJobsLeft() const;
  // The print server has shown that it keeps no marks: nothing can find the run's jobs there.
  bool keepsNoMarks() const { return marksKept_ == false; }
  // Looks once more at the run's jobs that the queue had not finished (as the run ends), waiting
  // for a print server that is away as a job does. FALSE when it finds some stopped (stopped()
  // says which), when the queue cannot be asked (`error` says why), or when `wait` ended it.
  bool checkRun(const QueueWait& wait, std::string* error);
  // How long a run waits for a print server that is away before it fails (a minute).
  void setServerPatience(std::chrono::milliseconds patience) { patience_ = patience; }
  // Ends the run as ENDRUN does.
  void DESTROY();
  // Whether the pages of PDF files draw what they repeat of the page before them once, as a form
  // (the default), or every page in full; for comparing the two.
  static void setSharingRepeatedParts(bool on);

  // --- for printer jobs ----------------------------------------------------------------------
  // Makes the device job for a printer job titled `title`.
  virtual std::unique_ptr<DeviceJob> makeJob(const std::string& title);
  // Whether the device prints COPIES itself; when not, each job repeats its pages.
  virtual bool makesCopies() const;
  // Why jobs cannot run ("" when they can): no printer, or a paper size the printer refuses.
  virtual std::string refusal() const;
  // Tells the user once why jobs cannot run (a message box owned by `owner`).
  void reportRefusal(gui::Window* owner);
  // The page as laid out for the next job (paper, orientation, margins of the printable area).
  QPageLayout pageLayout() const;
  // Printer pixels per inch of the next job.
  virtual int resolution() const;

 protected:
  // For devices of tests (recording); no printer is looked up.
  struct NoPrinter {};
  explicit PRINTINGDEVICE(NoPrinter);

 private:
  friend class PdfJob;
  friend class CupsJob;
  // How the print server met the program's own look at its printers.
  enum class ServerLook {
    Answers,
    NotRunning,  // it takes no connection (Qt Print Support's look ends at once too)
    Silent,      // it does not answer, or says it is busy, for as long as a run waits for it
    Refuses,     // a refusal, a password not given, an encryption not had, an answer not read
    Cancelled,   // the user cancelled the look
  };
  // Asks the print server for its printers, the windows going on, the box titled `caption` once it
  // waits a moment for the server; `why` says what kept it from answering, as the user is told it
  // ("its print server 127.0.0.1:8631 does not answer").
  ServerLook lookAtServer(const std::string& caption, std::string* why);
  // The device prints on that printer, with the page it has set up.
  void usePrinter(const QPrinterInfo& printer);
  QPageSize paperSize() const;
  // Hands a job's file to the queue once it has room; FALSE (and `error` says why, "" when `wait`
  // ended the waiting or the queue had stopped jobs of the run) when the queue did not take it.
  bool handOver(const std::string& file, const std::string& title, int copies, const QPageSize& paper, int sheets,
                const QueueWait& wait, std::string* error);
  // Waits until fewer than `most` of the run's jobs are unfinished in the queue; FALSE when the
  // waiting ended, the queue stopped jobs of the run or could not be asked (`error` says why).
  bool waitForRoom(std::size_t most, Pace& pace, std::string* error);
  // Learns which of the run's unfinished jobs the queue has finished, and how; FALSE when it
  // stopped some of them, when it could not be asked (`error` says why) or the run was cancelled.
  bool lookAtQueue(Pace& pace, std::string* error);
  // What a print server's answer of one of these troubles says of the server, after its name:
  // its encryption, or an answer too long or not to be read.
  static std::string troubleWords(const PrintServer::Reply& reply);
  // A refusal to list jobs: the queue's policy keeps its jobs from the user.
  static bool hidesJobs(ipp_status_t status);
  // Whether a request was answered; if not, or if its answer ends the run whatever was asked (a
  // password not given, an encryption not had, an answer too long or unreadable), why, as the
  // user is told it ("" when the run was cancelled).
  bool answered(const PrintServer::Reply& reply, std::string* error) const;
  struct SentJob;
  // Looks among the user's unfinished jobs for the one marked `mark`, still waiting for its
  // document: the job a new job whose answer was lost made (`id`, 0 for none).
  PrintServer::Reply findMarked(const std::string& mark, Pace& pace, int* id);
  // Withdraws a job the run gave up on, when the server shows it with its mark; the job ends
  // Withdrawn when the server shows it withdrawn before the printer began it.
  void withdrawOwn(SentJob& job, Pace& pace);
  // Withdraws a job the server has just shown (`shown`) with its mark, unfinished, and looks again:
  // TRUE when it ended before the printer began it. `last` is the reply that ended the asking.
  bool withdrawShown(const SentJob& job, const queue::Job& shown, Pace& pace, PrintServer::Reply* last);
  // The server shows the job, by its mark, ended (withdrawn, aborted) with nothing printed.
  static bool endedUnbegun(const SentJob& job, const queue::Job& shown);
  // Learns from the jobs a server shows that it keeps the marks the run gave `jobs`: once one of
  // them shows its own mark.
  void learnMarks(const std::map<int, queue::Job>& shown, const std::vector<SentJob>& jobs);
  // Learns whether the server keeps marks, while the run does not know it yet, from a job the run
  // has just made, which still waits for its document: shown under its id without the run's mark,
  // the server keeps none. Any other job shown under one of the run's ids with a mark not its own
  // was given the id anew (the server lost its jobs), and is not the run's. FALSE when the answer
  // ends the run whatever was asked (`error` says why); a server that does not answer, or a Cancel,
  // is left to the document that follows. Once a look was not answered whole (or what came was not
  // its answer), the run looks at no new job again.
  bool learnMarksOfNewJob(const SentJob& job, Pace& pace, std::string* error);
  // Whether the job the server shows under a job's id is that job: shown with its mark; on a
  // server that keeps no marks, by the id alone (only to read its state, never to withdraw it).
  bool isTheJob(const SentJob& sent, const queue::Job& shown) const;
  std::size_t unfinishedJobs() const;
  // The server lost the answers to `lost` requests of one sheet in a row, while it answered the
  // run's looks: taken for one that is away, as the user is told it. FALSE.
  bool answersLost(int lost, std::string* error) const;
  // What is left to withdraw once the server answers, on the run's connection.
  LateWithdrawal lateWithdrawal();
  // Who asks the queue: its name, the user, the server's port.
  queue::Asker asker() const;
  PrintServer& server();
  // Why the queue cannot take that paper ("" when it can).
  std::string queueRefusal(const QPageSize& paper) const;
  // The printer and paper the queue's answer is kept for.
  std::string refusalKey() const;

  // The printer's settings, once a printer is chosen or the setup dialog has been open.
  std::unique_ptr<QPrinter> settings_;
  QPageLayout::Orientation orientation_ = QPageLayout::Portrait;
  QPageSize pageSize_{QPageSize::Letter};
  // The device prints on the default printer, looked for when first needed.
  bool defaultPrinter_ = false;
  // The look at the print server from lookForPrinter to the end of the run, for its password.
  std::unique_ptr<PasswordLook> passwords_;
  std::string printerName_;
  std::string outputFile_;
  int copies_ = 1;
  std::optional<QPageSize> customPaper_;
  bool refusalReported_ = false;
  // The queue's answer for a printer and paper (their key, then why it refuses, "" for none).
  mutable std::optional<std::pair<std::string, std::string>> refusalAsked_;
  std::unique_ptr<PdfDocument> pdf_;
  // The CUPS jobs the run sent, and what the queue last told of them.
  struct SentJob {
    // Withdrawn: by the run, before the printer began it; it did not print.
    enum class End { Unfinished, Completed, Stopped, Withdrawn };
    int id = 0;
    std::string mark;
    int sheets = 0;
    End end = End::Unfinished;
  };
  std::vector<SentJob> sentJobs_;
  std::optional<QueueStop> stop_;
  bool jobsHidden_ = false;  // the queue does not let the user list the run's jobs
  // The marks of new jobs whose answer was lost and that the run does not use: the server may have
  // made them, and they wait there empty until withdrawn.
  std::vector<std::string> strays_;
  // Whether the server keeps the marks the run gives its jobs (none until a job showed it).
  std::optional<bool> marksKept_;
  // A look at a new job of the run was not answered whole: the run looks at its new jobs no more.
  bool newJobsUnlooked_ = false;
  // Why the printer list could not be read, when no printer was found ("" when it was read).
  std::string listError_;
  // What the program's own look at the print server last showed of its printers.
  PrinterLook listed_;
  // Why the printer chosen before could not be asked about the paper at the last look ("" when it
  // was).
  std::string unreachable_;
  // The user cancelled the last look: jobs cannot run, and nobody is told.
  bool lookCancelled_ = false;
  std::chrono::milliseconds patience_{60000};
  std::unique_ptr<PrintServer> server_;  // the run's connection, from its first request
};

}  // namespace platform::printing
