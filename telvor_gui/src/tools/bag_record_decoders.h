#pragma once
// Decoders for lazily kept records (bag_record_source.h): the decoder of the
// load pass, run again on the same record when its message is first used,
// and the handles the pass keeps such messages as.
// A record that can no longer be read (the file changed or went away) gives
// an empty message of the type, never null and never an exception, so a
// frame that said it had a message always has one.
//
// Include only in sources that decode: it pulls in rosbag.

#include <exception>

#include <quor_msgs/bounded_public_layout.h>
#include <rosbag/message_instance.h>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "log/logger.h"
#include "tools/bag_message_record.h"
#include "tools/bag_record_source.h"
#include "tools/lazy_message.h"

namespace quor {

// Logs that a record of the open bag did not decode again.
inline void logRecordNotReadAgain(const BagMessageRecord& record, const char* why) {
  KIVO_LOG(kivo::kLogWarning, "%s message at %u.%09u could not be read again: %s",
           record.getTopic().c_str(), record.getTime().sec, record.getTime().nsec, why);
}

// Decode: boost::shared_ptr<T> (*)(const BagMessageRecord&), the pass's own
// decoding of the record.
template <class T, auto Decode>
boost::shared_ptr<const void> decodeAgainOrEmpty(const BagMessageRecord* record) {
  boost::shared_ptr<const T> decoded;
  if (record != nullptr) {
    try {
      decoded = Decode(*record);
      if (!decoded) {
        logRecordNotReadAgain(*record, "it no longer decodes");
      }
    } catch (const std::exception& e) {
      logRecordNotReadAgain(*record, e.what());
    }
  }
  return decoded ? decoded : boost::make_shared<const T>();
}

// A record decoded as T with its arrays passed over (empty), for
// LazyMessage::peek: what a message says besides its bulk, whatever its
// size. A record that does not decode gives an empty message of the type.
template <class T>
boost::shared_ptr<const void> decodeSkimmedOrEmpty(const BagMessageRecord* record) {
  if (record != nullptr) {
    try {
      if (auto skimmed = record->instantiate<quor_msgs::BoundedPublicLayout<T, true>>()) {
        // Shares the wrapper's ownership; it holds nothing but the message.
        return boost::shared_ptr<const T>(skimmed, &skimmed->message);
      }
      logRecordNotReadAgain(*record, "it no longer decodes");
    } catch (const std::exception& e) {
      logRecordNotReadAgain(*record, e.what());
    }
  }
  return boost::make_shared<const T>();
}

// The bag library's own decoding of a record as T, or the same decoding of
// a record read again.
template <class T, class Record = BagMessageRecord>
boost::shared_ptr<T> instantiateRecord(const Record& record) {
  return record.template instantiate<T>();
}

// The message as its record in `source`, decoded by Decode when first used;
// an empty handle when the source cannot place the message.
template <class T, auto Decode>
LazyMessage<T> recordedMessage(BagRecordSource& source, const rosbag::MessageInstance& message) {
  std::shared_ptr<const LazyRecord> record = source.record(message, &decodeAgainOrEmpty<T, Decode>);
  return record ? LazyMessage<T>(std::move(record)) : LazyMessage<T>();
}

// A large message the pass has decoded once (so that a record that does not
// decode is known now): kept as its record when the source can read it
// again, else as the decoded message. A record that did not decode gives an
// empty handle.
template <class T, auto Decode>
LazyMessage<T> keepLarge(boost::shared_ptr<T> decoded, const rosbag::MessageInstance& message,
                         BagRecordSource* source) {
  if (!decoded) {
    return {};
  }
  if (source != nullptr) {
    if (LazyMessage<T> recorded = recordedMessage<T, Decode>(*source, message)) {
      return recorded;
    }
  }
  return LazyMessage<T>(std::move(decoded));
}

}  // namespace quor
