#pragma once

namespace vantrel {

// Makes every block of 2 MiB or more that the program allocates come straight from the system
// and go back to it when freed. Call once at the start of main(), before any thread.
//
// The C library's default raises that bound to the size of each large block freed, up to 32 MiB,
// and then serves blocks below it from the heaps it keeps per thread, which give freed memory
// back only from their top. The analysis of a million passes makes and drops columns of 4 and 8
// MiB on pool threads (a parse in parts, sorts, the stability score, a CSV written in pieces):
// with the default, 250 MiB and more of them stayed resident for the rest of the session.
void ReturnLargeBlocksWhenFreed();

// Hands the pages of freed blocks below that bound back to the system, from every thread's heap.
// Work on pool threads frees its smaller blocks into heaps of those threads, which keep them; a
// caller that has just dropped a large piece of work, and is about to start another, calls this
// so that the two do not add up.
void ReturnFreedMemory();

} // namespace vantrel
