#pragma once
// The result lines of a planning run: three lines per stage that ran, for
// successful stages too, which the planning page shows and the model
// publishes joined by line feeds.

#include <QString>
#include <QStringList>
#include <cstdint>

struct RouterEntry;

// Appends
//   "<router name>(<stage>): Succ|Failed (<whole ms>ms)"
//   "  Error message: <the planner's message>"
//   "  Fail reason: <fail-reason name> (<code>)"
// `stage` is "1st" or "2nd"; the elapsed nanoseconds are truncated to whole
// milliseconds. The message and code are the planner's last run's; an entry
// without planner gives an empty message and code 0.
void formatPlanningResult(QStringList& lines, const QString& stage, const RouterEntry& router,
                          bool success, int64_t elapsedNanoseconds);
