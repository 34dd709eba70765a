/*
 * Runs a long call through callWhilePolling while this thread handles paint and other non-input
 * events. One counter marks the wait, so nested calls run directly.
 */
#include "core/repainted_call.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "core/busy_scope.h"
#include "tools/polled_call.h"

namespace quor {
namespace {

int gWaiting = 0;

}  // namespace

void callWhileRepainting(const std::function<void()>& call) {
  if (gWaiting > 0 || QCoreApplication::instance() == nullptr) {
    call();
    return;
  }
  const BusyScope busy;
  ++gWaiting;
  try {
    callWhilePolling(call, [] {
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      return true;
    });
  } catch (...) {
    // Without this step a throwing call would leave the counter raised, and later calls would run
    // inline.
    --gWaiting;
    throw;
  }
  --gWaiting;
}

void callWhileRepaintingIf(bool large, const std::function<void()>& call) {
  if (large) {
    callWhileRepainting(call);
  } else {
    call();
  }
}

bool repaintedCallRunning() {
  return gWaiting > 0;
}

}  // namespace quor
