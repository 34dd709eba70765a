#pragma once
// KivoObject: base of the intrusively counted objects of the foundation
// library and of the code built on it.
//
// Every object lives in one heap block: a 16-byte header (strong count,
// weak count, one-byte spin lock) directly followed by the object. Blocks
// come from malloc/calloc and go back with free, so either deliverable may
// release what the other made. Objects are held through `sp` (strong) and
// `WeakRef` (keeps the block, not the object). Counts may change from any
// thread; the destructor runs on the thread that drops the last strong
// reference, outside the lock.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

class StringSlice;

namespace kivo {

// The block header. The first nine bytes are the shared layout; the flag
// behind them marks a destructor in progress.
struct ObjectHeader {
  int32_t strong;
  int32_t weak;
  uint8_t lock;
  uint8_t destroying;
  uint8_t reserved[6];
};
static_assert(sizeof(ObjectHeader) == 16, "objects start 16 bytes into their block");

}  // namespace kivo

class KivoObject {
 public:
  // Slot 0: a text describing the object; "Object <address in decimal>" here.
  virtual StringSlice describe() const;
  // Slot 1: true only for the very same object here.
  virtual bool isEqual(const KivoObject* other) const;
  // Slot 2.
  virtual ~KivoObject();

  // Takes a block of 16 + size bytes (zeroed when asked), sets strong 1,
  // weak 0, and returns the address 16 bytes in, where the caller constructs
  // the object. Variable-size makers put their contents behind the object.
  static void* allocate(size_t size, bool zeroed);

  void retain() const;
  // Drops one strong reference; the last one destroys the object, and frees
  // its block unless a weak reference still holds it.
  void release() const;
  // The weak operations take the object as an argument because they are
  // used on objects that may already be destroyed: only the header is read.
  static void retainWeak(const KivoObject* object);
  static void releaseWeak(const KivoObject* object);
  // The object with one more strong reference, or null once it is destroyed.
  static KivoObject* retainIfAlive(const KivoObject* object);

  int32_t strongCount() const;
  int32_t weakCount() const;

  // Memory is returned only by the release protocol, never by delete.
  static void operator delete(void*) noexcept {}
  static void* operator new(size_t) = delete;
  static void* operator new(size_t, void* where) noexcept { return where; }

 protected:
  KivoObject() = default;
  KivoObject(const KivoObject&) = delete;
  KivoObject& operator=(const KivoObject&) = delete;

 private:
  static kivo::ObjectHeader* _header(const KivoObject* object);
};

#include "object/sp.h"

namespace kivo {

// Makes a fixed-size object in its own block and hands over the initial
// strong reference.
template <class T, class... Args>
sp<T> makeObject(Args&&... args) {
  void* place = KivoObject::allocate(sizeof(T), false);
  T* object = new (place) T(std::forward<Args>(args)...);
  return sp<T>::adopt(object);
}

}  // namespace kivo
