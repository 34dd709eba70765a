#pragma once
// kivo::assignInSpans: a vector set to many copies of one value (the cells
// of a map of hundreds of millions of cells), a span at a time, so that the
// work that fills it can report between spans and stop there. Filling half a
// gigabyte of fresh memory takes a few tenths of a second, most of it the
// system handing out the pages.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace kivo {

// Sets `values` to `count` copies of `value`, as assign() would, `span`
// elements at a time (at least one), calling `spanDone()` after each span.
// When it returns false the filling stops there: false then, and `values`
// holds only the spans filled so far.
template <class T, class SpanDone>
bool assignInSpans(std::vector<T>* values, size_t count, const T& value, size_t span,
                   SpanDone&& spanDone) {
  values->clear();
  values->reserve(count);
  span = std::max<size_t>(span, 1);
  while (values->size() < count) {
    values->insert(values->end(), std::min(span, count - values->size()), value);
    if (!spanDone()) {
      return false;
    }
  }
  return true;
}

}  // namespace kivo
