/*
 * A test device whose jobs draw on a RecordingSurface and keep the result in the device's job
 * list. makeJob hands out a RecordingJob bound to the device. begin appends the job's entry,
 * newPage counts pages, and end or abort copy the surface's records into that entry.
 */
#include "platform/printing/recording_device.h"

namespace platform::printing {

class RecordingJob : public DeviceJob {
 public:
  // Holds the device by reference, so the device must outlive every job it makes.
  RecordingJob(RecordingPrintingDevice& device, std::string title) : device_(device), title_(std::move(title)) {}
  gdi::Surface* begin() override {
    if (!device_.refuseJobs_.empty()) {
      error_ = device_.refuseJobs_;
      return nullptr;
    }
    // The entry is added at begin, so a refused job leaves none; pages starts at 1 because begin
    // opens the first page.
    device_.jobs_.push_back(RecordingPrintingDevice::Job{title_, device_.COPIES(), 1, false, false, {}, device_.caps_});
    // Later jobs may grow jobs_, so this job finds its entry by index rather than keeping a
    // reference into the vector.
    index_ = device_.jobs_.size() - 1;
    surface_.setCaps(device_.caps_);
    // Records in y-up printer pixels, flipped about the page height.
    surface_.setYAxisUp(device_.caps_.height);
    return &surface_;
  }
  bool newPage() override {
    ++job().pages;
    return true;
  }
  bool end(const QueueWait&) override {
    job().ended = true;
    job().records = surface_.records();
    return true;
  }
  void abort() override {
    job().aborted = true;
    job().records = surface_.records();
  }

 private:
  RecordingPrintingDevice::Job& job() { return device_.jobs_[index_]; }
  RecordingPrintingDevice& device_;
  std::string title_;
  std::size_t index_ = 0;
  gdi::RecordingSurface surface_;
};

RecordingPrintingDevice::RecordingPrintingDevice(const gdi::DeviceCaps& caps, bool makesCopies)
    : PRINTINGDEVICE(NoPrinter{}), caps_(caps), makesCopies_(makesCopies) {}

std::unique_ptr<DeviceJob> RecordingPrintingDevice::makeJob(const std::string& title) {
  return std::make_unique<RecordingJob>(*this, title);
}

}  // namespace platform::printing
