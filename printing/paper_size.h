#pragma once
// The paper size of a print run as the printer driver takes it: a user-defined size in tenths of
// a millimetre. The ticket and the auction card print commands both set it.

namespace platform::printing {
class PRINTINGDEVICE;
}

// Gives the device's driver a user-defined paper of that length and width (tenths of a
// millimetre; callers pass inches x 254, truncated): paper size 0, the length and width, and the
// three flags that say so. A size the printer cannot take makes the run's jobs not valid, with a
// message to the user when the first job is set up.
void _SETPAPERSIZE(platform::printing::PRINTINGDEVICE* device, long length, long width);
