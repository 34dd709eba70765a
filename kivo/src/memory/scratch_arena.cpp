/*
 * Serves requests from the front of the owner's buffer and falls back to malloc when the remainder
 * is too small; heap blocks are not freed singly but all together in the destructor.
 */
#include "memory/scratch_arena.h"

#include <cstdlib>

namespace kivo {

namespace {
void* heapBlock(size_t size) {
  // malloc(0) may return null, which would look like a failure here.
  void* block = std::malloc(size ? size : 1);
  if (!block)
    std::abort();
  return block;
}
}  // namespace

ScratchArena::~ScratchArena() {
  for (int i = 0; i < _overflowCount; ++i)
    std::free(_overflow[i]);
  if (_moreOverflow) {
    for (void* block : *_moreOverflow)
      std::free(block);
    delete _moreOverflow;
  }
}

char* ScratchArena::allocate(size_t size) {
  // Comparing with the remainder avoids the overflow that _used + size could have; _used never
  // exceeds _capacity.
  if (size <= _capacity - _used) {
    char* result = _buffer + _used;
    _used += size;
    return result;
  }
  void* block = heapBlock(size);
  if (_overflowCount < kOverflowSlots) {
    _overflow[_overflowCount++] = block;
  } else {
    if (!_moreOverflow) {
      _moreOverflow = new std::vector<void*>();
      _moreOverflow->reserve(32);
    }
    _moreOverflow->push_back(block);
  }
  return static_cast<char*>(block);
}

size_t ScratchArena::heapBlockCount() const {
  return size_t(_overflowCount) + (_moreOverflow ? _moreOverflow->size() : 0);
}

}  // namespace kivo
