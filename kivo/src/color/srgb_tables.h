#pragma once
// sRGB-to-linear lookup tables for 8-bit channel values, filled before
// main() runs. Entry 0 is 0 in every table. The "Mid" tables hold the value
// half a step below each entry, (i - 0.5) / 255, for rounding-aware
// conversions. The 16-bit tables hold the linear value scaled by 65535 and
// rounded. Read-only after start-up; safe to read from any thread.

#include <cstdint>

namespace kivo {

extern const float (&gSrgbToLinear)[256];
extern const float (&gSrgbMidToLinear)[256];
extern const uint16_t (&gSrgbToLinearU16)[256];
extern const uint16_t (&gSrgbMidToLinearU16)[256];

// The sRGB transfer function's inverse for a channel value c in [0, 1].
double srgbToLinear(double c);

}  // namespace kivo
