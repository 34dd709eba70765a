#include "platform/thread_name.h"

#include <pthread.h>

#include <cstring>

namespace kivo {

namespace {
constexpr size_t kMaxNameBytes = 15;  // the kernel's 16 bytes with the NUL
}

void setCurrentThreadName(const char* utf8Name) {
  if (!utf8Name)
    return;
  char name[kMaxNameBytes + 1];
  size_t length = std::strlen(utf8Name);
  if (length > kMaxNameBytes) {
    length = kMaxNameBytes;
    // Do not leave half a sequence: back up while the first byte cut off
    // continues the sequence before it.
    while (length > 0 && (static_cast<unsigned char>(utf8Name[length]) & 0xC0) == 0x80)
      --length;
  }
  std::memcpy(name, utf8Name, length);
  name[length] = '\0';
  pthread_setname_np(pthread_self(), name);
}

}  // namespace kivo
