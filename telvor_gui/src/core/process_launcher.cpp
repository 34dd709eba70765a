/*
 * Keeps one process-wide launcher pointer; while it is null, instance() hands out the file's own
 * detached launcher, so callers get a usable object without any set-up.
 */
#include "core/process_launcher.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace {

DetachedProcessLauncher gDetached;
ProcessLauncher* gInstalled = nullptr;

}  // namespace

bool DetachedProcessLauncher::startDetached(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments);
}

ProcessLauncher& ProcessLauncher::instance() {
  return gInstalled ? *gInstalled : gDetached;
}

ProcessLauncher* ProcessLauncher::install(ProcessLauncher* launcher) {
  ProcessLauncher* previous = gInstalled;
  gInstalled = launcher;
  return previous;
}
