#pragma once
// RecordingProcessLauncher: records every program the code under test
// starts, instead of starting it, and answers with a queued result (started
// when nothing is queued). Installed for its lifetime.
//
//   RecordingProcessLauncher launcher;
//   launcher.queueResult(false);         // the next start fails
//   ... code under test ...
//   ASSERT_EQ(launcher.started().size(), 1u);
//   EXPECT_EQ(launcher.started()[0].program, "rqt_bag");

#include <deque>
#include <vector>

#include <QString>
#include <QStringList>

#include "core/process_launcher.h"

namespace telvor_test {

class RecordingProcessLauncher final : public ProcessLauncher {
 public:
  struct Start {
    QString program;
    QStringList arguments;
    bool started = true;
  };

  RecordingProcessLauncher();
  ~RecordingProcessLauncher() override;

  void queueResult(bool started);
  const std::vector<Start>& started() const { return _started; }

  bool startDetached(const QString& program, const QStringList& arguments) override;

 private:
  std::deque<bool> _results;
  std::vector<Start> _started;
  ProcessLauncher* _previous = nullptr;
};

}  // namespace telvor_test
