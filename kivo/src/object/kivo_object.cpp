/*
 * Counts references in a header placed just before each object and decides when to destroy the
 * object and when to free its block. The two are separate steps: the last strong release runs the
 * destructor, and the block goes once no weak reference is left either. After allocation the
 * counts are read and changed under the header's spin lock, so a test and the change that follows
 * from it are one step for other threads.
 */
#include "object/kivo_object.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "string/string_slice.h"

namespace {

constexpr size_t kHeaderSize = sizeof(kivo::ObjectHeader);

std::atomic<uint8_t>& lockByte(kivo::ObjectHeader* header) {
  static_assert(sizeof(std::atomic<uint8_t>) == 1 && std::atomic<uint8_t>::is_always_lock_free,
                "the lock is one plain byte of the header");
  return *reinterpret_cast<std::atomic<uint8_t>*>(&header->lock);
}

void lockHeader(kivo::ObjectHeader* header) {
  std::atomic<uint8_t>& lock = lockByte(header);
  while (lock.exchange(1, std::memory_order_acquire) != 0) {
    // Waiting on a plain load keeps the cache line shared; the exchange, which writes, is retried
    // only once the lock looks free.
    while (lock.load(std::memory_order_relaxed) != 0) {
    }
  }
}

void unlockHeader(kivo::ObjectHeader* header) {
  lockByte(header).store(0, std::memory_order_release);
}

}  // namespace

void* KivoObject::allocate(size_t size, bool zeroed) {
  void* block = zeroed ? std::calloc(1, kHeaderSize + size) : std::malloc(kHeaderSize + size);
  if (!block)
    std::abort();  // no failure path: creation cannot report it
  auto* header = static_cast<kivo::ObjectHeader*>(block);
  header->strong = 1;
  header->weak = 0;
  header->lock = 0;
  header->destroying = 0;
  return static_cast<char*>(block) + kHeaderSize;
}

// Works only while the KivoObject part sits at the very start of the object, right behind the
// header; a derived class that places another base before it would break this.
kivo::ObjectHeader* KivoObject::_header(const KivoObject* object) {
  auto* bytes = reinterpret_cast<char*>(const_cast<KivoObject*>(object));
  return reinterpret_cast<kivo::ObjectHeader*>(bytes - kHeaderSize);
}

void KivoObject::retain() const {
  kivo::ObjectHeader* header = _header(this);
  lockHeader(header);
  header->strong += 1;
  unlockHeader(header);
}

void KivoObject::release() const {
  kivo::ObjectHeader* header = _header(this);
  lockHeader(header);
  const int32_t old = header->strong;
  header->strong = old - 1;
  // Set in the same locked step that brings strong to 0, so a weak release during the destructor
  // sees the flag and does not free the block under it.
  if (old == 1)
    header->destroying = 1;
  unlockHeader(header);
  if (old != 1)
    return;

  // Destroy without freeing. A weak release inside the destructor (an object
  // dropping a weak reference to itself) only counts down; the block is
  // freed here once the destructor has returned. Only the header is touched
  // after this line.
  const_cast<KivoObject*>(this)->~KivoObject();
  lockHeader(header);
  header->destroying = 0;
  const bool freeBlock = header->weak == 0;
  unlockHeader(header);
  if (freeBlock)
    std::free(header);
}

void KivoObject::retainWeak(const KivoObject* object) {
  kivo::ObjectHeader* header = _header(object);
  lockHeader(header);
  header->weak += 1;
  unlockHeader(header);
}

void KivoObject::releaseWeak(const KivoObject* object) {
  kivo::ObjectHeader* header = _header(object);
  lockHeader(header);
  // With strong 0 and weak 1 the last weak holder frees the block, unless destroying is set; then
  // release() finds weak 0 afterwards and frees it.
  const bool freeBlock = header->strong == 0 && header->weak == 1 && !header->destroying;
  header->weak -= 1;
  unlockHeader(header);
  if (freeBlock)
    std::free(header);
}

KivoObject* KivoObject::retainIfAlive(const KivoObject* object) {
  kivo::ObjectHeader* header = _header(object);
  lockHeader(header);
  KivoObject* result = nullptr;
  // Testing and counting under one lock means a concurrent last release either comes first, giving
  // null here, or finds the added reference and keeps the object.
  if (header->strong != 0) {
    header->strong += 1;
    result = const_cast<KivoObject*>(object);
  }
  unlockHeader(header);
  return result;
}

int32_t KivoObject::strongCount() const {
  kivo::ObjectHeader* header = _header(this);
  lockHeader(header);
  const int32_t count = header->strong;
  unlockHeader(header);
  return count;
}

int32_t KivoObject::weakCount() const {
  kivo::ObjectHeader* header = _header(this);
  lockHeader(header);
  const int32_t count = header->weak;
  unlockHeader(header);
  return count;
}

KivoObject::~KivoObject() = default;

StringSlice KivoObject::describe() const {
  char text[64];
  std::snprintf(text, sizeof text, "Object %zu", reinterpret_cast<size_t>(this));
  return StringSlice(text);
}

bool KivoObject::isEqual(const KivoObject* other) const {
  return other == this;
}
