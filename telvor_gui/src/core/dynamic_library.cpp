/*
 * Holds one dlopen handle together with its path and the latest error text. open first closes any
 * earlier library and then loads the new one, symbol looks names up in the handle, and close gives
 * it back, also for the destructor and move assignment. A null handle means closed.
 */
#include "core/dynamic_library.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <utility>

namespace quor {

namespace {

// dlerror hands its text out once and then forgets it, so the text is copied at once; the fallback
// covers a null answer.
std::string takeLoaderError(const char* fallback) {
  const char* text = dlerror();
  return text ? std::string(text) : std::string(fallback);
}

}  // namespace

DynamicLibrary::~DynamicLibrary() {
  close();
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : _handle(other._handle),
      _path(std::move(other._path)),
      _lastError(std::move(other._lastError)) {
  // Two objects holding the same handle would each call dlclose on it.
  other._handle = nullptr;
  other._path.clear();
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    close();
    _handle = other._handle;
    _path = std::move(other._path);
    _lastError = std::move(other._lastError);
    other._handle = nullptr;
    other._path.clear();
  }
  return *this;
}

bool DynamicLibrary::open(const std::string& absolutePath) {
  if (!close())
    return false;
  if (absolutePath.empty() || absolutePath[0] != '/') {
    _lastError = "not an absolute path: \"" + absolutePath + "\"";
    return false;
  }
  dlerror();
  void* handle = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    _lastError = takeLoaderError("dlopen failed");
    return false;
  }
  _handle = handle;
  _path = absolutePath;
  _lastError.clear();
  return true;
}

void* DynamicLibrary::symbol(const char* name) {
  if (!_handle) {
    _lastError = "library not open";
    return nullptr;
  }
  if (!name) {
    _lastError = "no symbol name";
    return nullptr;
  }
  // A symbol may legitimately have the address 0, so the error state is
  // cleared first and read afterwards.
  dlerror();
  void* address = dlsym(_handle, name);
  const char* error = dlerror();
  if (error) {
    _lastError = error;
    return nullptr;
  }
  if (!address) {
    _lastError = std::string("symbol has no address: ") + name;
    return nullptr;
  }
  _lastError.clear();
  return address;
}

bool DynamicLibrary::close() {
  if (!_handle)
    return true;
  void* handle = _handle;
  // Forgotten before dlclose runs, so the object counts as closed even when that call fails, and
  // the destructor does not try again.
  _handle = nullptr;
  _path.clear();
  dlerror();
  if (dlclose(handle) != 0) {
    _lastError = takeLoaderError("dlclose failed");
    return false;
  }
  _lastError.clear();
  return true;
}

std::string DynamicLibrary::executableDirectory() {
  char buffer[PATH_MAX];
  // readlink writes no terminator, so the string below is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0)
    return std::string();
  std::string path(buffer, size_t(length));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return std::string();
  // "/opt/app/run" gives "/opt/app", while "/run" gives "/" and not an empty text.
  return path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace quor
