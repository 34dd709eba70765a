/*
 * Spreads costs outward from source cells in order of distance. Each queued cell remembers its
 * source, takes the cost for its offset from that source when first reached, and offers its four
 * neighbours under the same source.
 */
#include "support/reference_inflation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "inflation/costmap_inflator.h"
#include "inflation/inflation_cost_functions.h"

namespace quor {
namespace test {

void referenceInflate(uint8_t* pixels, int width, int height, const CellWindow& window,
                      const CostmapInflatorParams& params,
                      const InflationCostFunction& costFunction, uint8_t sourceCost) {
  float cells = 0.0f;
  if (params.resolution > 0.0f)
    cells = std::max(params.inflationRadius / params.resolution, 0.0f);
  // Capped before the conversion to int, which then truncates: 5.5 cells become 5.
  cells = std::min(cells, float(CostmapInflator::kMaxCellInflationRadius));
  const int r = int(cells);
  // A settled cell lies at most r from its source on each axis, so its neighbour may lie at r + 1,
  // and that distance is looked up before it is rejected.
  const int k = r + 2;
  std::vector<float> distance(size_t(k * k));
  std::vector<uint8_t> cost(size_t(k * k));
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j) {
      distance[size_t(i * k + j)] = std::hypot(float(j), float(i));
      cost[size_t(i * k + j)] = costFunction
                                    ? costFunction(distance[size_t(i * k + j)], params)
                                    : builtInInflationCost(distance[size_t(i * k + j)], params);
    }

  struct Cell {
    int index, x, y, sx, sy;
  };
  std::map<float, std::vector<Cell>> queue;
  const int x0 = std::max(0, window.x0 - r);
  const int y0 = std::max(0, window.y0 - r);
  const int x1 = std::min(width, window.x1 + r);
  const int y1 = std::min(height, window.y1 + r);
  // Sources up to r outside the window still reach into it. All are gathered before any pixel is
  // written, so a written value equal to `sourceCost` does not become a source.
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (pixels[y * width + x] == sourceCost)
        queue[0.0f].push_back({y * width + x, x, y, x, y});

  std::vector<uint8_t> seen(size_t(width) * size_t(height), 0);
  for (auto bin = queue.begin(); bin != queue.end(); ++bin) {
    for (size_t n = 0; n < bin->second.size(); ++n) {
      const Cell c = bin->second[n];
      if (seen[size_t(c.index)])
        continue;
      // Marked on settling, not on queueing, so a cell may be queued several times and the nearest
      // entry reached first wins.
      seen[size_t(c.index)] = 1;
      const uint8_t value = cost[size_t(std::abs(c.y - c.sy) * k + std::abs(c.x - c.sx))];
      uint8_t& pixel = pixels[c.index];
      // A custom function overwrites the pixel. Otherwise the larger cost stays, except that 255
      // gives way to 253 or more: 255 with 254 becomes 254, 255 with 100 stays.
      if (costFunction)
        pixel = value;
      else if (pixel == 255 && value >= 253)
        pixel = value;
      else
        pixel = std::max(pixel, value);
      auto offer = [&](int nx, int ny) {
        const int index = ny * width + nx;
        if (seen[size_t(index)])
          return;
        const float d = distance[size_t(std::abs(ny - c.sy) * k + std::abs(nx - c.sx))];
        // With r = 2, offset (2, 0) is kept and (2, 1), at about 2.24, is rejected.
        if (d > float(r))
          return;
        queue[d].push_back({index, nx, ny, c.sx, c.sy});
      };
      if (c.x > 0)
        offer(c.x - 1, c.y);
      if (c.y > 0)
        offer(c.x, c.y - 1);
      if (c.x < width - 1)
        offer(c.x + 1, c.y);
      if (c.y < height - 1)
        offer(c.x, c.y + 1);
    }
  }
}

}  // namespace test
}  // namespace quor
