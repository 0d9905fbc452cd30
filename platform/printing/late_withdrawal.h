#pragma once
// What a run leaves to withdraw from its print server after it has ended: the jobs of a run
// cancelled while the server did not answer, and the empty jobs a run may have left (new jobs
// whose answer was lost). Off the window's thread, the server is asked again and again, at growing
// intervals, until it answers or the program ends, holding no window meanwhile. Once it answers,
// the jobs it shows with one of the run's marks (job-uuid) that it has not finished are withdrawn;
// nothing more of the run prints. A job is never withdrawn by its id alone: a server that restarted
// may have given that id to another job.
//
// Its requests go through the exchange of the run's own requests (print_server.h), with the same
// bounds: an answer that does not come whole within the patience (it trickles, never ends, or the
// connection stalls) is given up, as is one longer than any the program takes, with the memory it
// took, or one that is not the answer to its request, and the server is asked again over a new
// connection. A server that says it is busy is waited for as one that does not answer. Only an
// answer of the server's own ends the withdrawal: the jobs it shows withdrawn, or its refusal.

#include <cups/cups.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/printing/queue_requests.h"

namespace platform::printing {

struct LateWithdrawal {
  std::string server;  // as libcups names it: a host, or the path of a local socket
  int port = 631;
  http_encryption_t encryption = HTTP_ENCRYPTION_IF_REQUESTED;
  queue::Asker asker;
  // The marks of the jobs to withdraw, and the ids the run knew them by (an id with "" for a job
  // the run only knows may exist): a queue that does not list the user's jobs is asked about each
  // known id, and the job withdrawn only when it shows the mark.
  std::vector<std::string> marks;
  std::vector<std::pair<int, std::string>> known;
  // The run's own connection, with the credentials its server took (taken over; may be nullptr).
  http_t* connection = nullptr;
  // How long a request waits for a whole answer before it is given up and the server asked again.
  std::chrono::milliseconds patience{60000};
};

// A withdrawal that waits, of sheets that may still print until it is carried out.
struct PromisedWithdrawal {
  std::string printer;  // the printer's name
  std::string sheets;   // the sheets, as the user was told of them ("10 sheets of the run's 100, numbers ...")
  bool busy = false;    // the server said it was busy at the Cancel (else it did not answer)
};

// Starts withdrawing, off the window's thread; the withdrawal's number.
std::size_t withdrawLater(LateWithdrawal withdrawal);
// Says which sheets the withdrawal keeps from printing (none are named for empty jobs), and whether
// the server was busy at the Cancel: the program asks before it exits while it waits.
void describeLateWithdrawal(std::size_t withdrawal, std::string printer, std::string sheets, bool busy = false);
// How many withdrawals still wait for their server.
std::size_t lateWithdrawalsPending();
// The withdrawals still waiting that keep sheets from printing, oldest first.
std::vector<PromisedWithdrawal> promisedWithdrawals();
// Gives up every withdrawal still waiting and waits for their threads, whatever their servers do:
// a request under way is given up at its next look (a tenth of a second), a connection being made
// within a second. The program's end does this too.
void endLateWithdrawals();

}  // namespace platform::printing
