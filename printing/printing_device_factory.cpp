/*
 * Makes a run's printing device. An installed factory is tried first; a default device is made
 * when none is installed or it returns null. Format slot 21 sets the orientation.
 */
#include "printing/printing_device_factory.h"

#include "platform/printing/printing_device.h"
#include "platform/runtime/value.h"

namespace {

// A function-local static, so the factory is built on first use.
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

std::shared_ptr<platform::printing::PRINTINGDEVICE> makePrintingDevice(const FormatSlots& aprints) {
  std::shared_ptr<platform::printing::PRINTINGDEVICE> device = makePrintingDevice();
  // Only the text L selects landscape; every other value prints portrait.
  device->ORIENTATION(platform::asString(aprints[21]) == "L" ? platform::printing::DMORIENT_LANDSCAPE
                                                             : platform::printing::DMORIENT_PORTRAIT);
  return device;
}

// Hands back the factory it replaced, so a caller can put it back afterwards.
PrintingDeviceFactory setPrintingDeviceFactory(PrintingDeviceFactory f) {
  PrintingDeviceFactory previous = std::move(factory());
  factory() = std::move(f);
  return previous;
}
