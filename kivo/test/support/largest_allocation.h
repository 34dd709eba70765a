#pragma once
// The largest block of memory allocated while a call runs, to show that a
// small file which claims a huge size is refused without taking that size.
//
// Counted through the allocator hooks of AddressSanitizer, with which the
// test programs are built: every malloc, calloc, realloc and operator new
// on any thread. A program built without it cannot watch, and then every
// test that asks fails with the reason rather than passing unwatched.

#include <cstddef>
#include <functional>

namespace kivo_test {

// The size of the largest block allocated on any thread while `call` ran.
// When allocations cannot be watched: SIZE_MAX, and a test failure that
// says why. One call at a time.
size_t largestAllocationDuring(const std::function<void()>& call);

}  // namespace kivo_test
