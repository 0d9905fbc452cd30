#pragma once
// A printing device for tests: no printer, every job recorded. Its page has the resolution and
// printable size it is given; each job keeps its title, the copies the device was asked for,
// its pages and everything drawn on them (a gdi::RecordingSurface log, y-up printer pixels).

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/recording_surface.h"
#include "platform/printing/printing_device.h"

namespace platform::printing {

class RecordingPrintingDevice : public PRINTINGDEVICE {
 public:
  struct Job {
    std::string title;
    int copies = 1;
    int pages = 0;        // pages drawn, copies repeated by the job included
    bool ended = false;   // reached the device (not aborted)
    bool aborted = false;
    std::vector<gdi::Recorded> records;
    gdi::DeviceCaps caps;
  };

  // A page of `caps` (resolution, printable size, offsets); `makesCopies` TRUE plays a printer
  // that makes the copies itself, FALSE a file that cannot (the job then repeats its pages).
  explicit RecordingPrintingDevice(const gdi::DeviceCaps& caps = {600, 600, 4800, 6300, 150, 150, 5100, 6600},
                                   bool makesCopies = true);

  const std::vector<Job>& jobs() const { return jobs_; }
  // Refuses to start jobs (a queue that takes none), with this reason; "" to take them again.
  void refuseJobs(const std::string& why) { refuseJobs_ = why; }

  bool ISVALID() const override { return true; }
  std::unique_ptr<DeviceJob> makeJob(const std::string& title) override;
  bool makesCopies() const override { return makesCopies_; }
  std::string refusal() const override { return {}; }
  int resolution() const override { return caps_.dpiY; }

 private:
  friend class RecordingJob;
  gdi::DeviceCaps caps_;
  bool makesCopies_;
  std::string refuseJobs_;
  std::vector<Job> jobs_;
};

}  // namespace platform::printing
