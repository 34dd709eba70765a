/*
 * Finds candidates by scanning for the needle's first byte with memchr, then compares from each
 * candidate and moves one byte on after a mismatch.
 */
#include "string/find_bytes.h"

#include <cstring>

namespace kivo {

const char* findBytes(const char* begin, const char* end, const char* needle, size_t needleLength) {
  if (needleLength == 0)
    return begin;
  const char first = needle[0];
  const char* start = begin;
  while (start < end) {
    start = static_cast<const char*>(std::memchr(start, first, size_t(end - start)));
    // Later candidates would leave even fewer bytes, so the search ends here.
    if (!start || size_t(end - start) < needleLength)
      return end;
    size_t i = 0;
    while (i < needleLength && start[i] == needle[i] && start[i] != '\0')
      ++i;
    if (i == needleLength || start[i] == needle[i])
      return start;  // every byte matched, or both reached a NUL
    ++start;
  }
  return end;
}

}  // namespace kivo
