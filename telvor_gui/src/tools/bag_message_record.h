#pragma once
// BagMessageRecord: one message record of a loaded bag, read again from its
// chunk by the bag's record source (bag_record_source.h), with the
// connection it was recorded on. It answers what the decoders ask of a
// rosbag::MessageInstance (topic, time, MD5 sum, size, instantiate), and
// decodes as rosbag does: the same MD5 match, the same hook before
// deserialising, the same bytes; so a message decoded from it equals the
// one the load pass decoded, bit for bit.
//
// A view: the bytes belong to the source's chunk cache and stay valid only
// until the source reads another chunk. Include only in sources that decode:
// it pulls in ROS serialisation.

#include <cstdint>
#include <string>

#include <ros/message_traits.h>
#include <ros/serialization.h>
#include <ros/time.h>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

namespace quor {

// A connection of the bag as rosbag read it from the bag's index.
struct BagConnection {
  std::string topic;
  std::string dataType;
  std::string md5Sum;
  boost::shared_ptr<ros::M_string> header;
};

class BagMessageRecord {
 public:
  BagMessageRecord(const BagConnection& connection, const ros::Time& time, const uint8_t* data,
                   uint32_t size)
      : _connection(connection), _time(time), _data(data), _size(size) {}

  const std::string& getTopic() const { return _connection.topic; }
  const std::string& getDataType() const { return _connection.dataType; }
  const std::string& getMD5Sum() const { return _connection.md5Sum; }
  const ros::Time& getTime() const { return _time; }
  uint32_t size() const { return _size; }

  // Null when the record's MD5 sum is not T's.
  template <class T>
  boost::shared_ptr<T> instantiate() const {
    const std::string md5 = ros::message_traits::MD5Sum<T>::value();
    if (md5 != "*" && md5 != _connection.md5Sum) {
      return nullptr;
    }
    boost::shared_ptr<T> message = boost::make_shared<T>();
    ros::serialization::PreDeserializeParams<T> params;
    params.message = message;
    params.connection_header = _connection.header;
    ros::serialization::PreDeserialize<T>::notify(params);
    ros::serialization::IStream stream(const_cast<uint8_t*>(_data), _size);
    ros::serialization::deserialize(stream, *message);
    return message;
  }

 private:
  const BagConnection& _connection;
  ros::Time _time;
  const uint8_t* _data;
  uint32_t _size;
};

}  // namespace quor
