#pragma once
// The replacements that LetGoWatch counts through (let_go_watch.h): the C
// library's close, fclose, unlink, write, pread and fstat, each passed on to
// the next definition (the sanitizer's, then the C library's), and the
// global allocation functions of single objects, made with malloc and free
// as the default ones are; arrays and over-aligned objects keep the
// runtime's own functions, which pair with theirs. Include it in exactly one
// source of a test program, and in no program that replaces the allocation
// functions otherwise.

#include <dlfcn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>

#include "support/let_go_watch.h"

namespace telvor_test {
namespace let_go_watch {

template <class Call>
Call next(const char* name) {
  return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

using FstatCall = int (*)(int, struct stat*);

// The C library's fstat, which the hooks' own looks go to.
inline FstatCall realFstat() {
  static const auto call = next<FstatCall>("fstat");
  return call;
}

inline bool isWatched(const struct stat& status) {
  return status.st_dev == gDevice && status.st_ino == gInode;
}

inline bool isWatchedFile(int descriptor) {
  struct stat status {};
  return realFstat()(descriptor, &status) == 0 && isWatched(status);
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

inline void noteFree(void* block) {
  if (block != nullptr && gOn.load(std::memory_order_relaxed))
    gFrees.add(tWatcher);
}

// The action armed by LetGoWatch::afterTheClosersNextLook, taken when this
// thread is the one that closed the watched stream.
inline std::function<void()> takeActionAfterLook() {
  const std::lock_guard<std::mutex> lock(gAfterLookMutex);
  if (!gAfterLookArmed || !gStreamClosed || gStreamCloser != std::this_thread::get_id())
    return nullptr;
  gAfterLookArmed = false;
  return std::move(gAfterLook);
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
  const bool watched = stream != nullptr &&
                       (gOn.load(std::memory_order_acquire) || gStreamCloseHold.armed.load()) &&
                       isWatchedFile(::fileno(stream));
  if (watched && gStreamCloseHold.takes())
    gStreamCloseHold.wait();
  if (watched && gOn.load(std::memory_order_acquire)) {
    gStreamCloses.add(tWatcher);
    const std::lock_guard<std::mutex> lock(gAfterLookMutex);
    gStreamCloser = std::this_thread::get_id();
    gStreamClosed = true;
  }
  return call(stream);
}

extern "C" int unlink(const char* path) {
  using namespace telvor_test::let_go_watch;
  static const auto call = next<int (*)(const char*)>("unlink");
  if (gRemovalHold.armed.load() && hasWatchedName(path) && gRemovalHold.takes())
    gRemovalHold.wait();
  const int removed = call(path);
  if (removed == 0 && gOn.load(std::memory_order_acquire) && hasWatchedName(path))
    gRemovals.add(tWatcher);
  return removed;
}

extern "C" ssize_t write(int descriptor, const void* data, size_t size) {
  using namespace telvor_test::let_go_watch;
  static const auto call = next<ssize_t (*)(int, const void*, size_t)>("write");
  const uint64_t holdFrom = gHoldWritesFrom.load();
  const bool watched =
      (gOn.load(std::memory_order_acquire) || holdFrom != 0) && writesWatchedName(descriptor);
  if (watched && holdFrom != 0 && size >= holdFrom && gWriteHold.takes())
    gWriteHold.wait();
  const ssize_t written = call(descriptor, data, size);
  if (watched && written > 0 && gOn.load(std::memory_order_acquire))
    gBytesWritten.fetch_add(uint64_t(written));
  return written;
}

extern "C" ssize_t pread(int descriptor, void* data, size_t size, off_t offset) {
  using namespace telvor_test::let_go_watch;
  static const auto call = next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  if ((gReadHold.armed.load() || gCountReads.load()) && isWatchedFile(descriptor)) {
    if (gReadHold.takes())
      gReadHold.wait();
    else if (gCountReads.load())
      gReadsAfterHeldRead.fetch_add(1);
  }
  return call(descriptor, data, size, offset);
}

extern "C" int fstat(int descriptor, struct stat* status) {
  using namespace telvor_test::let_go_watch;
  const int result = realFstat()(descriptor, status);
  if (result == 0 && gAfterLookArmed.load() && isWatched(*status)) {
    const std::function<void()> action = takeActionAfterLook();
    if (action)
      action();
  }
  return result;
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
