#pragma once
// PathReader: the reader of "/primary_path" and "/path" (each topic with its
// own message and value): quor_msgs::Path2D, then the plain ROS path.

#include <nav_msgs/Path.h>
#include <quor_msgs/path2d.h>

#include "messages/message_family_reader.h"
#include "messages/path_family.h"

namespace telvor_gui {

using PathReader =
    MessageFamily<quor_msgs::Path2D, StoredLayout<quor_msgs::Path2D, kPathFormatLatest>,
                  ConvertedLayout<nav_msgs::Path, kPathFormatV1, &convertPath>>;

}  // namespace telvor_gui
