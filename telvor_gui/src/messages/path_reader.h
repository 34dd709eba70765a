#pragma once
// PathReader: the reader of "/primary_path" and "/path" (each topic with its
// own message and value): quor_msgs::Path2D, then the plain ROS path, read
// through the bounded reader and converted.

#include <nav_msgs/Path.h>
#include <quor_msgs/path2d.h>

#include "messages/message_family_reader.h"
#include "messages/path_family.h"
#include "messages/public_layout_decode.h"

namespace telvor_gui {

using PathReader = MessageFamily<
    quor_msgs::Path2D, StoredLayout<quor_msgs::Path2D, kPathFormatLatest>,
    ConvertedLayout<quor_msgs::BoundedPublicLayout<nav_msgs::Path>, kPathFormatV1,
                    &convertPublicLayout<&convertPath, quor_msgs::Path2D, nav_msgs::Path>>>;

}  // namespace telvor_gui
