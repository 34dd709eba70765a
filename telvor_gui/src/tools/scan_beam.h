#pragma once
// One beam of the robot's compact scan in the scan's own frame: range in
// millimetres, angle in units of pi/32768 rad (counter-clockwise from +x).
// The arithmetic is single precision except the angle's scaling, which is
// done in double and then narrowed, as the scan's producer does.

#include <cmath>
#include <cstdint>

struct ScanBeamPoint {
  float x = 0;
  float y = 0;
};

inline float scanBeamRange(uint16_t rangeMm) {
  return float(rangeMm) * 0.001f;
}

inline float scanBeamAngle(int16_t angleUnits) {
  return float(double(angleUnits) * M_PI * std::ldexp(1.0, -15));
}

inline ScanBeamPoint scanBeamPoint(uint16_t rangeMm, int16_t angleUnits) {
  const float r = scanBeamRange(rangeMm);
  const float a = scanBeamAngle(angleUnits);
  return {std::cos(a) * r, std::sin(a) * r};
}
