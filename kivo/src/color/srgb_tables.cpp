#include "color/srgb_tables.h"

#include <cmath>

namespace kivo {

namespace {

float sToLinear[256];
float sMidToLinear[256];
uint16_t sToLinearU16[256];
uint16_t sMidToLinearU16[256];

uint16_t scaled(double value) {
  return uint16_t(value * 65535.0 + 0.5);
}

// Fills the tables during static initialisation. The references below bind
// at compile time, so code that runs earlier still sees the (zero) arrays.
struct TableFiller {
  TableFiller() {
    for (int i = 1; i < 256; ++i) {
      const double value = srgbToLinear(i / 255.0);
      const double mid = srgbToLinear((i - 0.5) / 255.0);
      sToLinear[i] = float(value);
      sMidToLinear[i] = float(mid);
      sToLinearU16[i] = scaled(value);
      sMidToLinearU16[i] = scaled(mid);
    }
  }
};
const TableFiller gFiller;

}  // namespace

const float (&gSrgbToLinear)[256] = sToLinear;
const float (&gSrgbMidToLinear)[256] = sMidToLinear;
const uint16_t (&gSrgbToLinearU16)[256] = sToLinearU16;
const uint16_t (&gSrgbMidToLinearU16)[256] = sMidToLinearU16;

double srgbToLinear(double c) {
  if (c <= 0.04045)
    return c / 12.92;
  return std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace kivo
