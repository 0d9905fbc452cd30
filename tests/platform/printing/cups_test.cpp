// Printing on a real CUPS queue: the test starts a private cupsd of its own (private_cups.h),
// adds a queue whose backend keeps each job's file and title, prints through PRINTINGDEVICE and
// PRINTER, checks what the queue received and stops the daemon.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <regex>

#include "platform/gdi/surface.h"
#include "platform/gui/message_box.h"
#include "platform/gui/test_seam.h"
#include "platform/gui/drawing.h"
#include "platform/printing/printer.h"
#include "tests/platform/printing/command_output.h"
#include "tests/platform/printing/pdf_reading.h"
#include "tests/platform/printing/private_cups.h"
#include "tests/platform/gui/gui_fixture.h"

using namespace platform;
using namespace platform::printing;

namespace {

using printingtest::commandOutput;

// Gives each test its own cupsd with the queue Admitron_Test. If start() reports a reason, the
// test is skipped instead of failing. socket_ lets command-line tools reach this daemon with -h.
class PrivateCups : public guitest::GuiTest {
 protected:
  void SetUp() override {
    guitest::GuiTest::SetUp();
    const std::string why = cups_.start();
    // start() returns an empty string once the daemon is running.
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(cups_.addQueue("Admitron_Test")) << cups_.log();
    socket_ = cups_.socket();
  }
  void TearDown() override {
    // Stops the daemon before the GUI teardown, the reverse of SetUp.
    cups_.stop();
    guitest::GuiTest::TearDown();
  }
  std::string log() const { return cups_.log(); }
  // Returns the names of job files in outFolder(); the tests join them to that folder.
  QStringList waitForJobs(int count) { return cups_.waitForJobs(count); }

  printingtest::PrivateCupsd cups_;
  std::string socket_;
};

// Draws one line of text per page and returns PAGENUMBER() < 2, from which the tests expect
// exactly two pages. It keeps the surface's caps so the test can compute where the text should
// land.
class TwoSheets : public PRINTER {
 public:
  using PRINTER::PRINTER;
  bool PRINTEREXPOSE(PrinterExposeEvent& event) override {
    gdi::Surface* dc = HANDLE();
    caps = dc->caps();
    // The y resolution serves both the one-inch x offset and the two-inch y offset.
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
  const std::string pdf = (cups_.outFolder() + "/" + jobs[0]).toStdString();
  const std::string title = cups_.titleOf(jobs[0]);
  // The title file holds the job name followed by a newline.
  EXPECT_EQ(title, "Print Tickets\n");  // the CUPS job's name
  // pdfinfo pads its "Pages:" line with spaces before the count.
  EXPECT_NE(commandOutput("pdfinfo '" + pdf + "'").find("Pages:           2"), std::string::npos);

  // Each sheet's text one inch from the printable area's left edge, its lower edge two inches
  // above the printable area's bottom edge.
  const gdi::DeviceCaps& c = job.caps;
  ASSERT_GT(c.dpiY, 0);
  // Converts device units to PDF points at 72 per inch; at 300 dpi the factor is 0.24.
  const double toPoints = 72.0 / c.dpiY;
  // Physical height, minus the offset of the printable area's top, minus its height.
  const double bottomMargin = (c.physicalHeight - c.offsetY - c.height) * toPoints;
  const std::string boxes = commandOutput("pdftotext -bbox '" + pdf + "' -");
  // Captures xMin, yMax and the word. pdftotext measures y from the page top, so pageHeight − yMax
  // is the lower edge's distance from the bottom, checked against the margin plus 144 points (two
  // inches).
  const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="[0-9.]+" yMax="([0-9.]+)">(Sheet[12])</word>)re");
  std::vector<std::string> seen;
  const double pageHeight = c.physicalHeight * toPoints;
  for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it) {
    seen.push_back((*it)[3]);
    // One inch (72 points) right of the printable area's left offset, within one point.
    EXPECT_NEAR(std::stod((*it)[1]), c.offsetX * toPoints + 72, 1.0);
    EXPECT_NEAR(pageHeight - std::stod((*it)[2]), bottomMargin + 144, 1.5);
  }
  // Each sheet's word appears once, in page order.
  EXPECT_EQ(seen, (std::vector<std::string>{"Sheet1", "Sheet2"}));
}

TEST_F(PrivateCups, AQueueThatRefusesJobsMakesTheJobFail) {
  // Makes the queue refuse new jobs, so START must fail with the refusal in its error.
  ASSERT_EQ(std::system(("cupsreject -h '" + socket_ + "' Admitron_Test").c_str()), 0);
  PRINTINGDEVICE device("Admitron_Test");
  TwoSheets job("Print Tickets", &device);
  ASSERT_TRUE(job.ISVALID());
  EXPECT_FALSE(job.START());
  EXPECT_NE(job.error().find("refused the print job"), std::string::npos) << job.error();
}

// A queue whose driver knows A4 alone: a run on letter paper (the device's default) is refused with
// a message before anything is drawn, rather than printed cut; on A4 it prints on A4.
TEST_F(PrivateCups, PaperTheQueueCannotTakeIsRefusedWithAMessage) {
  // pdfPrinterDriver() returns an empty string when no PDF driver is installed.
  if (printingtest::PrivateCupsd::pdfPrinterDriver().empty()) GTEST_SKIP() << "no print filters (scripts/setup installs them)";
  QTemporaryDir dir;
  const std::string ppd = dir.filePath("a4only.ppd").toStdString();
  // Writes a minimal PPD whose page size, region, imageable area and paper dimension all name A4
  // only (595 x 842 points).
  std::ofstream(ppd) << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                        "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"A4ONLY.PPD\"\n"
                        "*Manufacturer: \"Test\"\n*Product: \"(A4 only)\"\n*ModelName: \"A4 only\"\n"
                        "*ShortNickName: \"A4 only\"\n*NickName: \"A4 only\"\n*PSVersion: \"(3010.000) 0\"\n"
                        "*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n*FileSystem: False\n"
                        "*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
                        "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n"
                        "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
                        "*OpenUI *PageRegion: PickOne\n*DefaultPageRegion: A4\n"
                        "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
                        "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"0 0 595 842\"\n"
                        "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n";
  ASSERT_TRUE(cups_.addQueue("A4_Only", ppd)) << cups_.log();

  PRINTINGDEVICE device("A4_Only");
  ASSERT_EQ(device.PRINTERNAME(), "A4_Only");
  // Queues an OK answer for the next message box. boxes() records each box shown, with its title
  // and text.
  gui::test::answerBox(gui::BOXREPLYOK);
  TwoSheets refused("Print Tickets", &device);
  // The device's default paper is letter, so building the job shows the box and leaves the job
  // invalid.
  EXPECT_FALSE(refused.ISVALID());
  ASSERT_EQ(gui::test::boxes().size(), 1u);
  EXPECT_EQ(gui::test::boxes()[0].title, "Printer");
  EXPECT_EQ(gui::test::boxes()[0].text, "The printer A4_Only cannot take paper of 8.50 x 11.00 inches. Choose another "
                                        "printer or paper in the printer setup.");

  DEVMODE mode = device.GETDEVMODE();
  // Marks only the paper size as set in this update.
  mode.dmFields = DM_PAPERSIZE;
  mode.dmPaperSize = DMPAPER_A4;
  device.UPDATEDEVMODE(mode);
  TwoSheets job("Print Tickets", &device);
  ASSERT_TRUE(job.ISVALID());
  ASSERT_TRUE(job.START()) << job.error();
  const QStringList jobs = waitForJobs(1);
  ASSERT_EQ(jobs.size(), 1) << log();
  // Only the first 13 characters are compared, so the paper name pdfinfo may add after the size is
  // ignored.
  EXPECT_EQ(printingtest::pdfInfo((cups_.outFolder() + "/" + jobs[0]).toStdString(), "Page size").substr(0, 13), "595 x 842 pts");
}
