// The mail dialog and the small rules of the shell.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <fstream>

#include "platform/gui/message_box.h"
#include "platform/gui/test_seam.h"
#include "shell/maildlg.h"
#include "shell/shell_rules.h"
#include "shell_test_support.h"

using namespace platform::gui;
namespace seam = platform::gui::test;

namespace {

class MailTest : public shelltest::TempFolderTest {
 protected:
  void SetUp() override {
    shelltest::TempFolderTest::SetUp();
    oldPath_ = qgetenv("PATH");
    oldTmp_ = qgetenv("TMPDIR");
    std::filesystem::create_directory(path("bin"));
    std::filesystem::create_directory(path("TMPfolder"));
    qputenv("PATH", QByteArray::fromStdString(path("bin").string()));
    qputenv("TMPDIR", QByteArray::fromStdString(path("TMPfolder").string()));
  }
  void TearDown() override {
    qputenv("PATH", oldPath_);
    qputenv("TMPDIR", oldTmp_);
    shelltest::TempFolderTest::TearDown();
  }
  // A mail client that writes its arguments, one a line, beside itself.
  void installClient() {
    const auto script = path("bin") / kMailClient;
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << path("bin/args").string() << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  std::vector<std::string> files(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path(folder))) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Runs the dialog: types the text and presses Send; then the box, when a reply is given.
  std::string send(const std::string& text, int boxReply = 0) {
    std::string mailFile;
    seam::driveDialog(
        [&](DIALOGWINDOW& d) {
          d.setText(100, text);
          d.clickButton(102);
          mailFile = static_cast<MAILDLG&>(d).mailFile();
        },
        "MailDlg");
    if (boxReply) seam::answerBox(boxReply);
    MAILDLG dialog(nullptr);
    EXPECT_EQ(dialog.CAPTION(), "Mail");
    dialog.SHOW();
    return mailFile;
  }

 private:
  QByteArray oldPath_, oldTmp_;
};

}  // namespace

TEST_F(MailTest, SendHandsTheMailFileToTheClientWithoutAShell) {
  installClient();
  const std::string text = "Tickets for \"$(rm -rf ~)\"; `date` & friends";
  const std::string mailFile = send(text);
  // "TMP" is replaced in the file's name, not in the folder it lies in.
  EXPECT_EQ(std::filesystem::path(mailFile).parent_path(), path("TMPfolder"));
  const std::string name = std::filesystem::path(mailFile).filename();
  EXPECT_EQ(name.substr(0, 3), "msg");
  EXPECT_EQ(name.substr(name.size() - 4), ".RTF");
  EXPECT_EQ(shelltest::fileBytes(mailFile), text);
  // The client runs on its own; wait until it has written its arguments.
  const std::string expected = "--attach\n" + mailFile + "\n";
  for (int i = 0; i < 250 && shelltest::fileBytes(path("bin/args")) != expected; ++i) QThread::msleep(20);
  EXPECT_EQ(shelltest::fileBytes(path("bin/args")), expected);
}

TEST_F(MailTest, WithoutAMailClientTheUserMaySaveTheMail) {
  const std::string kept = send("Keep me", BOXREPLYYES);
  ASSERT_EQ(seam::boxes().size(), 1u);
  EXPECT_EQ(seam::boxes()[0].title, "Error");
  EXPECT_EQ(seam::boxes()[0].text, "MS Exchange not installed ! \nDo you want to save the mail to " + kept + " ?");
  EXPECT_EQ(shelltest::fileBytes(kept), "Keep me");

  const std::string dropped = send("Forget me", BOXREPLYNO);
  EXPECT_FALSE(std::filesystem::exists(dropped));
  // Only the first send's files remain: its empty temporary file and the kept mail.
  EXPECT_EQ(files("TMPfolder").size(), 2u);
}

TEST_F(MailTest, ResizingBelowTheMinimumSpringsBack) {
  Dimension size;
  seam::driveDialog([&](DIALOGWINDOW& d) {
    d.SIZE(Dimension{150, 120});
    static_cast<MAILDLG&>(d).RESIZE(ResizeEvent{});
    size = d.SIZE();
    const int w = d.CANVASAREA().size.width, h = d.CANVASAREA().size.height;
    // Measured from the top left: the edit at (30, 30), Send and Cancel 40 pixels above the bottom.
    EXPECT_EQ(d.CONTROL(100)->BOUNDINGBOX(), (BoundingBox{{30, 50}, {w - 60, h - 80}}));
    EXPECT_EQ(d.CONTROL(102)->BOUNDINGBOX(), (BoundingBox{{30, 15}, {70, 25}}));
    EXPECT_EQ(d.CONTROL(101)->BOUNDINGBOX(), (BoundingBox{{w - 100, 15}, {70, 25}}));
    d.clickButton(101);
  });
  MAILDLG dialog(nullptr);
  EXPECT_EQ(dialog.SHOW(), 0);
  EXPECT_EQ(size, (Dimension{400, 250}));
}

TEST(ShellRules, ClosedDesignersReopenTheirFamily) {
  const std::pair<const char*, const char*> cases[] = {
      {"T101", "OPENTICKETS10"}, {"T302", "OPENTICKETS3"}, {"T502", "OPENTICKETS5"}, {"T604", "OPENTICKETS6"},
      {"T662", "OPENTICKETS6D"}, {"T801", "OPENTICKETS8"}, {"C901", "OPENCUSTOM"},   {"C", "OPENCUSTOM"},
      {"T001", ""},              {"AU01", ""},             {"", ""},                 {"t301", ""},
  };
  for (const auto& [id, command] : cases) EXPECT_EQ(REOPENCOMMAND(id), command) << id;
}

TEST(ShellRules, OnlyTableNamesOpenForBrowsing) {
  for (const char* ok : {"a.dbf", "TABLE.DBF", "x.Dbf", ".dbf"}) EXPECT_TRUE(ISDBFNAME(ok)) << ok;
  for (const char* bad : {"", "dbf", "a.db", "a.dbt", "a.dbf ", "dbf.txt"}) EXPECT_FALSE(ISDBFNAME(bad)) << bad;
}
