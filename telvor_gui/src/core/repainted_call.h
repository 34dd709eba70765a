#pragma once
// quor::callWhileRepainting: a long call made by the window's own thread
// (reading and decoding a message of hundreds of megabytes when a frame is
// stepped to, a library call that cannot report how far it has come) run
// on a thread of its own while this thread keeps the windows painted:
// every event but the user's input is handled about every 20 ms until the
// call returns; the user's input waits until then. The call must not touch
// widgets, and nothing an event handled meanwhile does may change what the
// call reads.
//
// While it runs, BusyScope::busy() is true: the frame player skips its ticks
// (it catches up by its clock afterwards) and the wait cursor shows. A call
// made while another waits (from an event handled meanwhile) runs at once
// on this thread. An exception the call throws is thrown here. GUI thread
// only.

#include <cstdint>
#include <functional>

namespace quor {

// Grids of this many cells or more take most of a second to convert,
// inflate or search (a site's map has hundreds of millions): that work is
// done while the window stays painted.
constexpr uint64_t kLargeGridCells = uint64_t(8) << 20;

void callWhileRepainting(const std::function<void()>& call);

// The call as callWhileRepainting makes it when `large`, else made at once
// with no event handled: small work keeps its order with the events.
void callWhileRepaintingIf(bool large, const std::function<void()>& call);

// Whether a call is being waited for.
bool repaintedCallRunning();

}  // namespace quor
