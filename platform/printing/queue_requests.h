#pragma once
// The IPP requests a run makes of its CUPS queue, and what their answers tell of its jobs. Each
// request names the queue's user explicitly, so that it reads the same whatever thread sends it.
//
// Every job a run makes carries a mark of the run's own, a job-uuid made afresh for it, which the
// server keeps with the job: a job is the run's only when the server shows it with one of the
// run's marks. Titles are shared by every run of the program, and ids are given anew by a server
// that restarted without its history.

#include <cups/cups.h>

#include <map>
#include <string>
#include <vector>

namespace platform::printing::queue {

// Who asks, of which queue.
struct Asker {
  std::string queue;
  std::string user;  // requesting-user-name
  int port = 631;    // the server's IPP port, for the queue's URI
};

// A mark for a new job: "urn:uuid:" and a random (version 4) UUID.
std::string newMark();
// A new job titled `title` and marked `mark`, asking for that many copies on that medium; its
// document follows.
ipp_t* createJob(const Asker& asker, const std::string& title, int copies, const std::string& media,
                 const std::string& mark);
// The one document of a job, of a type the server works out.
ipp_t* sendDocument(const Asker& asker, int id);
// What the queue tells of these jobs: Get-Jobs naming them, or for one, Get-Job-Attributes.
ipp_t* jobsRequest(const Asker& asker, const std::vector<int>& ids);
// The user's jobs the queue has not finished, with their marks, states and documents.
ipp_t* unfinishedJobsRequest(const Asker& asker);
// Withdraws these jobs in one request, which the server carries out whole before it starts
// another job: the jobs it had begun are all that may reach paper.
ipp_t* cancelJobs(const Asker& asker, const std::vector<int>& ids);
ipp_t* cancelJob(const Asker& asker, int id);

// A job as the queue tells of it.
struct Job {
  ipp_jstate_t state = IPP_JSTATE_PENDING;
  bool processed = false;  // the printer began it
  int documents = 0;
  std::string name;
  std::string mark;     // its job-uuid ("" when the server shows none)
  std::string message;  // the printer's state message when the job last changed
  // Made, but its document never came: it waits for it, and prints nothing.
  bool waitsForDocument() const { return documents == 0 && state <= IPP_JSTATE_HELD; }
};

// The jobs an answer tells of, by id.
std::map<int, Job> jobsIn(ipp_t* response);
// The job id a Create-Job answer gives (0 for none).
int jobIdIn(ipp_t* response);
// The jobs among these that carry one of the marks, by id.
std::map<int, Job> jobsMarked(std::map<int, Job> jobs, const std::vector<std::string>& marks);

}  // namespace platform::printing::queue
