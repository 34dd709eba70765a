#pragma once
// The byte search behind StringSlice::find, split and the splitter.

#include <cstddef>

namespace kivo {

// First position in [begin, end) where the needle starts, or end when there
// is none. An empty needle matches at begin. Text semantics: a NUL byte at
// the same position in the haystack and the needle ends the comparison as a
// match, so "a\0x" is found in "a\0y". A match always has needleLength bytes
// left before end, so stepping over it never passes end.
const char* findBytes(const char* begin, const char* end, const char* needle, size_t needleLength);

}  // namespace kivo
