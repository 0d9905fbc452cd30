/*
 * Copies the device's DEVMODE, sets a user-defined paper size with its length and width, flags
 * those fields and writes the mode back; a null device is ignored.
 */
#include "printing/paper_size.h"

#include "platform/printing/printing_device.h"

using namespace platform::printing;

void _SETPAPERSIZE(PRINTINGDEVICE* device, long length, long width) {
  if (device == nullptr) return;
  DEVMODE mode = device->GETDEVMODE();
  mode.dmPaperSize = DMPAPER_USER;
  mode.dmPaperLength = static_cast<int>(length);
  mode.dmPaperWidth = static_cast<int>(width);
  mode.dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
  device->UPDATEDEVMODE(mode);
}
