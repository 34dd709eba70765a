#pragma once
// quor::PlannerDebugInfo: the potential field of a planner's last search,
// owned by the program and filled by the planner library. The program makes
// one with every field zero and hands it to a planner (setDebugInfo), which
// keeps a strong reference. Every planning run first sets resolution to 0
// and empties potential, so a run that does not fill it leaves it visibly
// empty; a NavFn search then writes the grid it searched.
//
// Plain fields, no lock: written by the planner during a run, read by the
// program between runs, both on the program's one thread.

#include <cstdint>
#include <vector>

#include "object/kivo_object.h"

namespace quor {

class PlannerDebugInfo : public KivoObject {
 public:
  static sp<PlannerDebugInfo> make();

  uint32_t width = 0;   // cells
  uint32_t height = 0;  // cells
  float originX = 0.0f;
  float originY = 0.0f;
  float resolution = 0.0f;       // metres per cell; 0 when nothing was recorded
  std::vector<float> potential;  // width * height values, row by row

 private:
  template <class T, class... Args>
  friend sp<T> kivo::makeObject(Args&&... args);
  PlannerDebugInfo() = default;
};

}  // namespace quor
