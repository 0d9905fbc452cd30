// Ticket runs on a desktop's PDF printer as a user has it: a CUPS queue of a private daemon,
// made the default printer and left at its default medium, A4, and printers of the tests' own on
// the same daemon. What comes out of the queue is read back as the PDF files the printer writes.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "designer/window/tickets.h"
#include "platform/gui/dialog_window.h"
#include "platform/gui/message_box.h"
#include "platform/gui/test_seam.h"
#include "platform/printing/late_withdrawal.h"
#include "platform/printing/printing_device.h"
#include "printing/printing_device_factory.h"
#include "printing/registration.h"
#include "shell/settings.h"
#include "tests/designer/designer_fixture.h"
#include "tests/platform/printing/pdf_reading.h"
#include "tests/platform/printing/private_cups.h"
#include "tests/platform/printing/stand_in_server.h"

namespace cupstest {

using namespace platform::gui;
namespace seam = platform::gui::test;
using printingtest::PdfWord;

// A page as a reader shows it: its size in points, turned by its rotation.
struct ShownPage {
  double width = 0, height = 0;
};

inline ShownPage shownPage(const std::string& pdf) {
  const std::string size = printingtest::pdfInfo(pdf, "Page size");
  const int rotation = std::atoi(printingtest::pdfInfo(pdf, "Page rot").c_str());
  ShownPage page;
  std::sscanf(size.c_str(), "%lf x %lf", &page.width, &page.height);
  if (rotation % 180 != 0) std::swap(page.width, page.height);
  return page;
}

// The numbers a cancelled run's message names: "numbers 0001 to 0003, 0668".
inline std::set<long> namedNumbers(const std::string& message) {
  std::set<long> numbers;
  const std::size_t at = message.find("numbers ");
  if (at == std::string::npos) return numbers;
  const std::string list = message.substr(at + 8);
  const std::regex range(R"((\d+)(?: to (\d+))?)");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), range); it != std::sregex_iterator(); ++it) {
    const long first = std::stol((*it)[1]);
    const long last = (*it)[2].matched ? std::stol((*it)[2]) : first;
    for (long n = first; n <= last; ++n) numbers.insert(n);
  }
  return numbers;
}

// A PDF file's first page as a reader shows it, in grey at 36 dpi.
inline QImage rendered(const std::string& pdf) {
  const std::string png = pdf + ".png";
  printingtest::commandOutput("pdftoppm -r 36 -gray -singlefile -png '" + pdf + "' '" + pdf + "' 2>/dev/null");
  return QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_Grayscale8);
}

// The share of pixels of two pictures of one size whose greys lie more than 30 % apart.
inline double differingShare(const QImage& a, const QImage& b) {
  long differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    const uchar* p = a.constScanLine(y);
    const uchar* q = b.constScanLine(y);
    for (int x = 0; x < a.width(); ++x) differing += std::abs(int(p[x]) - int(q[x])) > 77;
  }
  return double(differing) / (double(a.width()) * a.height());
}

inline long namedSheets(const std::string& message) {
  std::smatch m;
  return std::regex_search(message, m, std::regex(R"(was printing (\d+) sheets?)")) ? std::stol(m[1]) : -1;
}

class TicketsOnAPdfPrinter : public designertest::DesignerTest {
 protected:
  void SetUp() override {
    DesignerTest::SetUp();
    REGISTERTICKETPRINTING();
    options_ = {LPMFEDGE, LRITEDGE, LPJSPOOL, LPFROT, LPSETSIZ};
    LPMFEDGE = true, LPFROT = false, LPSETSIZ = false, LPJSPOOL = false;
    if (printingtest::PrivateCupsd::pdfPrinterDriver().empty())
      GTEST_SKIP() << "the PDF printer's driver is not installed (scripts/setup installs it)";
    const std::string why = cups_.start(serverSettings(), serverPolicy());
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(cups_.addPdfPrinter("PDF")) << cups_.log();
    // The program's own device: the default printer, or a PDF file when one is named.
    previous_ = setPrintingDeviceFactory([this] {
      device_ = std::make_shared<platform::printing::PRINTINGDEVICE>();
      if (!file_.empty()) device_->OUTPUTFILE(file_);
      if (patience_) device_->setServerPatience(*patience_);
      return device_;
    });
  }
  void TearDown() override {
    setPrintingDeviceFactory(previous_);
    LPMFEDGE = options_[0], LRITEDGE = options_[1], LPJSPOOL = options_[2], LPFROT = options_[3], LPSETSIZ = options_[4];
    // A withdrawal still waiting for this server gives up with it.
    platform::printing::endLateWithdrawals();
    cups_.stop();
    DesignerTest::TearDown();
  }

  // Further lines of the print server's configuration, and of its default policy.
  virtual std::string serverSettings() const { return {}; }
  virtual std::string serverPolicy() const { return {}; }

  TICKETS* openSpringRaffle() {
    TICKETLAYOUTNAME() = "Spring Raffle";
    return open("T3012", clickOpen);
  }
  // Prints `count` tickets numbered in booklets from "0001", to the default printer, or to the
  // PDF file when one is given; with `toldAfter`, a message ends the run.
  void print(TICKETS* t, int count, const std::string& file = {}, bool toldAfter = false) {
    file_ = file;
    seam::driveDialog(
        [count](DIALOGWINDOW& d) {
          d.clickButton(110);
          d.setText(104, std::to_string(count));
          d.setText(107, "0001");
          d.clickButton(100);
        },
        "TKStdPrintDlg");
    if (toldAfter) seam::answerBox(BOXREPLYOK);
    t->PRINTIT();
    file_.clear();
  }
  // The PDF files of the sheets that came out of the printer so far, in the order of their jobs.
  std::vector<std::string> printedFiles() const {
    std::vector<std::string> files;
    for (const QString& name : QDir(cups_.outFolder()).entryList({"job-*.pdf"}, QDir::Files))
      files.push_back((cups_.outFolder() + "/" + name).toStdString());
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
      return std::atoi(a.substr(a.rfind("job-") + 4).c_str()) < std::atoi(b.substr(b.rfind("job-") + 4).c_str());
    });
    return files;
  }
  static int pages(const std::string& pdf) { return std::atoi(printingtest::pdfInfo(pdf, "Pages").c_str()); }
  // The sheets that came out are `sheets`, one page each, and carry every number from 1 to
  // `tickets` once.
  void expectEveryNumberOnce(std::size_t sheets, long tickets) const {
    const std::vector<std::string> printed = printedFiles();
    EXPECT_EQ(printed.size(), sheets);
    std::multiset<long> numbers;
    for (const std::string& file : printed) {
      EXPECT_EQ(pages(file), 1) << file;
      for (long n : numbersOn(file)) numbers.insert(n);
    }
    for (long n = 1; n <= tickets; ++n) EXPECT_EQ(numbers.count(n), 1u) << n;
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(tickets));
  }
  // The ticket numbers on a sheet the printer printed.
  static std::set<long> numbersOn(const std::string& pdf) {
    std::set<long> numbers;
    for (const PdfWord& w : printingtest::pdfWords(pdf))
      if (std::regex_match(w.text, std::regex("[0-9]{4}"))) numbers.insert(std::stol(w.text));
    return numbers;
  }

  printingtest::PrivateCupsd cups_;
  std::shared_ptr<platform::printing::PRINTINGDEVICE> device_;
  // How long the runs wait for a print server that is away, when not the program's own minute.
  std::optional<std::chrono::milliseconds> patience_;

 private:
  std::string file_;
  PrintingDeviceFactory previous_;
  std::array<bool, 5> options_{};
};

// Runs on a printer of the fixture's own, made the default printer (`addPrinter`).
class TicketsOnAPrinterOfTheirOwn : public TicketsOnAPdfPrinter {
 protected:
  void SetUp() override {
    TicketsOnAPdfPrinter::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(addPrinter()) << cups_.log();
  }
  virtual bool addPrinter() = 0;
};

// A printer slower than the program: the default printer is a queue that keeps every sheet as it
// was sent, paused and resumed by the tests.
class TicketsOnASlowPrinter : public TicketsOnAPrinterOfTheirOwn {
 protected:
  bool addPrinter() override { return cups_.addQueue("Slow") && cups_.makeDefault("Slow"); }
};

// The same, on a print server that takes no more than four active jobs.
class TicketsOnAServerOfFewJobs : public TicketsOnASlowPrinter {
 protected:
  std::string serverSettings() const override { return "MaxJobs 4"; }
};

// The same, on a print server whose policy keeps the list of jobs from its users: they may print,
// and cancel their jobs, but not see them.
class TicketsOnAServerThatHidesItsJobs : public TicketsOnASlowPrinter {
 protected:
  std::string serverPolicy() const override {
    return "  <Limit Get-Jobs>\n    AuthType Default\n    Require user nobody-at-all\n  </Limit>";
  }
};

// A printer that takes a fifth of a second a sheet.
class TicketsOnAPrinterThatTakesItsTime : public TicketsOnAPrinterOfTheirOwn {
 protected:
  bool addPrinter() override { return cups_.addQueue("Slow", {}, 0.2) && cups_.makeDefault("Slow"); }
};

// A printer that fails every sheet it is sent, saying that it is out of paper; its server aborts
// each such job.
class TicketsOnAFailingPrinter : public TicketsOnAPrinterOfTheirOwn {
 protected:
  bool addPrinter() override { return cups_.addFailingQueue("Broken") && cups_.makeDefault("Broken"); }
};

inline long handedSheets(const std::string& message) {
  std::smatch m;
  return std::regex_search(message, m, std::regex(R"(was handed (\d+) sheets?)")) ? std::stol(m[1]) : -1;
}

// Runs whose print server is reached over TCP through a stand-in in front of the private daemon,
// which passes every request on except where the test's script has it answer otherwise.
class TicketsBehindAStandIn : public TicketsOnASlowPrinter {
 protected:
  void SetUp() override {
    TicketsOnASlowPrinter::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    standIn_ = std::make_unique<printingtest::StandInServer>(cups_.socket());
    ASSERT_TRUE(standIn_->ready());
    cupsSetServer(standIn_->address().c_str());
  }
  void TearDown() override {
    if (standIn_) cupsSetServer(cups_.socket().c_str());
    TicketsOnASlowPrinter::TearDown();
    standIn_.reset();
  }
  std::unique_ptr<printingtest::StandInServer> standIn_;
};

}  // namespace cupstest
