/*
 * Chooses a strong or a weak reference when a costmap is stored, and reads back through that
 * choice.
 */
#include "costmap/costmap_hold.h"

#include "costmap/costmap_2d.h"

namespace quor {

void CostmapHold::hold(const std::shared_ptr<Costmap2D>& costmap, bool shared,
                       int64_t largeCells) {
  // A null costmap counts as kept, so released() stays false for it.
  _whileUsed = costmap && !shared && costmap->cellCount() >= largeCells;
  _kept = _whileUsed ? nullptr : costmap;
  _used = _whileUsed ? costmap : nullptr;
}

std::shared_ptr<Costmap2D> CostmapHold::get() const {
  return _whileUsed ? _used.lock() : _kept;
}

}  // namespace quor
