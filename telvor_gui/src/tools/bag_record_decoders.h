#pragma once
// Decoders for lazily kept records (bag_record_source.h): the decoder of the
// load pass, run again on the same record when its message is first used,
// and the handles the pass keeps such messages as.
// A record that can no longer be read (the file changed or went away) gives
// an empty message of the type and a warning, never null and never an
// exception, so a frame that said it had a message always has one.
//
// Include only in sources that decode: it pulls in rosbag.

#include <exception>

#include <rosbag/message_instance.h>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "log/logger.h"
#include "tools/bag_record_source.h"
#include "tools/lazy_message.h"

namespace quor {

// Logs that a record of the open bag could not be read again.
inline void logRecordNotReadAgain(const rosbag::MessageInstance& message, const char* why) {
  KIVO_LOG(kivo::kLogWarning, "%s message at %u.%09u could not be read again: %s",
           message.getTopic().c_str(), message.getTime().sec, message.getTime().nsec, why);
}

template <class T, auto Decode>
boost::shared_ptr<const void> decodeAgainOrEmpty(const rosbag::MessageInstance& message) {
  boost::shared_ptr<const T> decoded;
  try {
    decoded = Decode(message);
    if (!decoded) {
      logRecordNotReadAgain(message, "it no longer decodes");
    }
  } catch (const std::exception& e) {
    logRecordNotReadAgain(message, e.what());
  }
  return decoded ? decoded : boost::make_shared<const T>();
}

// The bag library's own decoding of a record as T.
template <class T>
boost::shared_ptr<T> instantiateRecord(const rosbag::MessageInstance& message) {
  return message.instantiate<T>();
}

// The message as its record in `source`, decoded by Decode when first used.
template <class T, auto Decode>
LazyMessage<T> recordedMessage(BagRecordSource& source, const rosbag::MessageInstance& message) {
  return LazyMessage<T>(source.record(message, &decodeAgainOrEmpty<T, Decode>));
}

// A large message the pass has decoded once (so that a record that does not
// decode is known now): kept as its record when the bag stays open, else
// as the decoded message. A record that did not decode gives an empty
// handle.
template <class T, auto Decode>
LazyMessage<T> keepLarge(boost::shared_ptr<T> decoded, const rosbag::MessageInstance& message,
                         BagRecordSource* source) {
  if (!decoded) {
    return {};
  }
  if (!source) {
    return LazyMessage<T>(std::move(decoded));
  }
  return recordedMessage<T, Decode>(*source, message);
}

}  // namespace quor
