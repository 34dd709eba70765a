#pragma once
// Naming the current thread for debuggers and process listings.

namespace kivo {

// Gives the current thread a UTF-8 name. Linux keeps at most 15 bytes, so a
// longer name is cut to 15 bytes or fewer at a code-point boundary. A null
// name does nothing.
void setCurrentThreadName(const char* utf8Name);

}  // namespace kivo
