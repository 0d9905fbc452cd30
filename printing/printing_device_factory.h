#pragma once
// The printing device a print command makes for its run: the default printer, unless something
// else was put in its place (a test's recording device, which the test keeps to look at afterwards).
// The ticket and the auction card print commands both take their device from here.

#include <functional>
#include <memory>

#include "tables/formats_seating/format_records.h"

namespace platform::printing {
class PRINTINGDEVICE;
}

using PrintingDeviceFactory = std::function<std::shared_ptr<platform::printing::PRINTINGDEVICE>()>;

// Makes the next run's device (a new PRINTINGDEVICE on the default printer when no factory is set).
std::shared_ptr<platform::printing::PRINTINGDEVICE> makePrintingDevice();
// The same, turned as the format lies: landscape when slot 21 of the designer's format copy
// holds "L", else portrait.
std::shared_ptr<platform::printing::PRINTINGDEVICE> makePrintingDevice(const FormatSlots& aprints);
// Puts a factory in place (an empty one goes back to the default); returns the one it replaces.
PrintingDeviceFactory setPrintingDeviceFactory(PrintingDeviceFactory factory);
