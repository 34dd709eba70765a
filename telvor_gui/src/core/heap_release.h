#pragma once
// Giving the heap's free memory back to the system. The C library keeps the
// pages of freed blocks for later use, so after a large structure is dropped
// (a bag load that failed or was cancelled half way) the process would go on
// holding hundreds of megabytes that nothing uses.
//
// releaseFreeHeapMemory returns every whole free page of the heap (glibc's
// malloc_trim); with another C library it does nothing. It walks the whole
// heap: call it after such a drop, not in a loop. Any thread.

void releaseFreeHeapMemory();

// Gives the heap's free memory back when it goes out of scope. Made before
// the large locals of a long work (a tool, an export), it runs after they
// are freed, however the work ends.
class HeapReleaseScope {
 public:
  HeapReleaseScope() = default;
  ~HeapReleaseScope() { releaseFreeHeapMemory(); }
  HeapReleaseScope(const HeapReleaseScope&) = delete;
  HeapReleaseScope& operator=(const HeapReleaseScope&) = delete;
};
