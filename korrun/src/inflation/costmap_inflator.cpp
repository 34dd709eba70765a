#include "inflation/costmap_inflator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <new>
#include <vector>

#include <sys/mman.h>

#include "image/kivo_image_u8.h"
#include "inflation/inflation_cost_functions.h"

namespace quor {

namespace {

constexpr uint32_t kDropped = UINT32_MAX;

// Zeroed working memory for the marks and the queue. Large buffers are
// mapped directly in 2 MiB-aligned spans and offered to the kernel as huge
// pages: an inflation touches every page of its marks once, and taking
// those in 2 MiB faults instead of 4 KiB ones saves a large share of the
// time of a whole-map inflation. Small buffers come from calloc.
class ZeroedBuffer {
 public:
  explicit ZeroedBuffer(size_t bytes) : _bytes(bytes) {
    if (bytes < kMapThreshold) {
      _data = std::calloc(bytes ? bytes : 1, 1);
      if (!_data)
        throw std::bad_alloc();
      return;
    }
    _mappedBytes = bytes + kHugePage;
    void* span =
        mmap(nullptr, _mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (span == MAP_FAILED)
      throw std::bad_alloc();
    _mapped = span;
    const uintptr_t start = (uintptr_t(span) + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    _data = reinterpret_cast<void*>(start);
    madvise(_data, (bytes + kHugePage - 1) & ~size_t(kHugePage - 1), MADV_HUGEPAGE);
  }
  ZeroedBuffer(const ZeroedBuffer&) = delete;
  ZeroedBuffer& operator=(const ZeroedBuffer&) = delete;
  ~ZeroedBuffer() {
    if (_mapped)
      munmap(_mapped, _mappedBytes);
    else
      std::free(_data);
  }
  void* data() const { return _data; }
  size_t size() const { return _bytes; }

 private:
  static constexpr size_t kHugePage = size_t(2) << 20;
  static constexpr size_t kMapThreshold = size_t(4) << 20;
  size_t _bytes;
  void* _data = nullptr;
  void* _mapped = nullptr;
  size_t _mappedBytes = 0;
};

// A queued cell: its pixel index, column, and its offset from the source it
// was reached from. The row is never needed: the row tests are index tests.
// The compact form serves images up to 65535 pixels wide and radii up to
// 126 cells, which covers every map of the system in 8 bytes per entry.
struct CompactEntry {
  uint32_t index;
  uint16_t x;
  int8_t dx;
  int8_t dy;
};
struct WideEntry {
  uint32_t index;
  int32_t x;
  int32_t dx;
  int32_t dy;
};
// The entry of the tiled path: the cell and the index of its signed offset
// from its source in the offset tables.
struct TiledEntry {
  uint16_t x;
  uint16_t y;
  uint16_t offset;
  uint16_t unused;
};
static_assert(sizeof(CompactEntry) == 8 && sizeof(TiledEntry) == 8, "entries are 8 bytes");

// Marks of the tiled path, one byte per cell in 8 x 8 tiles (one cache line
// each), so that a wavefront running along a column touches a new line
// every eight rows instead of every row.
class TiledMarks {
 public:
  TiledMarks(int32_t width, int32_t height)
      : _tilesX((size_t(width) + 7) / 8),
        _buffer(_tilesX * ((size_t(height) + 7) / 8) * 64),
        _marks(static_cast<uint8_t*>(_buffer.data())) {}
  uint8_t& operator()(uint32_t x, uint32_t y) const {
    return _marks[(((y >> 3) * _tilesX + (x >> 3)) << 6) | ((y & 7) << 3) | (x & 7)];
  }
  // The eight marks of row y in the tile holding column x (x a multiple of 8).
  const uint8_t* tileRow(uint32_t x, uint32_t y) const { return &(*this)(x, y); }

 private:
  size_t _tilesX;
  ZeroedBuffer _buffer;
  uint8_t* _marks;
};

// The distance bins, one per distinct kernel distance in increasing order.
// Each bin is a chain of fixed-size blocks; a walked block goes back to a
// free list at once, so memory follows the live wavefront (the cells of
// about one cell's width of distance) rather than everything ever queued.
template <class Entry>
class BinQueue {
 public:
  static constexpr uint32_t kBlockEntries = 4096;

  struct Block {
    Block* next;
    uint32_t count;
    Entry entries[kBlockEntries];
  };

  explicit BinQueue(size_t binCount) : _bins(binCount) {}
  BinQueue(const BinQueue&) = delete;
  BinQueue& operator=(const BinQueue&) = delete;
  ~BinQueue() = default;

  void push(uint32_t rank, const Entry& entry) {
    Bin& bin = _bins[rank];
    Block* tail = bin.tail;
    if (!tail || tail->count == kBlockEntries) {
      Block* block = _takeBlock();
      if (tail)
        tail->next = block;
      else
        bin.head = block;
      bin.tail = block;
      tail = block;
    }
    tail->entries[tail->count++] = entry;
  }

  // Calls process(entry) for every entry of the bin in order, including
  // entries that process itself appends to this bin, releasing each block
  // once it is walked. prefetch(entry) is called some entries ahead of
  // process, so that the cell's memory is on its way when it is needed.
  template <class Process, class Prefetch>
  void drain(uint32_t rank, Process&& process, Prefetch&& prefetch) {
    constexpr uint32_t kAhead = 16;
    Bin& bin = _bins[rank];
    Block* block = bin.head;
    while (block) {
      for (uint32_t i = 0; i < block->count; ++i) {
        if (i + kAhead < block->count)
          prefetch(block->entries[i + kAhead]);
        process(block->entries[i]);
      }
      Block* next = block->next;
      bin.head = next;
      if (!next)
        bin.tail = nullptr;
      _giveBack(block);
      block = next;
    }
  }

 private:
  struct Bin {
    Block* head = nullptr;
    Block* tail = nullptr;
  };

  // Blocks are cut from slabs that grow with the queue and are all freed
  // with it; a walked block goes back to the spare list for reuse.
  Block* _takeBlock() {
    Block* block = _spare;
    if (block) {
      _spare = block->next;
    } else {
      if (_slabUsed == _slabBlocks) {
        _slabBlocks = std::min<size_t>(_slabBlocks ? _slabBlocks * 2 : 8, kMaxSlabBlocks);
        _slabs.emplace_back(_slabBlocks * sizeof(Block));
        _slabUsed = 0;
      }
      block = static_cast<Block*>(_slabs.back().data()) + _slabUsed++;
    }
    block->next = nullptr;
    block->count = 0;
    return block;
  }
  void _giveBack(Block* block) {
    block->next = _spare;
    _spare = block;
  }
  static constexpr size_t kMaxSlabBlocks = 256;

  std::vector<Bin> _bins;
  Block* _spare = nullptr;
  std::deque<ZeroedBuffer> _slabs;
  size_t _slabBlocks = 0;
  size_t _slabUsed = 0;
};

}  // namespace

struct CostmapInflator::Impl {
  InflationCostFunction costFunction;
  uint8_t sourceCost = kLethalCost;
  CostmapInflatorParams params;
  int32_t cellInflationRadius = 0;
  int64_t kernelSize = 0;
  // kernelSize x kernelSize tables by (row offset, column offset).
  std::vector<uint8_t> costKernel;
  std::vector<float> distanceKernel;
  // The bin of each offset: the rank of its distance among the distinct
  // kernel distances within the radius, or kDropped beyond it.
  std::vector<uint32_t> rankKernel;
  uint32_t rankCount = 0;
  // Tables by signed offset, (dy + R + 1) * offsetStride + (dx + R + 1): the
  // rank (kTiledDropped beyond the radius) for the tiled path, and the cost
  // of each rank.
  int64_t offsetStride = 0;
  std::vector<uint8_t> rankBySignedOffset;
  std::vector<uint8_t> costByRank;
  kivo::WorkProgress* progress = nullptr;

  // The reports of a run, in thousandths: the seed scan by rows, then the
  // bins by rank, then the tiled path's final sweep by rows. Each is false
  // when the progress asks the run to stop.
  bool reportSeedRow(int32_t row, const CellWindow& grown) const {
    return !progress || (row - grown.y0) % 256 != 0 ||
           progress->onWorkProgress(
               uint64_t(300) * uint64_t(row - grown.y0) / uint64_t(grown.y1 - grown.y0), 1000);
  }
  bool reportRank(uint32_t rank) const {
    return !progress || progress->onWorkProgress(
                            300 + uint64_t(600) * rank / std::max<uint32_t>(rankCount, 1), 1000);
  }
  bool reportEnd() const { return !progress || progress->onWorkProgress(1000, 1000); }
  bool reportSweepRow(int32_t row, int32_t height) const {
    return !progress || row % 256 != 0 ||
           progress->onWorkProgress(900 + uint64_t(100) * uint64_t(row) / uint64_t(height), 1000);
  }

  CostValue cost(float distanceInCells) const {
    return costFunction ? costFunction(distanceInCells, params)
                        : builtInInflationCost(distanceInCells, params);
  }

  // False when the progress asked the run to stop.
  template <class Entry, class Mark, bool kHasFunction>
  bool run(uint8_t* pixels, int32_t width, int32_t height, const CellWindow& grown) const;
  template <bool kHasFunction>
  bool runTiled(uint8_t* pixels, int32_t width, int32_t height, const CellWindow& grown) const;
};

namespace {

// Tiled marks: 0 never offered, 1 + rank while waiting in a bin, and
// kTiledProcessed + rank once processed; the rank gives the cost.
constexpr uint8_t kTiledProcessed = 128;
constexpr uint8_t kTiledDropped = 255;
constexpr uint32_t kMaxTiledRanks = 127;

}  // namespace

CostmapInflator::CostmapInflator(const CostmapInflatorParams& params,
                                 InflationCostFunction costFunction)
    : _impl(new Impl) {
  Impl& impl = *_impl;
  impl.costFunction = std::move(costFunction);
  impl.params = params;
  float cells = 0.0f;
  if (params.resolution > 0.0f)
    cells = std::max(params.inflationRadius / params.resolution, 0.0f);
  if (!(cells < float(kMaxCellInflationRadius)))
    cells = float(kMaxCellInflationRadius);
  impl.cellInflationRadius = int32_t(cells);
  impl.kernelSize = int64_t(impl.cellInflationRadius) + 2;

  const int64_t k = impl.kernelSize;
  const float radius = float(impl.cellInflationRadius);
  impl.costKernel.resize(size_t(k * k));
  impl.distanceKernel.resize(size_t(k * k));
  impl.rankKernel.assign(size_t(k * k), kDropped);
  std::vector<float> kept;
  for (int64_t i = 0; i < k; ++i) {
    for (int64_t j = 0; j < k; ++j) {
      const float distance = std::hypot(float(j), float(i));
      impl.distanceKernel[size_t(i * k + j)] = distance;
      impl.costKernel[size_t(i * k + j)] = impl.cost(distance);
      if (!(distance > radius))
        kept.push_back(distance);
    }
  }
  // Bins are keyed by exact float distances: offsets whose distances are
  // equal as floats share a bin, and only those.
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  impl.rankCount = uint32_t(kept.size());
  for (size_t n = 0; n < impl.distanceKernel.size(); ++n) {
    const float distance = impl.distanceKernel[n];
    if (distance > radius)
      continue;
    impl.rankKernel[n] =
        uint32_t(std::lower_bound(kept.begin(), kept.end(), distance) - kept.begin());
  }
  if (impl.rankCount <= kMaxTiledRanks) {
    const int64_t reach = k - 1;
    impl.offsetStride = 2 * reach + 1;
    impl.rankBySignedOffset.assign(size_t(impl.offsetStride * impl.offsetStride), kTiledDropped);
    impl.costByRank.assign(impl.rankCount, 0);
    for (int64_t dy = -reach; dy <= reach; ++dy)
      for (int64_t dx = -reach; dx <= reach; ++dx) {
        const size_t kernelIndex = size_t(std::abs(dy) * k + std::abs(dx));
        const uint32_t rank = impl.rankKernel[kernelIndex];
        if (rank == kDropped)
          continue;
        impl.rankBySignedOffset[size_t((dy + reach) * impl.offsetStride + dx + reach)] =
            uint8_t(rank);
        impl.costByRank[rank] = impl.costKernel[kernelIndex];
      }
  }
}

CostmapInflator::~CostmapInflator() = default;

void CostmapInflator::setSourceCost(uint8_t cost) {
  _impl->sourceCost = cost;
}

uint8_t CostmapInflator::sourceCost() const {
  return _impl->sourceCost;
}

const CostmapInflatorParams& CostmapInflator::params() const {
  return _impl->params;
}

void CostmapInflator::setProgress(kivo::WorkProgress* progress) {
  _impl->progress = progress;
}

int32_t CostmapInflator::cellInflationRadius() const {
  return _impl->cellInflationRadius;
}

CostValue CostmapInflator::computeCost(float distanceInCells) const {
  return _impl->cost(distanceInCells);
}

bool CostmapInflator::inflate(KivoImageU8* image, const CellWindow& window) {
  if (!image)
    return true;
  return inflatePixels(image->pixels(), image->width(), image->height(), window);
}

sp<KivoImageU8> CostmapInflator::inflateToImage(const KivoImageU8& source,
                                                const CellWindow& window) {
  sp<KivoImageU8> copy = KivoImageU8::makeCopy(source);
  if (copy && !inflate(copy.get(), window))
    return nullptr;
  return copy;
}

bool CostmapInflator::inflatePixels(uint8_t* pixels, int32_t width, int32_t height,
                                    const CellWindow& window) {
  if (!pixels || width <= 0 || height <= 0)
    return true;
  const int64_t r = _impl->cellInflationRadius;
  CellWindow grown;
  grown.x0 = int32_t(std::max<int64_t>(0, int64_t(window.x0) - r));
  grown.y0 = int32_t(std::max<int64_t>(0, int64_t(window.y0) - r));
  grown.x1 = int32_t(std::min<int64_t>(width, int64_t(window.x1) + r));
  grown.y1 = int32_t(std::min<int64_t>(height, int64_t(window.y1) + r));
  if (grown.x1 <= grown.x0 || grown.y1 <= grown.y0)
    return true;

  const bool function = bool(_impl->costFunction);
  if (_impl->rankCount <= kMaxTiledRanks && width <= 65535 && height <= 65535) {
    const bool whole = function ? _impl->runTiled<true>(pixels, width, height, grown)
                                : _impl->runTiled<false>(pixels, width, height, grown);
    return whole && _impl->reportEnd();
  }
  // The smallest entry and mark types that hold the image and the bins.
  const bool compact = r + 1 <= 127 && width <= 65535;
  const uint32_t ranks = _impl->rankCount;
  auto dispatch = [&](auto entryTag) {
    using Entry = decltype(entryTag);
    if (ranks + 1 < UINT8_MAX) {
      return function ? _impl->run<Entry, uint8_t, true>(pixels, width, height, grown)
                      : _impl->run<Entry, uint8_t, false>(pixels, width, height, grown);
    }
    if (ranks + 1 < UINT16_MAX) {
      return function ? _impl->run<Entry, uint16_t, true>(pixels, width, height, grown)
                      : _impl->run<Entry, uint16_t, false>(pixels, width, height, grown);
    }
    return function ? _impl->run<Entry, uint32_t, true>(pixels, width, height, grown)
                    : _impl->run<Entry, uint32_t, false>(pixels, width, height, grown);
  };
  const bool whole = compact ? dispatch(CompactEntry{}) : dispatch(WideEntry{});
  return whole && _impl->reportEnd();
}

// The wavefront. Marks hold 0 for a cell never offered, kProcessed once it
// is processed, and rank + 1 while it waits in a bin. An offer that cannot
// be the cell's first processing is not queued at all: one at a rank not
// below the cell's pending rank (the pending entry comes first), and one
// below the rank being walked (that bin is finished; a queue keyed by
// distance would never return to it). Seeds are not queued either: the
// seed scan processes them in seeding order as it finds them, and offers to
// seeds not yet scanned are dropped since those will be processed first.
// The cells processed, their order and their sources are therefore exactly
// those of a distance-keyed queue that holds every offer.
template <class Entry, class Mark, bool kHasFunction>
bool CostmapInflator::Impl::run(uint8_t* pixels, int32_t width, int32_t height,
                                const CellWindow& grown) const {
  constexpr Mark kProcessed = std::numeric_limits<Mark>::max();
  const size_t cellCount = size_t(width) * size_t(height);
  const ZeroedBuffer marks(cellCount * sizeof(Mark));
  BinQueue<Entry> queue(rankCount);

  const size_t k = size_t(kernelSize);
  const uint8_t* costs = costKernel.data();
  const uint32_t* ranks = rankKernel.data();
  const uint8_t seed = sourceCost;
  const size_t w = size_t(width);
  const size_t lastRowStart = cellCount - w;
  Mark* mark = static_cast<Mark*>(marks.data());

  auto paint = [pixels](size_t index, uint8_t cost) {
    if (kHasFunction) {
      pixels[index] = cost;
    } else {
      const uint8_t old = pixels[index];
      if (old == kUnknownCost && cost >= kInscribedCost)
        pixels[index] = cost;
      else if (cost > old)
        pixels[index] = cost;
    }
  };
  auto offer = [&](uint32_t current, size_t index, int32_t x, int32_t dx, int32_t dy) {
    const Mark m = mark[index];
    if (m == kProcessed)
      return;
    const uint32_t rank = ranks[size_t(std::abs(dy)) * k + size_t(std::abs(dx))];
    if (rank == kDropped || rank < current)
      return;
    if (m != 0 && uint32_t(m) - 1 <= rank)
      return;
    mark[index] = Mark(rank + 1);
    Entry entry;
    entry.index = uint32_t(index);
    entry.x = decltype(entry.x)(x);
    entry.dx = decltype(entry.dx)(dx);
    entry.dy = decltype(entry.dy)(dy);
    queue.push(rank, entry);
  };

  // Distance 0: the seeds, processed as the row-by-row scan finds them.
  const uint8_t sourceCostValue = costs[0];
  for (int32_t y = grown.y0; y < grown.y1; ++y) {
    if (!reportSeedRow(y, grown))
      return false;
    uint8_t* row = pixels + size_t(y) * w;
    int32_t x = grown.x0;
    while (x < grown.x1) {
      const void* found = std::memchr(row + x, seed, size_t(grown.x1 - x));
      if (!found)
        break;
      x = int32_t(static_cast<const uint8_t*>(found) - row);
      const size_t index = size_t(y) * w + size_t(x);
      mark[index] = kProcessed;
      paint(index, sourceCostValue);
      if (x > 0)
        offer(0, index - 1, x - 1, -1, 0);
      if (y > 0)
        offer(0, index - w, x, 0, -1);
      if (x + 1 < width && !(x + 1 < grown.x1 && row[x + 1] == seed))
        offer(0, index + 1, x + 1, 1, 0);
      if (y + 1 < height && !(y + 1 < grown.y1 && row[x + w] == seed))
        offer(0, index + w, x, 0, 1);
      ++x;
    }
  }

  for (uint32_t rank = 1; rank < rankCount; ++rank) {
    if (!reportRank(rank))
      return false;
    queue.drain(
        rank,
        [&](const Entry& entry) {
          const size_t index = entry.index;
          if (mark[index] == kProcessed)
            return;
          mark[index] = kProcessed;
          const int32_t dx = entry.dx;
          const int32_t dy = entry.dy;
          const int32_t x = entry.x;
          paint(index, costs[size_t(std::abs(dy)) * k + size_t(std::abs(dx))]);
          if (x > 0)
            offer(rank, index - 1, x - 1, dx - 1, dy);
          if (index >= w)
            offer(rank, index - w, x, dx, dy - 1);
          if (x + 1 < width)
            offer(rank, index + 1, x + 1, dx + 1, dy);
          if (index < lastRowStart)
            offer(rank, index + w, x, dx, dy + 1);
        },
        [&](const Entry& entry) {
          __builtin_prefetch(mark + entry.index, 1);
          __builtin_prefetch(pixels + entry.index, 1);
        });
  }
  return true;
}

// The same wavefront for radii with at most 127 distinct distances (up to
// about 19 cells), tuned for memory traffic: marks are tiled, entries carry
// the signed offset so that neighbours need no absolute values, and no pixel
// is written during propagation. A processed cell records its rank, and one
// sweep at the end writes every processed pixel from the cost of its rank.
// Nothing reads a processed pixel before that: the seed scan only looks at
// pixels it has not processed yet, and each pixel's rule sees its original
// value either way.
template <bool kHasFunction>
bool CostmapInflator::Impl::runTiled(uint8_t* pixels, int32_t width, int32_t height,
                                     const CellWindow& grown) const {
  const TiledMarks marks(width, height);
  BinQueue<TiledEntry> queue(rankCount);
  const uint8_t* ranks = rankBySignedOffset.data();
  const int32_t stride = int32_t(offsetStride);
  const int32_t centre = int32_t((offsetStride * offsetStride) / 2);
  const uint8_t seed = sourceCost;
  const size_t w = size_t(width);

  auto offer = [&](uint32_t current, uint32_t x, uint32_t y, int32_t offset) {
    const uint8_t rank = ranks[offset];
    if (rank == kTiledDropped || rank < current)
      return;
    uint8_t& mark = marks(x, y);
    if (mark >= kTiledProcessed || (mark != 0 && uint32_t(mark) - 1 <= rank))
      return;
    mark = uint8_t(rank + 1);
    queue.push(rank, TiledEntry{uint16_t(x), uint16_t(y), uint16_t(offset), 0});
  };

  // Pixels are not written during propagation, so a neighbour inside the
  // window that holds the source cost is a seed: one already processed
  // (left, below) or one the scan processes before any bin (right, above).
  // Either way it needs no offer, and its mark need not be read.
  for (int32_t y = grown.y0; y < grown.y1; ++y) {
    if (!reportSeedRow(y, grown))
      return false;
    const uint8_t* row = pixels + size_t(y) * w;
    const bool belowInWindow = y > grown.y0;
    const bool aboveInWindow = y + 1 < grown.y1;
    int32_t x = grown.x0;
    while (x < grown.x1) {
      if (row[x] != seed) {
        const void* found = std::memchr(row + x, seed, size_t(grown.x1 - x));
        if (!found)
          break;
        x = int32_t(static_cast<const uint8_t*>(found) - row);
      }
      marks(uint32_t(x), uint32_t(y)) = kTiledProcessed;
      if (x > 0 && !(x > grown.x0 && row[x - 1] == seed))
        offer(0, uint32_t(x - 1), uint32_t(y), centre - 1);
      if (y > 0 && !(belowInWindow && row[ptrdiff_t(x) - ptrdiff_t(w)] == seed))
        offer(0, uint32_t(x), uint32_t(y - 1), centre - stride);
      if (x + 1 < width && !(x + 1 < grown.x1 && row[x + 1] == seed))
        offer(0, uint32_t(x + 1), uint32_t(y), centre + 1);
      if (y + 1 < height && !(aboveInWindow && row[size_t(x) + w] == seed))
        offer(0, uint32_t(x), uint32_t(y + 1), centre + stride);
      ++x;
    }
  }

  const uint32_t lastX = uint32_t(width - 1);
  const uint32_t lastY = uint32_t(height - 1);
  for (uint32_t rank = 1; rank < rankCount; ++rank) {
    if (!reportRank(rank))
      return false;
    queue.drain(
        rank,
        [&](const TiledEntry& entry) {
          const uint32_t x = entry.x;
          const uint32_t y = entry.y;
          uint8_t& mark = marks(x, y);
          if (mark >= kTiledProcessed)
            return;
          mark = uint8_t(kTiledProcessed + rank);
          const int32_t offset = entry.offset;
          if (x > 0)
            offer(rank, x - 1, y, offset - 1);
          if (y > 0)
            offer(rank, x, y - 1, offset - stride);
          if (x < lastX)
            offer(rank, x + 1, y, offset + 1);
          if (y < lastY)
            offer(rank, x, y + 1, offset + stride);
        },
        [&](const TiledEntry& entry) { __builtin_prefetch(&marks(entry.x, entry.y), 1); });
  }

  const uint8_t* costs = costByRank.data();
  for (int32_t y = 0; y < height; ++y) {
    if (!reportSweepRow(y, height))
      return false;
    uint8_t* row = pixels + size_t(y) * w;
    for (int32_t x0 = 0; x0 < width; x0 += 8) {
      const uint8_t* tileRow = marks.tileRow(uint32_t(x0), uint32_t(y));
      uint64_t eight;
      std::memcpy(&eight, tileRow, 8);
      // Skip eight cells at once when none of them was processed.
      if ((eight & 0x8080808080808080ull) == 0)
        continue;
      const int32_t end = std::min(x0 + 8, width);
      for (int32_t x = x0; x < end; ++x) {
        const uint8_t mark = tileRow[x - x0];
        if (mark < kTiledProcessed)
          continue;
        const uint8_t cost = costs[mark - kTiledProcessed];
        uint8_t& pixel = row[x];
        if (kHasFunction)
          pixel = cost;
        else if (pixel == kUnknownCost && cost >= kInscribedCost)
          pixel = cost;
        else if (cost > pixel)
          pixel = cost;
      }
    }
  }
  return true;
}

}  // namespace quor
