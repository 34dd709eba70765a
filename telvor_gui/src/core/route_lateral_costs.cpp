/*
 * Packs a route, a costmap and the band's shape into one input, hands it to two independent
 * collectors and keeps each one's list beside its success flag. The text methods work only on that
 * stored result, so they can be called at any later time without the route or the costmap.
 */
#include "core/route_lateral_costs.h"

#include <QStringList>

#include "collision/route_lateral_cost_collector.h"
#include "collision/route_lateral_distance_collector.h"
#include "collision/route_lateral_input.h"

namespace {

// The band: one metre ahead, growing by a third of the distance travelled
// up to 0.1 m either side.
constexpr float kExaminedLength = 1.0f;
constexpr float kMaxHalfWidth = 0.1f;
// The cap takes over at 0.1 / 0.333, about 0.30 m along the route; at 0.15 m the half width is
// about 0.05 m.
constexpr float kHalfWidthPerMetre = 0.333f;

}  // namespace

QString RouteLateralCosts::clipboardText() const {
  QStringList lines;
  lines << QStringLiteral("costs:");
  for (const uint8_t cost : costs) {
    lines << QString::number(unsigned(cost));
  }
  lines << QStringLiteral("distances:");
  for (const float distance : distances) {
    // The 'g' format drops trailing zeros and turns to exponents for very small values: 0.25 stays
    // "0.25", 0.00001 becomes "1e-05".
    lines << QString::number(double(distance), 'g', 6);
  }
  return lines.join(QLatin1Char('\n'));
}

QString RouteLateralCosts::failureText() const {
  QStringList lines;
  if (!costsCollected) {
    lines << QStringLiteral("quor::RouteLateralCostCollector::collect() returns false.");
  }
  if (!distancesCollected) {
    lines << QStringLiteral(
        "quor::CollisionDetector::collectRouteLateralMaxObstacleDistance() returns false.");
  }
  return lines.join(QLatin1Char('\n'));
}

RouteLateralCosts collectRouteLateralCosts(const std::vector<kivo::Point2>& route,
                                           const std::shared_ptr<quor::Costmap2D>& costmap,
                                           kivo::WorkProgress* progress) {
  quor::RouteLateralInput input;
  input.maxLength = kExaminedLength;
  input.maxHalfWidth = kMaxHalfWidth;
  input.halfWidthPerMetre = kHalfWidthPerMetre;
  // The input only borrows the points and the costmap, so the caller must keep both alive and
  // unchanged until this function returns, also while `progress` is being called.
  input.points = route.data();
  input.count = int32_t(route.size());
  input.costmap = costmap.get();

  RouteLateralCosts result;
  result.costsCollected = quor::RouteLateralCostCollector::collect(&result.costs, input);
  result.distancesCollected =
      quor::RouteLateralDistanceCollector::collect(&result.distances, input, progress);
  return result;
}
