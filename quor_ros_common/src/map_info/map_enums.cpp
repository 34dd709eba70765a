/*
 * Converts between the enumerations of the map document and their words through constant name
 * tables in which a word's index is the value of its enumerator. Parsing searches a table and
 * casts the index found, and naming goes the other way with a range check. The tables must
 * therefore keep the order and numbering of the enumerations. Nothing here changes after start-up,
 * so calls may come in any order.
 */
#include "map_info/map_enums.h"

#include <strings.h>

#include <cstring>
#include <iterator>

#include "string/string_slice.h"

namespace {

const char* const kGeometryTypeNames[] = {"none",       "point",           "lineString",  "polygon",
                                          "multiPoint", "multiLineString", "multiPolygon"};
// Index 0 has no text: it never matches and is named "unknown".
const char* const kDockMoveDirectionNames[] = {nullptr, "forward", "backward"};
const char* const kRobotAlignDirectionNames[] = {nullptr, "auto", "front", "left", "right", "back"};
const char* const kIotAreaSubtypeNames[] = {"auto_door", "arrival_notice", "stay_notice"};

// Gives 0 for a null text and for a text that matches nothing, so callers cannot tell these from a
// match at index 0. With the dock directions "backward" gives 2 and "Backward", compared exactly,
// gives 0.
template <size_t N>
int indexOfName(const char* const (&names)[N], const char* text, bool ignoreCase) {
  if (!text)
    return 0;
  for (size_t i = 0; i < N; ++i) {
    // Comparing with a null entry would be undefined.
    if (!names[i])
      continue;
    int difference = ignoreCase ? strcasecmp(names[i], text) : std::strcmp(names[i], text);
    if (difference == 0)
      return int(i);
  }
  return 0;
}

template <size_t N>
const char* nameAt(const char* const (&names)[N], int value, const char* fallback) {
  // The bounds are tested before the table is read.
  if (value < 0 || size_t(value) >= N || !names[value])
    return fallback;
  return names[value];
}

}  // namespace

quor::GeometryType parseGeometryType(const char* text) {
  return quor::GeometryType(indexOfName(kGeometryTypeNames, text, true));
}

quor::DockMoveDirection parseDockMoveDirection(const char* text) {
  return quor::DockMoveDirection(indexOfName(kDockMoveDirectionNames, text, false));
}

quor::RobotAlignDirection parseRobotAlignDirection(const char* text) {
  return quor::RobotAlignDirection(indexOfName(kRobotAlignDirectionNames, text, false));
}

const char* geometryTypeName(int value) {
  return nameAt(kGeometryTypeNames, value, "unknown");
}

const char* dockMoveDirectionName(int value) {
  return nameAt(kDockMoveDirectionNames, value, "unknown");
}

const char* robotAlignDirectionName(int value) {
  return nameAt(kRobotAlignDirectionNames, value, "unknown");
}

IotAreaSubtype parseIotAreaSubtype(const StringSlice& text) {
  for (size_t i = 0; i < std::size(kIotAreaSubtypeNames); ++i) {
    size_t length = std::strlen(kIotAreaSubtypeNames[i]);
    // The length test comes first, so memcmp never reads past the slice.
    if (size_t(text.length()) == length &&
        (length == 0 || std::memcmp(text.data(), kIotAreaSubtypeNames[i], length) == 0))
      return IotAreaSubtype(i);
  }
  return IotAreaSubtype::auto_door;
}

const char* iotAreaSubtypeName(int32_t value) {
  return nameAt(kIotAreaSubtypeNames, value, "none");
}
