#include "tools/navi_frame.h"

#include <type_traits>

namespace quor {

// Frames are made and handed on by value: moving one must never fall back
// to copying, and a frame copy must never allocate through its topic times.
static_assert(std::is_nothrow_move_constructible_v<NaviFrame>);
static_assert(std::is_nothrow_move_assignable_v<NaviFrame>);
static_assert(std::is_trivially_copyable_v<ros::Time>);

}  // namespace quor
