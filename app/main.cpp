// Admitron: the start-up chain. The allocator is set to keep its heap, the program's classes and
// resources are registered, the picture library is bound by name, then the application object
// runs the program's start-up and its message loop.
#include "auction/designer/auction.h"
#include "designer/window/tickets.h"
#include "platform/runtime/heap.h"
#include "printing/registration.h"
#include "shell/app.h"
#include "shell/vistrel.h"

int main(int argc, char** argv) {
  platform::keepHeap();
  REGISTERCLASSES();
  REGISTERTICKETS();
  REGISTERTICKETPRINTING();
  REGISTERAUCTION();
  INITVISTREL();
  APP app(argc, argv);
  return app.START();
}
