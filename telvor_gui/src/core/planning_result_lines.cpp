/*
 * Turns one stage's outcome into text, taking success and duration from the caller but message and
 * code from the router's planner.
 */
#include "core/planning_result_lines.h"

#include "core/router_loader.h"
#include "messages/message_value_texts.h"
#include "planner_api/global_planner.h"

void formatPlanningResult(QStringList& lines, const QString& stage, const RouterEntry& router,
                          bool success, int64_t elapsedNanoseconds) {
  // Integer division drops the remainder: 1999999 ns gives 1 ms.
  const int64_t milliseconds = elapsedNanoseconds / 1000000;
  lines << QString("%1(%2): %3 (%4ms)")
               .arg(router.name, stage, success ? QStringLiteral("Succ") : QStringLiteral("Failed"))
               .arg(milliseconds);
  QString message;
  int32_t code = 0;
  // Without a planner, the empty message and code 0 set above remain.
  if (router.planner) {
    const std::string& text = router.planner->errorMessage();
    message = QString::fromUtf8(text.data(), int(text.size()));
    code = router.planner->errorCode();
  }
  lines << QString("  Error message: %1").arg(message);
  lines
      << QString("  Fail reason: %1 (%2)").arg(telvor_gui::planningFailReasonText(code)).arg(code);
}
