#pragma once
// LazyMessage<T>: one decoded message of a loaded bag, held either as the
// decoded message itself or as the place of its record in the bag, which is
// read and decoded again when the message is first used (load()).
//
// The loaded bag keeps its large messages (scans, clouds, costmaps, grids,
// images) this way: the load pass decodes each once to know that it decodes,
// then lets it go, so a bag of gigabytes is not held twice in memory, and a
// bag being replaced gives back what it can read again. Decoding again runs
// the very decoder of the pass on the same bytes, so a message loaded later
// equals the one the pass saw, bit for bit.
//
// A plain value, as cheap to copy as a shared pointer. Two handles are equal
// when they name the same message (the same record, or the same decoded
// object). load() returns the decoded message, shared: the same object for
// as long as anyone holds it or the bag keeps it among its recent ones
// (bag_record_source.h). It never returns null for a present message: when
// its record can no longer be read (the file changed under the program) it
// returns an empty message of the type and logs a warning.
//
//   if (frame.lowResCostmap) {
//     quor_msgs::CostmapMsgConstPtr costmap = frame.lowResCostmap.load();
//     draw(*costmap);
//   }
//
// GUI thread only, like the bag it reads.

#include <memory>
#include <variant>

#include <boost/shared_ptr.hpp>

namespace quor {

class BagMessageRecord;

// The record of a bag behind a LazyMessage handle (bag_record_source.cpp).
class LazyRecord {
 public:
  // Decodes a record (null when it could not be read); never returns null.
  using Decoder = boost::shared_ptr<const void> (*)(const BagMessageRecord* record);

  virtual ~LazyRecord() = default;
  // The decoded message; never null.
  virtual boost::shared_ptr<const void> load() const = 0;
  // The message in memory when it is, else a large record decoded by
  // `decode` and not kept; never null. A small record, or what is not a
  // record of a bag, loads whole.
  virtual boost::shared_ptr<const void> peek(Decoder) const { return load(); }
  // What makes two handles equal: the decoded object or the record.
  virtual const void* identity() const = 0;
  // Whether the message is in memory now.
  virtual bool isLoaded() const = 0;
};

template <class T>
class LazyMessage {
 public:
  LazyMessage() = default;
  // Holds a decoded message; a null one gives an empty handle.
  LazyMessage(boost::shared_ptr<const T> message)  // NOLINT: a message is a handle
      : _value(std::move(message)) {}
  LazyMessage(boost::shared_ptr<T> message)  // NOLINT
      : LazyMessage(boost::shared_ptr<const T>(std::move(message))) {}
  // A record whose load() yields a T.
  explicit LazyMessage(std::shared_ptr<const LazyRecord> record) : _value(std::move(record)) {}

  explicit operator bool() const {
    const LazyRecord* record = _record();
    return record != nullptr || _held() != nullptr;
  }
  // The decoded message, read from the bag when needed; null for an empty
  // handle only.
  boost::shared_ptr<const T> load() const {
    const LazyRecord* record = _record();
    return record ? boost::static_pointer_cast<const T>(record->load()) : _held();
  }
  // For a reader of a message's header and metadata: the message when it
  // is in memory, else, for a large record, the record decoded by `skim`,
  // which passes the arrays over (decodeSkimmedOrEmpty), and let go after
  // use: reading the origin of a costmap of hundreds of megabytes does not
  // decode its cells nor keep anything. A small record loads as load()
  // does. Null for an empty handle only.
  boost::shared_ptr<const T> peek(LazyRecord::Decoder skim) const {
    const LazyRecord* record = _record();
    return record ? boost::static_pointer_cast<const T>(record->peek(skim)) : _held();
  }
  // Whether load() would read nothing from the bag.
  bool isLoaded() const {
    const LazyRecord* record = _record();
    return record == nullptr || record->isLoaded();
  }
  void reset() { _value = boost::shared_ptr<const T>(); }

  bool operator==(const LazyMessage& other) const { return identity() == other.identity(); }
  bool operator!=(const LazyMessage& other) const { return !(*this == other); }

 private:
  const void* identity() const {
    const LazyRecord* record = _record();
    return record ? record->identity() : _held().get();
  }
  const LazyRecord* _record() const {
    const auto* record = std::get_if<std::shared_ptr<const LazyRecord>>(&_value);
    return record != nullptr ? record->get() : nullptr;
  }
  const boost::shared_ptr<const T>& _held() const {
    static const boost::shared_ptr<const T> kNone;
    const auto* held = std::get_if<boost::shared_ptr<const T>>(&_value);
    return held != nullptr ? *held : kNone;
  }

  // A decoded message is held as it is: most of a bag's messages are, one
  // handle each, and a record around each would cost as much as many of
  // them.
  std::variant<boost::shared_ptr<const T>, std::shared_ptr<const LazyRecord>> _value;
};

}  // namespace quor
