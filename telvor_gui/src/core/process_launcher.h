#pragma once
// ProcessLauncher: the one door through which the program starts another
// program (the bag page starts the ROS bag viewer rqt_bag with the open
// bag's absolute path). The program is started detached, with its arguments
// handed over as they are, never through a shell, and it outlives us.
//
// The default launcher starts real processes; tests install a recording
// one. Installing does not take ownership. GUI thread only.

class QString;
class QStringList;

class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;

  // Starts `program` (a name looked up on PATH, or a path) detached with
  // `arguments`; false when it could not be started.
  virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;

  // The installed launcher, or the one that starts real processes.
  static ProcessLauncher& instance();
  // Installs `launcher` (null restores the real one); returns the previous.
  static ProcessLauncher* install(ProcessLauncher* launcher);
};

// Starts real processes with QProcess::startDetached.
class DetachedProcessLauncher final : public ProcessLauncher {
 public:
  bool startDetached(const QString& program, const QStringList& arguments) override;
};
