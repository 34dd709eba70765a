#pragma once
// sp<T>: the strong intrusive pointer to a KivoObject-derived T, or null.
// Copies retain, destruction releases; assignment retains the new value
// before releasing the old one, so self-assignment is safe.

#include <cstddef>
#include <utility>

template <class T>
class sp {
 public:
  sp() noexcept = default;
  sp(std::nullptr_t) noexcept {}
  sp(const sp& other) noexcept : _object(other._object) { _retain(); }
  sp(sp&& other) noexcept : _object(other._object) { other._object = nullptr; }
  template <class U>
  sp(const sp<U>& other) noexcept : _object(other.get()) {
    _retain();
  }
  template <class U>
  sp(sp<U>&& other) noexcept : _object(other.detach()) {}
  ~sp() { _release(); }

  // Takes over the reference the caller holds (a maker's initial count).
  static sp adopt(T* object) noexcept {
    sp result;
    result._object = object;
    return result;
  }
  // Takes a new reference to an object someone else keeps alive.
  static sp share(T* object) noexcept {
    sp result;
    result._object = object;
    result._retain();
    return result;
  }

  sp& operator=(const sp& other) noexcept {
    T* old = _object;
    if (other._object)
      other._object->retain();
    _object = other._object;
    if (old)
      old->release();
    return *this;
  }
  sp& operator=(sp&& other) noexcept {
    if (this != &other) {
      T* old = _object;
      _object = other._object;
      other._object = nullptr;
      if (old)
        old->release();
    }
    return *this;
  }
  sp& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }

  void reset() noexcept {
    T* old = _object;
    _object = nullptr;
    if (old)
      old->release();
  }
  // Gives up the reference without releasing it.
  T* detach() noexcept {
    T* object = _object;
    _object = nullptr;
    return object;
  }

  T* get() const noexcept { return _object; }
  T* operator->() const noexcept { return _object; }
  T& operator*() const noexcept { return *_object; }
  explicit operator bool() const noexcept { return _object != nullptr; }

 private:
  void _retain() const noexcept {
    if (_object)
      _object->retain();
  }
  void _release() noexcept {
    if (_object)
      _object->release();
  }

  T* _object = nullptr;
};

template <class T, class U>
bool operator==(const sp<T>& a, const sp<U>& b) noexcept {
  return a.get() == b.get();
}
template <class T, class U>
bool operator!=(const sp<T>& a, const sp<U>& b) noexcept {
  return a.get() != b.get();
}
template <class T>
bool operator==(const sp<T>& a, std::nullptr_t) noexcept {
  return !a;
}
template <class T>
bool operator!=(const sp<T>& a, std::nullptr_t) noexcept {
  return static_cast<bool>(a);
}
