#pragma once
// The inflated static costmap as a black-and-white picture, for drawings
// and tools outside the program: one pixel per cell, north up (the image's
// top row is the costmap's last row, of largest y), white where the robot
// may be (costs 0 to 253, inflated cells included), black on lethal (254)
// and unknown (255) cells. 8-bit grey.

#include "progress/work_progress.h"

class QImage;

namespace quor {
class Costmap2D;
}  // namespace quor

// A null image without a costmap, without cells, or for a grid of more than
// 2^28 cells (larger than any costmap the program builds), or when
// `progress` (given) asked to stop.
QImage blackWhiteMapImage(const quor::Costmap2D* costmap, kivo::WorkProgress* progress = nullptr);
