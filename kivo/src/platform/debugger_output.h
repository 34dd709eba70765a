#pragma once
// The operating system's debugger output channel. Linux has none that a
// debugger listens to by default, so lines go nowhere else than stdout there.

namespace kivo {

void writeDebuggerOutput(const char* text);

}  // namespace kivo
