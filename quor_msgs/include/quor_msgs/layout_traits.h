#pragma once
// ROS message traits of one hand-written layout: data-type name and MD5 text.
//
// The MD5 text is the layout's only identity: rosbag's typed instantiation
// decodes a record as the layout only when the record's MD5 text equals it
// byte for byte. The data-type name and definition are never consulted when
// reading; the definition is left empty. Use at global namespace scope:
//
//   QUOR_MSGS_LAYOUT_TRAITS(quor_msgs::Alerts, "quor_msgs/Alerts", quor_msgs::layout_md5::kAlerts)

#include <ros/message_traits.h>

#define QUOR_MSGS_LAYOUT_TRAITS(Type, dataTypeName, md5Text)  \
  namespace ros {                                             \
  namespace message_traits {                                  \
  template <>                                                 \
  struct IsMessage<Type> : TrueType {};                       \
  template <>                                                 \
  struct IsMessage<const Type> : TrueType {};                 \
  template <>                                                 \
  struct MD5Sum<Type> {                                       \
    static const char* value() { return md5Text; }            \
    static const char* value(const Type&) { return value(); } \
  };                                                          \
  template <>                                                 \
  struct DataType<Type> {                                     \
    static const char* value() { return dataTypeName; }       \
    static const char* value(const Type&) { return value(); } \
  };                                                          \
  template <>                                                 \
  struct Definition<Type> {                                   \
    static const char* value() { return ""; }                 \
    static const char* value(const Type&) { return value(); } \
  };                                                          \
  }                                                           \
  }
