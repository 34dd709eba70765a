/*
 * Counts nested busy scopes in one global depth and calls the indicator only when that depth
 * leaves or reaches zero.
 */
#include "core/busy_scope.h"

namespace {

BusyScope::Indicator gIndicator = nullptr;
int gDepth = 0;

}  // namespace

BusyScope::BusyScope() {
  if (gDepth++ == 0 && gIndicator)
    gIndicator(true);
}

BusyScope::~BusyScope() {
  if (--gDepth == 0 && gIndicator)
    gIndicator(false);
}

void BusyScope::setIndicator(Indicator indicator) {
  gIndicator = indicator;
}

bool BusyScope::busy() {
  return gDepth > 0;
}
