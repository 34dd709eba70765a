#pragma once
// peekCostmap: a kept costmap message's header and metadata, for readers of
// those alone (its origin, its size): the message when it is in memory,
// else a large record read and decoded without its cells, and not kept
// (LazyMessage::peek). A costmap of hundreds of megabytes given back by the
// bag is not decoded again for them.

#include <boost/shared_ptr.hpp>

#include "messages/message_fwd.h"
#include "tools/lazy_message.h"

namespace quor {

// Null for an empty handle; an empty message when the record can no longer
// be read. The cells of a large record are there only when the message was
// in memory.
boost::shared_ptr<const quor_msgs::CostmapMsg> peekCostmap(
    const LazyMessage<quor_msgs::CostmapMsg>& costmap);

}  // namespace quor
