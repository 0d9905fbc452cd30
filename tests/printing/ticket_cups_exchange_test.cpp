// Ticket runs whose print server says it is busy, for good, on one kind of the run's requests: the
// run does not wait for it past its patience, and ends with the server's words.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cups/cups.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "tests/platform/printing/stand_in_server.h"
#include "tests/printing/cups_fixture.h"

using namespace cupstest;

namespace {

// The run's print server is reached through a stand-in in front of the private daemon.
using TicketsOnABusyServer = TicketsBehindAStandIn;

}  // namespace

// A server busy for good on the run's new jobs, on its documents, or on its looks at the queue
// (answering the rest): the run ends once the server has been busy for the run's patience, the
// message giving the server's words.
TEST_F(TicketsOnABusyServer, ARunEndsAtItsPatienceWithTheServersWords) {
  patience_ = std::chrono::seconds(3);
  using Action = printingtest::StandInAction;
  struct Case {
    const char* what;
    std::vector<ipp_op_t> busy;
  } cases[] = {
      {"new jobs", {IPP_OP_CREATE_JOB}},
      {"documents", {IPP_OP_SEND_DOCUMENT}},
      {"looks at the queue", {IPP_OP_GET_JOBS, IPP_OP_GET_JOB_ATTRIBUTES}},
  };
  TICKETS* t = openSpringRaffle();
  ASSERT_NE(t, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<ipp_op_t> busy = c.busy;
    standIn_->script([busy](const printingtest::StandInRequest& r) {
      return std::find(busy.begin(), busy.end(), r.operation) != busy.end() ? Action::answer(503) : Action{};
    });
    const std::size_t shown = seam::boxes().size();
    QElapsedTimer ran;
    ran.start();
    print(t, 15, {}, true);
    EXPECT_GE(ran.elapsed(), 3000);
    ASSERT_EQ(seam::boxes().size(), shown + 1);
    const std::string message = seam::boxes().back().text;
    EXPECT_NE(message.find("Service Unavailable"), std::string::npos) << message;
    standIn_->script({});
    ASSERT_TRUE(cups_.waitUntilIdle()) << cups_.log();
  }
}
