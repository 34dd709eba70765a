#pragma once
// Handing a large array over to another of a different layout without
// holding both whole: the values are copied a part at a time, and the
// memory pages of each part copied are given back to the system before the
// next part is copied. A site's map makes arrays of hundreds of megabytes;
// copied at once, the old and the new would be held side by side.
//
// The source must be a heap block (malloc, operator new, aligned_alloc)
// that is only freed once drained: the pages given back read as zeros.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace kivo {

// Gives the memory pages wholly inside bytes [from, from + length) of the
// heap block at `block` back to the system; never the block's first page,
// next to which the heap keeps its own record of the block. Returns the
// offset in the block where the pages given back end (`from` when none
// was), where the next range can begin.
size_t releasePagesWithin(const void* block, size_t from, size_t length) noexcept;

// Appends the `count` values at `source`, the start of a heap block,
// converted to T, to `out`, giving each part's pages back once copied.
template <class T, class Source>
void drainInto(const Source* source, size_t count, std::vector<T>* out) {
  constexpr size_t kPartBytes = size_t(32) << 20;
  constexpr size_t kPart = std::max<size_t>(kPartBytes / sizeof(Source), 1);
  out->reserve(out->size() + count);
  // The page a part ends in goes with the next part.
  size_t released = 0;
  for (size_t done = 0; done < count;) {
    const size_t part = std::min(kPart, count - done);
    out->insert(out->end(), source + done, source + done + part);
    done += part;
    released = releasePagesWithin(source, released, done * sizeof(Source) - released);
  }
}

}  // namespace kivo
