#pragma once
// BagLoadProgress: how far a pass over a bag has come (the load, a dump, a
// snapshot, an export), in bytes of the bag, told to whoever shows it, who
// may ask the pass to stop. The pass reports once with 0 before the first
// message, now and then during the pass, and with `done` equal to `total`
// when it has ended; a pass asked to stop fails as cancelled.

#include "progress/work_progress.h"

namespace quor {

using BagLoadProgress = kivo::WorkProgress;

}  // namespace quor
