#pragma once
// WeakRef<T>: keeps an object's block (not the object) alive so that it can
// be asked whether the object still lives. lock() gives a strong pointer, or
// null once the last strong reference is gone.

#include "object/kivo_object.h"

template <class T>
class WeakRef {
 public:
  WeakRef() noexcept = default;
  WeakRef(const sp<T>& object) noexcept : _object(object.get()) { _retain(); }
  WeakRef(const WeakRef& other) noexcept : _object(other._object) { _retain(); }
  ~WeakRef() { _release(); }

  WeakRef& operator=(const WeakRef& other) noexcept {
    T* old = _object;
    _object = other._object;
    _retain();
    if (old)
      KivoObject::releaseWeak(old);
    return *this;
  }
  WeakRef& operator=(const sp<T>& object) noexcept { return *this = WeakRef(object); }

  sp<T> lock() const noexcept {
    if (!_object)
      return sp<T>();
    return sp<T>::adopt(static_cast<T*>(KivoObject::retainIfAlive(_object)));
  }
  void reset() noexcept {
    T* old = _object;
    _object = nullptr;
    if (old)
      KivoObject::releaseWeak(old);
  }
  bool isNull() const noexcept { return _object == nullptr; }

 private:
  void _retain() const noexcept {
    if (_object)
      KivoObject::retainWeak(_object);
  }
  void _release() noexcept {
    if (_object)
      KivoObject::releaseWeak(_object);
  }

  T* _object = nullptr;
};
