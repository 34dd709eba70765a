/*
 * Discards its argument, so the default sink's text reaches stdout alone.
 */
#include "platform/debugger_output.h"

namespace kivo {

void writeDebuggerOutput(const char*) {}

}  // namespace kivo
