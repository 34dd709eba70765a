#include "support/largest_allocation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

// Declared here, as GCC ships no header for it; weak, so that a program
// built without the sanitizer links and finds it missing.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            size_t),
                                                         void (*freeHook)(const volatile void*))
    __attribute__((weak));

namespace kivo_test {
namespace {

std::atomic<bool> gWatching{false};
std::atomic<size_t> gLargest{0};
// A block of a size nothing else takes, which the hook must see.
constexpr size_t kProbe = 123457;
std::atomic<bool> gProbeSeen{false};

// Called by the sanitizer's allocator inside each allocation: it must not
// allocate itself.
void noteAllocation(const volatile void*, size_t size) {
  if (!gWatching.load(std::memory_order_relaxed))
    return;
  if (size == kProbe)
    gProbeSeen = true;
  size_t largest = gLargest.load(std::memory_order_relaxed);
  while (size > largest && !gLargest.compare_exchange_weak(largest, size))
    continue;
}

void noteFree(const volatile void*) {}

// Installs the hooks once for the process (the sanitizer keeps a few slots
// and cannot remove a hook); empty when they are in, otherwise why not.
const char* installHooks() {
  if (!__sanitizer_install_malloc_and_free_hooks)
    return "this program is not built with AddressSanitizer";
  if (__sanitizer_install_malloc_and_free_hooks(noteAllocation, noteFree) == 0)
    return "AddressSanitizer has no slot left for allocation hooks";
  return "";
}

}  // namespace

size_t largestAllocationDuring(const std::function<void()>& call) {
  static const char* const kCannotWatch = installHooks();
  gProbeSeen = false;
  gWatching = true;
  void* volatile probe = std::malloc(kProbe);
  std::free(probe);
  gLargest = 0;
  call();
  gWatching = false;
  if (*kCannotWatch != '\0' || !gProbeSeen) {
    ADD_FAILURE() << "allocations cannot be watched: "
                  << (*kCannotWatch != '\0' ? kCannotWatch : "a probe allocation went unseen");
    return SIZE_MAX;
  }
  return gLargest.load();
}

}  // namespace kivo_test
