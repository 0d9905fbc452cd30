/*
 * Starts a designer's print run and fits it to the paper, keeping the driver's exit edge in the
 * shell's settings.
 */
#include "printing/print_command.h"

#include "designer/window/designer_shell.h"
#include "designer/window/designer_window.h"
#include "platform/printing/printing_device.h"
#include "printing/print_run.h"
#include "printing/printing_device_factory.h"

std::shared_ptr<platform::printing::PRINTINGDEVICE> startPrintRun(DesignerWindow& designer) {
  // A set OPRNTR means a run holds the printer, so no device is made and NCARDS is left unchanged.
  if (designer.OPRNTR) return nullptr;
  std::shared_ptr<platform::printing::PRINTINGDEVICE> device = makePrintingDevice(designer.APRINTS);
  designer.NCARDS = ticketsPerSheet(designer.APRINTS);
  return device;
}

FittedRun fitRunToPaper(platform::printing::PRINTINGDEVICE& device, const FormatSlots& aprints,
                        const PrintAdjustments& adjustments) {
  FittedRun run{runGeometry(adjustments), shellPrinterOptions()};
  FITRUNTOPAPER(device, aprints, run.options, run.geometry);
  // FITRUNTOPAPER may change rightEdge from the device's turn, so the shell stores it after
  // fitting.
  keepShellRightEdge(run.options.rightEdge);
  return run;
}
