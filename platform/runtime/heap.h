#pragma once
// How the C library's allocator gets and gives back memory for the whole run.
//
// A print run makes and drops large buffers for every page: composed pictures of the ticket
// positions, compressed picture and page streams. With the allocator's defaults the free space
// at the top of the heap is handed back to the system once it passes a threshold (128 KB at
// first, 64 MB at most) and taken again for the next page, and blocks of more than 32 MB are
// mapped and unmapped every time; either way the system supplies those pages afresh, page after
// page, which costs more than the drawing. keepHeap() has the allocator serve blocks of up to
// 64 MB from the heap, keep up to 1 GB of free space at the heap's top and grow the heap 64 MB at
// a time, so that the memory of one page serves the next. What the process frees stays with it
// (up to that 1 GB) for the next page and the next run.

namespace platform {

// Applies the settings above; the program calls it first thing in main(). True when the
// allocator took all three (a sanitizer's allocator takes none and keeps its own ways).
bool keepHeap();

}  // namespace platform
