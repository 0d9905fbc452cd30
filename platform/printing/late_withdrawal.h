#pragma once
// A run cancelled while its print server did not answer leaves the withdrawal of its jobs to this:
// off the window's thread, the server is asked again and again, at growing intervals, until it
// answers or the program ends, holding no window meanwhile. Once it answers, the run's jobs it has
// not finished are withdrawn, and an empty job the run may have left (a new job whose answer was
// lost) with them; nothing more of the run prints.

#include <cups/cups.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/printing/queue_requests.h"

namespace platform::printing {

struct LateWithdrawal {
  std::string server;  // as libcups names it: a host, or the path of a local socket
  int port = 631;
  http_encryption_t encryption = HTTP_ENCRYPTION_IF_REQUESTED;
  queue::Asker asker;
  std::vector<int> jobs;      // the run's jobs not known to be finished or withdrawn
  std::string emptyJobTitle;  // the title of a job the run may have left empty ("" for none)
  // The run's own connection, with the credentials its server took (taken over; may be nullptr).
  http_t* connection = nullptr;
};

// Starts withdrawing, off the window's thread.
void withdrawLater(LateWithdrawal withdrawal);
// How many withdrawals still wait for their server.
std::size_t lateWithdrawalsPending();
// Gives up every withdrawal still waiting and waits for their threads, a second or so; the
// program's end does this too.
void endLateWithdrawals();

}  // namespace platform::printing
