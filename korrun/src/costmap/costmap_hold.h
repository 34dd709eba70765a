#pragma once
// CostmapHold: how a cache holds a costmap it made for its callers. A
// costmap of its own of `largeCells` cells and more (a site's map: hundreds
// of megabytes, made again in a fraction of a second) is held only while a
// caller still uses it, so that it does not stay in memory after the tool
// that asked for it ended; a smaller one, or one that is the very object of
// an input or of another product, is kept.

#include <cstdint>
#include <memory>

namespace quor {

class Costmap2D;

class CostmapHold {
 public:
  static constexpr int64_t kLargeCells = int64_t(8) << 20;

  // Holds `costmap` (null too) in place of what was held. `shared` when it
  // is the object of something kept anyway.
  void hold(const std::shared_ptr<Costmap2D>& costmap, bool shared, int64_t largeCells);
  // What is held: null when nothing is, or when every caller let go of a
  // costmap held while used.
  std::shared_ptr<Costmap2D> get() const;
  // Whether a costmap held while used was let go by every caller, so that
  // the cache must make it again.
  bool released() const { return _whileUsed && _used.expired(); }
  void reset() { *this = {}; }

 private:
  std::shared_ptr<Costmap2D> _kept;
  std::weak_ptr<Costmap2D> _used;
  bool _whileUsed = false;
};

}  // namespace quor
