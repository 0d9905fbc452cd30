// Ticket runs on a desktop's PDF printer as a user has it: a CUPS queue of a private daemon,
// made the default printer and left at its default medium, A4. What comes out of the queue is
// read back as the PDF files the printer writes: the paper each sheet came out on, where its
// words stand, and how many sheets of a cancelled run reached paper.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <QTransform>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "tests/printing/cancel_soon.h"
#include "tests/printing/cups_fixture.h"

using namespace cupstest;

// One sheet of the sample raffle comes out on the paper it was laid out on, whatever the queue's
// default: letter, and with the format's own paper size sent to the printer, a 5.5 x 8.5 inch
// sheet in portrait and in landscape. The sheet looks as the same run printed to a PDF file.
TEST_F(TicketsOnAPdfPrinter, ASheetComesOutOnThePaperItWasLaidOutOn) {
  struct Case {
    const char* name;
    const char* orientation;  // the format's, slot 21
    double height, width;     // the format's paper, inches (slots 22, 23)
    bool setSize;             // LPSETSIZ
    ShownPage expected;       // points
  } cases[] = {
      {"letter", "P", 11, 8.5, false, {612, 792}},
      {"letter, its size sent", "P", 11, 8.5, true, {612, 792}},
      {"5.5 x 8.5, portrait", "P", 8.5, 5.5, true, {396, 612}},
      {"5.5 x 8.5, landscape", "L", 5.5, 8.5, true, {612, 396}},
  };
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  int jobs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t->APRINTS[21] = std::string(c.orientation);
    t->APRINTS[22] = c.height;
    t->APRINTS[23] = c.width;
    LPSETSIZ = c.setSize;
    const std::string reference = path(std::string("reference-") + std::to_string(jobs) + ".pdf").string();
    print(t, 3, reference);
    print(t, 3);
    ++jobs;
    ASSERT_TRUE(cups_.waitUntilIdle()) << cups_.log();
    const std::vector<std::string> printed = printedFiles();
    ASSERT_EQ(printed.size(), static_cast<std::size_t>(jobs)) << cups_.log();
    const std::string& sheet = printed.back();
    ASSERT_EQ(pages(sheet), 1);

    const ShownPage shown = shownPage(sheet), wanted = shownPage(reference);
    EXPECT_NEAR(wanted.width, c.expected.width, 0.5);
    EXPECT_NEAR(wanted.height, c.expected.height, 0.5);
    // The paper as fed: a landscape page comes out turned on it.
    const bool turned = c.expected.width > c.expected.height;
    EXPECT_NEAR(shown.width, turned ? c.expected.height : c.expected.width, 0.5);
    EXPECT_NEAR(shown.height, turned ? c.expected.width : c.expected.height, 0.5);

    // The sheet looks as the reference does: nothing cut, moved or scaled. A landscape page
    // comes out on the paper as fed, turned by 90 degrees counterclockwise (as the printing
    // device tells the run): turned back clockwise, it is the reference.
    QImage seen = rendered(sheet), expected = rendered(reference);
    if (turned) seen = seen.transformed(QTransform().rotate(90));
    ASSERT_EQ(seen.size(), expected.size());
    EXPECT_LT(differingShare(seen, expected), 0.03);
  }
}

// Cancel in the abort box of a run of one job a sheet, once the first sheet has come out: the
// jobs the printer has not finished are withdrawn, and the message names every sheet and number
// that may be on paper, no fewer.
TEST_F(TicketsOnAPdfPrinter, CancelWithdrawsTheSheetsThePrinterHasNotPrinted) {
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  printingtest::CancelLater cancel([this] { return !printedFiles().empty(); });
  print(t, 2000, {}, true);
  ASSERT_TRUE(cancel.done());
  EXPECT_TRUE(cups_.unfinishedJobs().empty()) << "jobs of the run are still queued";
  ASSERT_TRUE(cups_.waitUntilIdle());

  ASSERT_FALSE(seam::boxes().empty());
  const std::string message = seam::boxes().back().text;
  EXPECT_EQ(seam::boxes().back().title, "Print Tickets");
  const long named = namedSheets(message);
  const std::set<long> numbers = namedNumbers(message);
  int printedSheets = 0;
  std::set<long> printedNumbers;
  for (const std::string& file : printedFiles()) {
    printedSheets += pages(file);
    for (const PdfWord& w : printingtest::pdfWords(file))
      if (std::regex_match(w.text, std::regex("[0-9]{4}"))) printedNumbers.insert(std::stol(w.text));
  }
  EXPECT_GE(printedSheets, 1);
  EXPECT_LE(printedSheets, named) << message;
  EXPECT_LT(named, 667) << message;
  EXPECT_EQ(static_cast<long>(numbers.size()), 3 * named) << message;
  for (long n : printedNumbers) EXPECT_EQ(numbers.count(n), 1u) << n << " printed but not named: " << message;
}

// A spooled run is one job: Cancel (here Escape) while its box still stands, the job already with
// the printer, withdraws it, and nothing is printed.
TEST_F(TicketsOnAPdfPrinter, CancelAsTheSpooledJobReachesThePrinterPrintsNothing) {
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  LPJSPOOL = true;
  printingtest::CancelLater cancel([this] { return !cups_.unfinishedJobs().empty(); },
                                   printingtest::CancelLater::How::Escape);
  print(t, 2000, {}, true);
  ASSERT_TRUE(cancel.done());
  EXPECT_TRUE(cups_.unfinishedJobs().empty()) << "the run's job is still queued";
  ASSERT_TRUE(cups_.waitUntilIdle());
  EXPECT_TRUE(printedFiles().empty());
  ASSERT_FALSE(seam::boxes().empty());
  EXPECT_EQ(seam::boxes().back().title, "Print Tickets");
  EXPECT_NE(seam::boxes().back().text.find("Printing was cancelled"), std::string::npos) << seam::boxes().back().text;
}

// A run of four times as many sheets as the server takes active jobs, one job a sheet, on a
// printer paused for the run's first seconds: the run waits for room, and every sheet comes out
// once, every number on one sheet, with no message.
TEST_F(TicketsOnAServerOfFewJobs, ARunOfMoreSheetsThanTheServerTakesComesOutWhole) {
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(cups_.pause("Slow"));
  QTimer resume;
  resume.setSingleShot(true);
  QObject::connect(&resume, &QTimer::timeout, [this] { cups_.resume("Slow"); });
  resume.start(3000);
  print(t, 48);
  EXPECT_FALSE(resume.isActive()) << "the run ended before the printer was resumed";
  EXPECT_TRUE(seam::boxes().empty()) << seam::boxes().front().text;
  ASSERT_TRUE(cups_.waitUntilIdle()) << cups_.log();

  const std::vector<std::string> printed = printedFiles();
  EXPECT_EQ(printed.size(), 16u);
  std::multiset<long> numbers;
  for (const std::string& file : printed) {
    EXPECT_EQ(pages(file), 1) << file;
    for (long n : numbersOn(file)) numbers.insert(n);
  }
  for (long n = 1; n <= 48; ++n) EXPECT_EQ(numbers.count(n), 1u) << n;
  EXPECT_EQ(numbers.size(), 48u);
}

// The server's four active jobs are another program's, on a paused printer: the run's first sheet
// is refused with the server's reason, and nothing of the run is sent.
TEST_F(TicketsOnAServerOfFewJobs, AServerFullOfOtherJobsRefusesTheFirstSheet) {
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(cups_.pause("Slow"));
  const std::string other = path("other.txt").string();
  std::ofstream(other) << "another program's page\n";
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(std::system(("lp -h '" + cups_.socket() + "' -d Slow '" + other + "' >/dev/null").c_str()), 0);
  print(t, 30, {}, true);
  ASSERT_FALSE(seam::boxes().empty());
  EXPECT_EQ(seam::boxes().back().text,
            "The tickets could not be printed.\nThe printer Slow refused the print job: Too many active jobs.");
  EXPECT_EQ(cups_.allJobs().size(), 4u);
}

// A run on a paused printer hands over a few sheets and waits, the box saying so; Cancel then
// withdraws every sheet of the run, and none prints once the printer goes on.
TEST_F(TicketsOnASlowPrinter, ARunWaitsForAPausedPrinterAndCancelWithdrawsIt) {
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(cups_.pause("Slow"));
  std::size_t queued = 0;
  printingtest::CancelLater cancel([&] {
    if (!printingtest::abortBoxSaysWaiting()) return false;
    queued = cups_.unfinishedJobs().size();
    return true;
  });
  print(t, 300, {}, true);
  ASSERT_TRUE(cancel.done()) << "the run never waited for the printer";
  EXPECT_EQ(cancel.boxesSeen(), 1);
  EXPECT_GE(queued, 1u);
  EXPECT_LT(queued, 25u) << "the run handed over more than a few of its 100 sheets";
  EXPECT_TRUE(cups_.unfinishedJobs().empty()) << "jobs of the run are still queued";
  ASSERT_FALSE(seam::boxes().empty());
  EXPECT_EQ(seam::boxes().back().text,
            "Printing was cancelled before the printer Slow began the first sheet. Nothing was printed.");
  ASSERT_TRUE(cups_.resume("Slow"));
  ASSERT_TRUE(cups_.waitUntilIdle());
  EXPECT_TRUE(printedFiles().empty());
}

// The print server stops while the run waits for the printer: the run waits for it, the box saying
// so, and once it has been away for as long as the run waits for a server (here three seconds),
// the run ends with a message that says the server cannot be reached and names the sheets and
// numbers it had taken.
TEST_F(TicketsOnASlowPrinter, AServerThatStopsEndsTheRunNamingTheSheetsItTook) {
  patience_ = std::chrono::seconds(3);
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(cups_.pause("Slow"));
  std::size_t taken = 0;
  QElapsedTimer stopped;
  bool toldWaiting = false;
  QTimer stopper;
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    if (stopped.isValid()) {
      toldWaiting = toldWaiting || printingtest::abortBoxSaysWaiting("Waiting for the server . .");
      return;
    }
    if (!printingtest::abortBoxSaysWaiting()) return;
    taken = cups_.unfinishedJobs().size();
    cups_.stop();
    stopped.start();
  });
  stopper.start(20);
  print(t, 300, {}, true);
  ASSERT_GE(taken, 1u) << "the run never waited for the printer";
  EXPECT_GE(stopped.elapsed(), 3000) << "the run did not wait for the server";
  EXPECT_TRUE(toldWaiting) << "the box never said that the run waits for the print server";
  ASSERT_FALSE(seam::boxes().empty());
  const std::string message = seam::boxes().back().text;
  EXPECT_EQ(seam::boxes().back().title, "Print Tickets");
  EXPECT_EQ(message.rfind("The tickets could not be printed.\nThe printer Slow cannot be reached", 0), 0u) << message;
  EXPECT_EQ(message.find("No such file"), std::string::npos) << message;
  EXPECT_EQ(handedSheets(message), static_cast<long>(taken)) << message;
  // In booklets of 100 sheets: sheet s carries s, 100 + s and 200 + s.
  std::set<long> expected;
  for (long s = 1; s <= static_cast<long>(taken); ++s) expected.insert({s, 100 + s, 200 + s});
  EXPECT_EQ(namedNumbers(message), expected) << message;
}

// Cancel pressed as the run's only sheet reaches the printer and released after the run has
// handed it over: the run is cancelled all the same, and the sheet withdrawn.
TEST_F(TicketsOnASlowPrinter, CancelPressedAsTheLastSheetGoesCounts) {
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(cups_.pause("Slow"));
  printingtest::CancelLater cancel([this] { return !cups_.unfinishedJobs().empty(); });
  print(t, 3, {}, true);
  ASSERT_TRUE(cancel.done());
  EXPECT_TRUE(cups_.unfinishedJobs().empty()) << "the sheet is still queued";
  ASSERT_FALSE(seam::boxes().empty());
  EXPECT_EQ(seam::boxes().back().text,
            "Printing was cancelled before the printer Slow began the first sheet. Nothing was printed.");
}

// The print server is reloaded twice while a run of 30 sheets goes on, as a change of its
// settings or an upgrade reloads it: it closes its connections and takes none for a moment. The
// run waits for it each time and goes on, and every number comes out once, with no message.
TEST_F(TicketsOnAPrinterThatTakesItsTime, ARunRidesOutTwoReloadsOfItsServer) {
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  int reloads = 0;
  QTimer reloader;
  QObject::connect(&reloader, &QTimer::timeout, [&] {
    const std::size_t out = printedFiles().size();
    if ((reloads == 0 && out >= 3) || (reloads == 1 && out >= 12)) {
      cups_.reload();
      ++reloads;
    }
  });
  reloader.start(20);
  print(t, 90);
  reloader.stop();
  EXPECT_EQ(reloads, 2) << "the run ended before the server was reloaded twice";
  EXPECT_TRUE(seam::boxes().empty()) << seam::boxes().front().text;
  ASSERT_TRUE(cups_.waitUntilIdle()) << cups_.log();
  expectEveryNumberOnce(30, 90);
}

// The print server stalls (it takes connections and answers nothing) while a run waits for its
// paused printer: the window goes on handling events, the box says that the run waits for the
// print server, and Escape ends the run within seconds with a message that says the server does
// not answer and names the sheets it had been handed. Once the server is back and the printer
// goes on, no sheet but those prints.
TEST_F(TicketsOnASlowPrinter, EscapeEndsARunWhoseServerStalls) {
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(cups_.pause("Slow"));
  std::size_t taken = 0;
  QElapsedTimer stalled, clock;
  clock.start();
  qint64 lastTick = -1, longestGap = 0;
  bool toldWaiting = false;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    if (lastTick >= 0 && stalled.isValid()) longestGap = std::max(longestGap, now - lastTick);
    lastTick = now;
    if (stalled.isValid()) {
      toldWaiting = toldWaiting || printingtest::abortBoxSaysWaiting("Waiting for the server . .");
    } else if (printingtest::abortBoxSaysWaiting()) {
      taken = cups_.unfinishedJobs().size();
      cups_.stall();
      stalled.start();
    }
  });
  ticker.start(50);
  qint64 escapeAt = -1;
  printingtest::CancelLater cancel(
      [&] {
        if (!stalled.isValid() || stalled.elapsed() < 2500) return false;
        escapeAt = stalled.elapsed();
        return true;
      },
      printingtest::CancelLater::How::Escape);
  print(t, 300, {}, true);
  const qint64 endedAt = stalled.elapsed();
  ticker.stop();
  cups_.wake();
  ASSERT_TRUE(cancel.done());
  ASSERT_GE(taken, 1u);
  EXPECT_TRUE(toldWaiting) << "the box never said that the run waits for the print server";
  EXPECT_LT(longestGap, 2000) << "the window handled no events for " << longestGap << " ms";
  EXPECT_LT(endedAt - escapeAt, 10000) << "the run ended " << endedAt - escapeAt << " ms after Escape";

  ASSERT_FALSE(seam::boxes().empty());
  const std::string message = seam::boxes().back().text;
  EXPECT_EQ(message.rfind("Printing was cancelled, but the print server of the printer Slow does not answer.", 0), 0u)
      << message;
  std::set<long> named;
  for (long s = 1; s <= static_cast<long>(taken); ++s) named.insert({s, 100 + s, 200 + s});
  EXPECT_EQ(namedNumbers(message), named) << message;

  ASSERT_TRUE(cups_.resume("Slow"));
  ASSERT_TRUE(cups_.waitUntilIdle()) << cups_.log();
  for (const std::string& file : printedFiles())
    for (long n : numbersOn(file)) EXPECT_EQ(named.count(n), 1u) << n << " printed but not named: " << message;
}

// A run of 100 sheets on a server that does not let the user list jobs: the run cannot tell what
// the printer has finished, and hands its sheets over as they come. Every number comes out once,
// with no message.
TEST_F(TicketsOnAServerThatHidesItsJobs, ARunOfAHundredSheetsComesOutWhole) {
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  print(t, 300);
  EXPECT_TRUE(seam::boxes().empty()) << seam::boxes().front().text;
  EXPECT_EQ(cups_.waitForJobs(100).size(), 100) << cups_.log();
  expectEveryNumberOnce(100, 300);
}

// A run of 20 sheets on a printer that fails every sheet: once the run learns that the queue
// aborted its sheets, it hands over no more, and its message names the sheets and numbers that
// did not print with the printer's reason, and those handed over after them.
TEST_F(TicketsOnAFailingPrinter, TheSheetsTheQueueAbortedAreNamed) {
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  print(t, 60, {}, true);
  ASSERT_TRUE(cups_.waitUntilIdle()) << cups_.log();
  ASSERT_FALSE(seam::boxes().empty());
  EXPECT_EQ(seam::boxes().back().title, "Print Tickets");
  const std::string message = seam::boxes().back().text;
  EXPECT_EQ(message.rfind("The tickets could not be printed.\nThe printer Broken did not print ", 0), 0u) << message;
  EXPECT_NE(message.find("its print server aborted"), std::string::npos) << message;
  EXPECT_NE(message.find("(The printer is out of paper)"), std::string::npos) << message;

  // The jobs the server got, in the order the run sent them: sheet s carries s, 20 + s and 40 + s.
  const std::map<int, ipp_jstate_t> jobs = cups_.allJobs();
  EXPECT_LT(jobs.size(), 20u) << "the run went on handing over sheets";
  std::set<long> sent, aborted;
  long sheet = 0;
  for (const auto& [id, state] : jobs) {
    ++sheet;
    sent.insert({sheet, 20 + sheet, 40 + sheet});
    if (state == IPP_JSTATE_ABORTED) aborted.insert({sheet, 20 + sheet, 40 + sheet});
  }
  const std::size_t after = message.find("\nAfter ");
  const std::set<long> missed = namedNumbers(message.substr(0, after));
  std::set<long> named = missed;
  if (after != std::string::npos) named.merge(namedNumbers(message.substr(after)));
  EXPECT_FALSE(missed.empty()) << message;
  for (long n : missed) EXPECT_EQ(aborted.count(n), 1u) << n << " named as not printed: " << message;
  EXPECT_EQ(named, sent) << message;
}
