#pragma once
// The replacements that LetGoWatch counts through (let_go_watch.h): the C
// library's close, fclose, unlink and write, each passed on to the next
// definition (the sanitizer's, then the C library's), and the global
// allocation functions of single objects, made with malloc and free as the
// default ones are; arrays and over-aligned objects keep the runtime's own
// functions, which pair with theirs. Include it in exactly one source of a
// test program, and in no program that replaces the allocation functions
// otherwise.

#include <dlfcn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include "support/let_go_watch.h"

namespace telvor_test {
namespace let_go_watch {

template <class Call>
Call next(const char* name) {
  return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

inline bool isWatchedFile(int descriptor) {
  struct stat status {};
  return ::fstat(descriptor, &status) == 0 && status.st_dev == gDevice && status.st_ino == gInode;
}

inline bool hasWatchedName(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.compare(0, gPrefix.size(), gPrefix) == 0;
}

inline bool writesWatchedName(int descriptor) {
  char target[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
  const ssize_t length = ::readlink(link.c_str(), target, sizeof(target) - 1);
  return length > 0 && hasWatchedName(std::string(target, size_t(length)));
}

inline void holdWrite() {
  gHeld = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!gReleased && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

inline void noteFree(void* block) {
  if (block != nullptr && gOn.load(std::memory_order_relaxed))
    gFrees.add(tWatcher);
}

}  // namespace let_go_watch
}  // namespace telvor_test

extern "C" int close(int descriptor) {
  using namespace telvor_test::let_go_watch;
  static const auto call = next<int (*)(int)>("close");
  if (gOn.load(std::memory_order_acquire) && isWatchedFile(descriptor))
    gDescriptorCloses.add(tWatcher);
  return call(descriptor);
}

extern "C" int fclose(FILE* stream) {
  using namespace telvor_test::let_go_watch;
  static const auto call = next<int (*)(FILE*)>("fclose");
  if (stream != nullptr && gOn.load(std::memory_order_acquire) && isWatchedFile(::fileno(stream)))
    gStreamCloses.add(tWatcher);
  return call(stream);
}

extern "C" int unlink(const char* path) {
  using namespace telvor_test::let_go_watch;
  static const auto call = next<int (*)(const char*)>("unlink");
  const int removed = call(path);
  if (removed == 0 && gOn.load(std::memory_order_acquire) && hasWatchedName(path))
    gRemovals.add(tWatcher);
  return removed;
}

extern "C" ssize_t write(int descriptor, const void* data, size_t size) {
  using namespace telvor_test::let_go_watch;
  static const auto call = next<ssize_t (*)(int, const void*, size_t)>("write");
  const bool watched = (gOn.load(std::memory_order_acquire) || gHoldFrom.load() != 0) &&
                       writesWatchedName(descriptor);
  const uint64_t holdFrom = gHoldFrom.load();
  if (watched && holdFrom != 0 && size >= holdFrom && !gHeld.exchange(true))
    holdWrite();
  const ssize_t written = call(descriptor, data, size);
  if (watched && written > 0 && gOn.load(std::memory_order_acquire))
    gBytesWritten.fetch_add(uint64_t(written));
  return written;
}

void* operator new(size_t size) {
  void* block = std::malloc(size != 0 ? size : 1);
  if (block == nullptr)
    throw std::bad_alloc();
  return block;
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size != 0 ? size : 1);
}
void operator delete(void* block) noexcept {
  telvor_test::let_go_watch::noteFree(block);
  std::free(block);
}
void operator delete(void* block, size_t) noexcept {
  telvor_test::let_go_watch::noteFree(block);
  std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  telvor_test::let_go_watch::noteFree(block);
  std::free(block);
}
