/*
 * Notes each requested program start and runs nothing, standing in for the installed launcher
 * until it is destroyed.
 */
#include "support/qt/recording_process_launcher.h"

namespace telvor_test {

RecordingProcessLauncher::RecordingProcessLauncher() : _previous(ProcessLauncher::install(this)) {}

RecordingProcessLauncher::~RecordingProcessLauncher() {
  // Nested launchers must end in reverse order, or one already destroyed gets installed again.
  ProcessLauncher::install(_previous);
}

void RecordingProcessLauncher::queueResult(bool started) {
  _results.push_back(started);
}

bool RecordingProcessLauncher::startDetached(const QString& program, const QStringList& arguments) {
  Start start;
  start.program = program;
  start.arguments = arguments;
  if (!_results.empty()) {
    start.started = _results.front();
    _results.pop_front();
  }
  _started.push_back(start);
  return start.started;
}

}  // namespace telvor_test
