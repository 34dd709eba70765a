#pragma once
// Some<T>: an optional value. When hasValue is false, value is
// default-constructed and carries no meaning.

#include <utility>

template <class T>
struct Some {
  bool hasValue = false;
  T value{};

  Some() = default;
  Some(const T& v) : hasValue(true), value(v) {}
  Some(T&& v) : hasValue(true), value(std::move(v)) {}

  explicit operator bool() const { return hasValue; }
  const T& get() const { return value; }
  T valueOr(const T& fallback) const { return hasValue ? value : fallback; }
};

template <class T>
bool operator==(const Some<T>& a, const Some<T>& b) {
  if (a.hasValue != b.hasValue)
    return false;
  return !a.hasValue || a.value == b.value;
}
template <class T>
bool operator!=(const Some<T>& a, const Some<T>& b) {
  return !(a == b);
}
