/*
 * Stands in for bzip2's one-call decompression within the program. A call first goes through the
 * registered sources in the order they were put in place, and the first that knows the bytes
 * answers; otherwise the call passes on to the library's own function. One mutex guards the list
 * of sources, for registering, removing and asking alike.
 */
#include "tools/bz2_content_source.h"

#include <bzlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace quor {
namespace {

using BuffToBuffDecompress = int (*)(char*, unsigned int*, char*, unsigned int, int, int);

// bzip2's function, found past the program's own definition.
int callBzip2(char* dest, unsigned int* destLen, char* source, unsigned int sourceLen, int small,
              int verbosity) {
  // RTLD_NEXT skips the object this code is in; a plain lookup could find the definition below,
  // which would call itself without end. Looked up once, on the first call.
  static const auto function =
      reinterpret_cast<BuffToBuffDecompress>(dlsym(RTLD_NEXT, "BZ2_bzBuffToBuffDecompress"));
  if (function == nullptr) {
    return BZ_CONFIG_ERROR;
  }
  return function(dest, destLen, source, sourceLen, small, verbosity);
}

std::atomic<uint64_t> gAnswered{0};
std::mutex gSourcesMutex;
std::vector<Bz2ContentSource*>& sources() {
  static std::vector<Bz2ContentSource*> inPlace;
  return inPlace;
}

bool contentFromSources(const uint8_t* stored, uint32_t storedSize, uint8_t* out, uint32_t capacity,
                        uint32_t* produced) {
  // Held while the sources are asked, so a scope's end waits for an answer under way and no source
  // is used after it. A contentOf() that itself opened or closed a scope would deadlock here.
  std::lock_guard<std::mutex> lock(gSourcesMutex);
  for (Bz2ContentSource* source : sources()) {
    if (source->contentOf(stored, storedSize, out, capacity, produced)) {
      gAnswered.fetch_add(1, std::memory_order_relaxed);
      return true;
    }
  }
  return false;
}

}  // namespace

ScopedBz2ContentSource::ScopedBz2ContentSource(Bz2ContentSource* source) : _source(source) {
  std::lock_guard<std::mutex> lock(gSourcesMutex);
  sources().push_back(_source);
}

ScopedBz2ContentSource::~ScopedBz2ContentSource() {
  std::lock_guard<std::mutex> lock(gSourcesMutex);
  std::vector<Bz2ContentSource*>& inPlace = sources();
  inPlace.erase(std::find(inPlace.begin(), inPlace.end(), _source));
}

uint64_t bz2ContentsFromSources() {
  return gAnswered.load(std::memory_order_relaxed);
}

int decompressBz2(uint8_t* out, unsigned int* outSize, const uint8_t* stored,
                  unsigned int storedSize) {
  return callBzip2(reinterpret_cast<char*>(out), outSize,
                   const_cast<char*>(reinterpret_cast<const char*>(stored)), storedSize, 0, 0);
}

}  // namespace quor

// The program's definition of bzip2's one-call decompression (see the
// header). rosbag calls it with `small` and `verbosity` 0; a call that asks
// for bzip2's small-memory mode goes to bzip2 as it is.
extern "C" int BZ2_bzBuffToBuffDecompress(char* dest, unsigned int* destLen, char* source,
                                          unsigned int sourceLen, int small, int verbosity) {
  uint32_t produced = 0;
  // On entry *destLen is the room in dest, passed on as the capacity. It is overwritten only on a
  // hit, so after a miss bzip2 still sees the full room.
  if (small == 0 && dest != nullptr && destLen != nullptr && source != nullptr &&
      quor::contentFromSources(reinterpret_cast<const uint8_t*>(source), sourceLen,
                               reinterpret_cast<uint8_t*>(dest), *destLen, &produced)) {
    *destLen = produced;
    return BZ_OK;
  }
  return quor::callBzip2(dest, destLen, source, sourceLen, small, verbosity);
}
