// Print runs of the designers' print commands on the recording printing device: for the length
// of a test the commands print on a fresh RecordingPrintingDevice, with the printer options set
// as tests expect them (edge-justified feed, spooling, no reversed rotation, no paper size) and
// given back afterwards.
#pragma once

#include <array>
#include <memory>

#include "platform/printing/recording_device.h"
#include "printing/printing_device_factory.h"
#include "shell/settings.h"

namespace printingtest {

class RecordingRuns {
 public:
  RecordingRuns() : device(std::make_shared<platform::printing::RecordingPrintingDevice>()) {
    previous_ = setPrintingDeviceFactory([this] { return device; });
    options_ = {LPMFEDGE, LRITEDGE, LPJSPOOL, LPFROT, LPSETSIZ};
    LPMFEDGE = true, LPJSPOOL = true, LPFROT = false, LPSETSIZ = false;
  }
  ~RecordingRuns() {
    setPrintingDeviceFactory(previous_);
    LPMFEDGE = options_[0], LRITEDGE = options_[1], LPJSPOOL = options_[2], LPFROT = options_[3], LPSETSIZ = options_[4];
  }
  RecordingRuns(const RecordingRuns&) = delete;
  RecordingRuns& operator=(const RecordingRuns&) = delete;

  // The device the next run prints on; a test may put a new one in its place between runs.
  std::shared_ptr<platform::printing::RecordingPrintingDevice> device;

 private:
  PrintingDeviceFactory previous_;
  std::array<bool, 5> options_{};
};

}  // namespace printingtest
