/*
 * Reads a costmap through its handle, supplying the decoder that skips the cells.
 */
#include "tools/costmap_peek.h"

#include <quor_msgs/costmap_msg.h>

#include "tools/bag_record_decoders.h"

namespace quor {

boost::shared_ptr<const quor_msgs::CostmapMsg> peekCostmap(
    const LazyMessage<quor_msgs::CostmapMsg>& costmap) {
  // A handle without a record, empty or already decoded, never calls this decoder.
  return costmap.peek(&decodeSkimmedOrEmpty<quor_msgs::CostmapMsg>);
}

}  // namespace quor
