// Space held down on a busy machine, where Qt reports the window system's repeats as unmarked
// releases and presses of one time: the control that has the focus is pressed or toggled once,
// or takes a space a repeat where Space types, and a window its press opens (the raffle run's
// abort box, the message of a cancelled run, the next question) takes nothing of the hold.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "designer/window/tickets.h"
#include "platform/gui/control.h"
#include "platform/gui/dialog_window.h"
#include "platform/gui/message_box.h"
#include "platform/gui/test_seam.h"
#include "platform/printing/printing_device.h"
#include "printing/printing_device_factory.h"
#include "printing/registration.h"
#include "shell/settings.h"
#include "tests/designer/designer_fixture.h"
#include "tests/printing/cancel_soon.h"
#include "tests/printing/recording_runs.h"
#include "tests/support/held_key.h"

using namespace platform::gui;
namespace seam = platform::gui::test;

namespace {

constexpr int kRepeats = 5;

// A form with a control of each kind that Space presses, toggles or types in.
using K = ControlKind;
constexpr std::array kControls{
    ControlTemplate{101, K::PushButton, "PUSHBUTTON1", "&Go", 10, 10, 50, 14},
    ControlTemplate{102, K::CheckBox, "CHECKBOX1", "Numbered", 10, 30, 80, 11},
    ControlTemplate{103, K::RadioButton, "RADIOBUTTON1", "Sheets", 10, 45, 80, 11},
    ControlTemplate{104, K::RadioButton, "RADIOBUTTON2", "Tickets", 10, 58, 80, 11},
    ControlTemplate{105, K::UpDown, "VERTICALSPINNER1", "", 100, 10, 14, 19},
    ControlTemplate{106, K::SingleLineEdit, "EDIT1", "", 100, 40, 80, 12},
    ControlTemplate{107, K::MultiLineEdit, "EDIT2", "", 100, 60, 80, 30},
};
constexpr DialogTemplate kForm{"HeldSpaceDlg", "Held Space", 0, 0, 200, 100, "MS Shell Dlg", 8,
                               DialogFrame::Modal, true, kControls};

class Form : public DIALOGWINDOW {
 public:
  Form() : DIALOGWINDOW(nullptr, kForm) { control<UPDOWN>(105)->RANGE(0, 100); }
  void BUTTONCLICK(const ControlEvent& e) override { clicks.push_back(e.NAME()); }
  // What the user did to the form: its buttons' clicks, then what its controls hold that they did
  // not hold at first.
  std::string changes() {
    std::vector<std::string> seen;
    for (const std::string& name : clicks) seen.push_back("click " + name);
    if (control<CHECKBOX>(102)->CHECKED()) seen.push_back("checked");
    if (control<RADIOBUTTON>(104)->PRESSED()) seen.push_back("chosen");
    if (const int value = control<UPDOWN>(105)->VALUE()) seen.push_back("value " + std::to_string(value));
    for (int id : {106, 107})
      if (const std::string text = CONTROL(id)->CAPTION(); !text.empty())
        seen.push_back((text.find_first_not_of(' ') == std::string::npos ? std::to_string(text.size()) + " spaces"
                                                                          : "'" + text + "'") +
                       " in " + CONTROL(id)->NAME());
    std::string out;
    for (const std::string& s : seen) out += (out.empty() ? "" : ", ") + s;
    return out;
  }
  std::vector<std::string> clicks;
};

// The message box standing now, if any.
QMessageBox* standingMessage() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  return box != nullptr && box->isVisible() ? box : nullptr;
}

class HeldSpace : public designertest::DesignerTest {
 protected:
  void SetUp() override {
    DesignerTest::SetUp();
    REGISTERTICKETPRINTING();
    runs = std::make_unique<printingtest::RecordingRuns>();
    LPJSPOOL = false;  // one job a sheet: the run lets events through after each
  }
  void TearDown() override {
    runs.reset();
    DesignerTest::TearDown();
  }

  // Space held on a control of the form (the up arrow of its up-down control for 105).
  std::string holdOnForm(int id) {
    Form form;
    form.widget()->show();
    QWidget* target = form.CONTROL(id)->widget();
    if (id == 105)
      for (auto* arrow : target->findChildren<QToolButton*>())
        if (arrow->arrowType() == Qt::UpArrow) target = arrow;
    keytest::BusyHold hold(target, Qt::Key_Space, kRepeats);
    while (!hold.done()) QCoreApplication::processEvents();
    form.widget()->hide();
    return form.changes();
  }

  // 60 tickets of the sample raffle (20 sheets), Print pressed by `press` in the raffle dialog.
  void printRaffle(const std::function<void(DIALOGWINDOW&)>& press) {
    seam::driveDialog(
        [&press](DIALOGWINDOW& d) {
          d.setText(104, "60");
          press(d);
        },
        "TKStdPrintDlg");
    raffle_->PRINTIT();
  }
  // The sample raffle's designer, opened once; FALSE when it cannot be.
  bool openRaffle() {
    if (raffle_ == nullptr) {
      TICKETLAYOUTNAME() = "Spring Raffle";
      raffle_ = open("T3012", clickOpen);
    }
    return raffle_ != nullptr;
  }

  // Space held on Print: the run starts during the hold, and its abort box stands while the
  // repeats come.
  std::string holdOnPrint() {
    if (!openRaffle()) return "no designer";
    runs->device = std::make_shared<platform::printing::RecordingPrintingDevice>();
    std::optional<keytest::BusyHold> hold;
    printRaffle([&hold](DIALOGWINDOW& d) {
      hold.emplace(d.CONTROL(100)->widget(), Qt::Key_Space, kRepeats, [] { return printingtest::abortBox(); });
      for (int turn = 0; turn < 100 && !d.isEnded(); ++turn) QCoreApplication::processEvents();
      if (!d.isEnded()) d.ENDDIALOG(0);  // Print was not pressed
    });
    if (hold) hold->finish();
    int sheets = 0;
    bool whole = true;
    for (const auto& job : runs->device->jobs()) {
      sheets += job.pages;
      whole = whole && job.ended;
    }
    return std::to_string(sheets) + " sheets printed" + (whole ? "" : ", the run cancelled");
  }

  // Space held on the abort box's Cancel in a run to a PDF file: the run ends and its message
  // comes up during the hold.
  std::string holdOnCancel() {
    if (!openRaffle()) return "no designer";
    const std::string pdf = path("run.pdf").string();
    const PrintingDeviceFactory previous = setPrintingDeviceFactory([pdf] {
      auto device = std::make_shared<platform::printing::PRINTINGDEVICE>();
      device->OUTPUTFILE(pdf);
      return device;
    });
    std::optional<keytest::BusyHold> hold;
    std::string seen = "no message after the hold";
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QAbstractButton* cancel = printingtest::cancelButton(printingtest::abortBox());
      if (cancel == nullptr) return;
      watch.stop();
      hold.emplace(cancel, Qt::Key_Space, kRepeats, standingMessage, [&seen] {
        if (QMessageBox* message = standingMessage()) {
          seen = "'" + message->text().section('.', 0, 0).toStdString() + "' standing after the hold";
          message->defaultButton()->click();
        }
      });
    });
    watch.start(0);
    seam::setTestMode(false);  // the message is shown for real
    printRaffle([](DIALOGWINDOW& d) { d.clickButton(100); });
    seam::setTestMode(true);
    if (hold) hold->finish();
    setPrintingDeviceFactory(previous);
    return seen;
  }

  // Space held on a question's default button; the next question comes up during the hold, and
  // the user answers it No after the hold.
  static std::string holdOnMessage() {
    std::optional<keytest::BusyHold> hold;
    QTimer::singleShot(0, [&hold] {
      QMessageBox* first = standingMessage();
      if (first == nullptr) return;
      const auto next = [first]() -> QWidget* {
        QMessageBox* box = standingMessage();
        return box != first ? box : nullptr;
      };
      hold.emplace(first->defaultButton(), Qt::Key_Space, kRepeats, next, [] {
        if (QMessageBox* box = standingMessage())
          for (QAbstractButton* button : box->buttons())
            if (button->text() == "&No") button->click();
      });
    });
    seam::setTestMode(false);
    const int first = messageBox(nullptr, "Print Tickets", "Print the run?", BOXYESNO + BOXICONQUESTION);
    const int second = messageBox(nullptr, "Print Tickets", "Is the paper loaded?", BOXYESNO + BOXICONQUESTION);
    seam::setTestMode(true);
    if (hold) hold->finish();
    const auto said = [](int reply) { return reply == BOXREPLYYES ? "Yes" : reply == BOXREPLYNO ? "No" : "?"; };
    return std::string(said(first)) + ", then " + said(second);
  }

  std::unique_ptr<printingtest::RecordingRuns> runs;
  TICKETS* raffle_ = nullptr;
};

TEST_F(HeldSpace, PressesOnceAndLeavesTheWindowsItOpensToTheUser) {
  struct Case {
    const char* what;
    std::function<std::string()> hold;
    std::string seen;
  };
  const Case cases[] = {
      {"a push button", [this] { return holdOnForm(101); }, "click PUSHBUTTON1"},
      {"a check box", [this] { return holdOnForm(102); }, "click CHECKBOX1, checked"},
      {"a radio button", [this] { return holdOnForm(104); }, "click RADIOBUTTON2, chosen"},
      {"an up-down control's arrow", [this] { return holdOnForm(105); }, "value 1"},
      {"a one-line edit", [this] { return holdOnForm(106); }, "6 spaces in EDIT1"},
      {"an edit of lines", [this] { return holdOnForm(107); }, "6 spaces in EDIT2"},
      {"the raffle dialog's Print", [this] { return holdOnPrint(); }, "20 sheets printed"},
      {"the abort box's Cancel", [this] { return holdOnCancel(); }, "'Printing was cancelled' standing after the hold"},
      {"a question's default button", [] { return holdOnMessage(); }, "Yes, then No"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.hold(), c.seen);
  }
}

}  // namespace
