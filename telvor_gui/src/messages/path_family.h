#pragma once
// The path family on "/primary_path" and "/path" (each topic with its own
// message and value): the conversion of the plain ROS path of older robots
// into quor_msgs::Path2D and the label of its MessageFormat values (the
// field views show it inside "%1m, %2pts (%3 format)"). No predicate. The
// reader is PathReader (path_reader.h); "/local_path" is read as
// quor_msgs::Path2D only.

#include <memory>

#include "messages/message_format.h"
#include "messages/message_fwd.h"
#include "string/string_slice.h"

namespace nav_msgs {
template <class ContainerAllocator>
struct Path_;
typedef Path_<std::allocator<void>> Path;
}  // namespace nav_msgs

namespace telvor_gui {

constexpr MessageFormat kPathFormatV1 = 2;
constexpr MessageFormat kPathFormatLatest = 3;

// Header copied; carried_word 0 and color (1, 0, 1, 1); one point per pose
// in order: x and y the position rounded to float32, yaw that of the
// orientation (its components rounded to float32 first). Position z and the
// poses' headers are dropped. Cannot fail.
void convertPath(quor_msgs::Path2D& out, const nav_msgs::Path& in);

// "none", "incompatible", "old v1", "latest", else "[unknown]".
StringSlice pathFormatText(MessageFormat format);

}  // namespace telvor_gui
