#include "printing/printing_device_factory.h"

#include "platform/printing/printing_device.h"

namespace {

PrintingDeviceFactory& factory() {
  static PrintingDeviceFactory f;
  return f;
}

}  // namespace

std::shared_ptr<platform::printing::PRINTINGDEVICE> makePrintingDevice() {
  if (factory()) {
    if (auto device = factory()()) return device;
  }
  return std::make_shared<platform::printing::PRINTINGDEVICE>();
}

PrintingDeviceFactory setPrintingDeviceFactory(PrintingDeviceFactory f) {
  PrintingDeviceFactory previous = std::move(factory());
  factory() = std::move(f);
  return previous;
}
