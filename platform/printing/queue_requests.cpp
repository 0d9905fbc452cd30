/*
 * Builds the IPP requests a run sends to its CUPS queue on localhost and reads the jobs out of the
 * answers. Every builder starts from queueRequest, which fixes the printer URI from the asker's
 * queue and port and the requesting user, then adds its own operation attributes and returns the
 * new request. createJob stores a mark from newMark as the job's job-uuid. When jobs are queried,
 * the answer is read by jobsIn, and jobsMarked keeps only the jobs whose job-uuid is one of the
 * run's marks. jobsIn and jobIdIn only read an answer and return an empty result for null.
 */
#include "platform/printing/queue_requests.h"

#include <QUuid>

#include <algorithm>
#include <string_view>

namespace platform::printing::queue {
namespace {

ipp_t* queueRequest(ipp_op_t operation, const Asker& asker) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", asker.port, "/printers/%s",
                   asker.queue.c_str());
  ipp_t* request = ippNewRequest(operation);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, asker.user.c_str());
  return request;
}

// Asked for in every job query; jobsIn reads exactly these names, so a name added here is ignored
// until jobsIn handles it.
const char* const kJobAttributes[] = {"job-id", "job-state", "time-at-processing", "number-of-documents",
                                      "job-printer-state-message", "job-name", "job-uuid"};

}  // namespace

// A new random UUID on each call, so each job gets a mark of its own; the urn:uuid: form is the
// URI syntax job-uuid takes.
std::string newMark() { return "urn:uuid:" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

ipp_t* createJob(const Asker& asker, const std::string& title, int copies, const std::string& media,
                 const std::string& mark) {
  ipp_t* request = queueRequest(IPP_OP_CREATE_JOB, asker);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
  cups_option_t* options = nullptr;
  int count = 0;
  // Copies are sent only above 1, so the queue's default applies otherwise.
  if (copies > 1) count = cupsAddOption("copies", std::to_string(copies).c_str(), count, &options);
  count = cupsAddOption("media", media.c_str(), count, &options);
  // The same option list is encoded for both groups; cupsEncodeOptions2 adds only the options that
  // belong to the group it is given, so each one lands in its proper group.
  cupsEncodeOptions2(request, count, options, IPP_TAG_OPERATION);
  cupsEncodeOptions2(request, count, options, IPP_TAG_JOB);
  cupsFreeOptions(count, options);
  // The mark goes in the job group so the server keeps it as the job's job-uuid, which jobsMarked
  // later matches.
  ippAddString(request, IPP_TAG_JOB, IPP_TAG_URI, "job-uuid", nullptr, mark.c_str());
  return request;
}

// Follows createJob, naming the job by the id jobIdIn took from its answer; CUPS_FORMAT_AUTO lets
// the server detect the type, and last-document closes the job so it can print.
ipp_t* sendDocument(const Asker& asker, int id) {
  ipp_t* request = queueRequest(IPP_OP_SEND_DOCUMENT, asker);
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, CUPS_FORMAT_AUTO);
  ippAddBoolean(request, IPP_TAG_OPERATION, "last-document", 1);
  return request;
}

// Exactly one id uses Get-Job-Attributes with job-id; for example, {7, 9} instead sends Get-Jobs
// with job-ids 7 and 9.
ipp_t* jobsRequest(const Asker& asker, const std::vector<int>& ids) {
  ipp_t* request = queueRequest(ids.size() == 1 ? IPP_OP_GET_JOB_ATTRIBUTES : IPP_OP_GET_JOBS, asker);
  if (ids.size() == 1)
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", ids.front());
  else
    ippAddIntegers(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-ids", static_cast<int>(ids.size()), ids.data());
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kJobAttributes)), nullptr, kJobAttributes);
  return request;
}

ipp_t* unfinishedJobsRequest(const Asker& asker) {
  ipp_t* request = queueRequest(IPP_OP_GET_JOBS, asker);
  // not-completed together with my-jobs limits the answer to this user's unfinished jobs, job-uuid
  // included, so jobsMarked can pick out the run's own.
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
  ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 1);
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kJobAttributes)), nullptr, kJobAttributes);
  return request;
}

ipp_t* cancelJobs(const Asker& asker, const std::vector<int>& ids) {
  // One Cancel-My-Jobs carries every id; cancelJob below is the single-job form using Cancel-Job.
  ipp_t* request = queueRequest(IPP_OP_CANCEL_MY_JOBS, asker);
  ippAddIntegers(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-ids", static_cast<int>(ids.size()), ids.data());
  return request;
}

ipp_t* cancelJob(const Asker& asker, int id) {
  ipp_t* request = queueRequest(IPP_OP_CANCEL_JOB, asker);
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
  return request;
}

// An answer lists each job as a run of job-group attributes, and any other group or separator ends
// the run. job collects the run and keep stores it. A run without a positive job-id is dropped,
// and a later run with the same id replaces an earlier one.
std::map<int, Job> jobsIn(ipp_t* response) {
  std::map<int, Job> jobs;
  if (response == nullptr) return jobs;
  int id = 0;
  Job job;
  const auto keep = [&] {
    if (id > 0) jobs[id] = job;
    id = 0;
    job = {};
  };
  for (ipp_attribute_t* a = ippFirstAttribute(response); a != nullptr; a = ippNextAttribute(response)) {
    if (ippGetGroupTag(a) != IPP_TAG_JOB) {
      keep();
      continue;
    }
    // A nameless attribute matches none of the names below.
    const std::string_view name = ippGetName(a) != nullptr ? ippGetName(a) : "";
    const char* text = ippGetString(a, 0, nullptr);
    if (name == "job-id") id = ippGetInteger(a, 0);
    else if (name == "job-state") job.state = static_cast<ipp_jstate_t>(ippGetInteger(a, 0));
    else if (name == "time-at-processing") job.processed = ippGetValueTag(a) == IPP_TAG_INTEGER && ippGetInteger(a, 0) > 0;
    else if (name == "number-of-documents") job.documents = ippGetInteger(a, 0);
    else if (name == "job-printer-state-message" && text != nullptr) job.message = text;
    else if (name == "job-name" && text != nullptr) job.name = text;
    else if (name == "job-uuid" && text != nullptr) job.mark = text;
  }
  // The last job has no group after it to trigger keep, so it is stored here.
  keep();
  return jobs;
}

int jobIdIn(ipp_t* response) {
  ipp_attribute_t* id = response != nullptr ? ippFindAttribute(response, "job-id", IPP_TAG_INTEGER) : nullptr;
  // Negative ids fold to 0 as well, so callers need only test for a positive id.
  return id != nullptr ? std::max(0, ippGetInteger(id, 0)) : 0;
}

// Filters a copy taken by value. A job the server shows without a job-uuid is never kept. For
// example, jobs {3: A, 4: B, 5: none} with marks {A} give {3}.
std::map<int, Job> jobsMarked(std::map<int, Job> jobs, const std::vector<std::string>& marks) {
  std::erase_if(jobs, [&marks](const auto& shown) {
    return shown.second.mark.empty() || std::find(marks.begin(), marks.end(), shown.second.mark) == marks.end();
  });
  return jobs;
}

}  // namespace platform::printing::queue
