// Descriptors 0, 1 and 2 always held by something. A program started with one of them closed
// (`>&-`) would hand that number to the next file it opens, an output or a FIFO, and then the
// log lines, the progress line or a read meant for the terminal would go to that file.
#pragma once

namespace tavrel::platform {

// Opens /dev/null on each of descriptors 0-2 that is closed (reading for 0, writing for 1
// and 2); where /dev/null can't be opened, the matching end of a pipe whose other end is
// closed (reads end at once, writes fail). Call first thing in main, before any other open.
void ReserveStandardDescriptors();

}  // namespace tavrel::platform
