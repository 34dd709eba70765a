#pragma once
// ScratchArena: a bump allocator over a buffer its owner provides, normally
// on the stack. Requests that do not fit go to the heap and are freed when
// the arena is destroyed. No alignment is applied: use it for bytes/text.

#include <cstddef>
#include <vector>

namespace kivo {

class ScratchArena {
 public:
  ScratchArena(void* buffer, size_t capacity)
      : _buffer(static_cast<char*>(buffer)), _capacity(capacity) {}
  ~ScratchArena();
  ScratchArena(const ScratchArena&) = delete;
  ScratchArena& operator=(const ScratchArena&) = delete;

  char* allocate(size_t size);

  size_t used() const { return _used; }
  size_t heapBlockCount() const;

 private:
  static constexpr int kOverflowSlots = 8;

  char* _buffer;
  size_t _capacity;
  size_t _used = 0;
  void* _overflow[kOverflowSlots] = {};
  int _overflowCount = 0;
  std::vector<void*>* _moreOverflow = nullptr;
};

}  // namespace kivo
