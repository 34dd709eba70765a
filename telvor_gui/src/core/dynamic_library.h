#pragma once
// quor::DynamicLibrary: one shared library opened at run time (dlopen) and
// closed in the destructor. Libraries are opened by absolute path only, with
// RTLD_NOW | RTLD_LOCAL: a bare file name would make the loader search the
// library path, and every symbol is resolved at open time so that a broken
// library fails there and not at its first call. Nothing the library made
// may be used after close.
//
// Not thread-safe; one owner. Errors are kept as text (the loader's own
// dlerror() text where it gives one) until the next operation.

#include <string>

namespace quor {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;

  // Opens the library, closing one opened before. False, with lastError set,
  // for an empty or relative path or when the loader refuses the file.
  bool open(const std::string& absolutePath);
  bool isOpen() const { return _handle != nullptr; }
  // The path given to the successful open; empty when closed.
  const std::string& path() const { return _path; }

  // The address of an exported symbol; null, with lastError set, when the
  // library is not open or does not export the name.
  void* symbol(const char* name);
  template <class Function>
  Function function(const char* name) {
    return reinterpret_cast<Function>(symbol(name));
  }

  // Closes the library. True when it was closed or was not open; false,
  // with lastError set, when the loader reports a failure.
  bool close();

  // The text of the last failure; empty after a success.
  const std::string& lastError() const { return _lastError; }

  // The folder of the running program (from /proc/self/exe), without the
  // trailing slash; empty when it cannot be read.
  static std::string executableDirectory();

 private:
  void* _handle = nullptr;
  std::string _path;
  std::string _lastError;
};

}  // namespace quor
