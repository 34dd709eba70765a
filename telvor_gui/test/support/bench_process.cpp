/*
 * Summarises timings, describes the machine's load and runs child programs. runProgram and
 * captureProgram both start the child through spawnProgram and reap it through exitCodeOf;
 * captureProgram also reads the child's output from a pipe before it waits. A failed start comes
 * back as pid 0, which both turn into exit code 1.
 */
#include "support/bench_process.h"

#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

extern char** environ;

namespace telvor_test {

double median(std::vector<double> values) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double percentile(std::vector<double> values, double fraction) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  // The product is cut to a whole index: 10 values at 0.5 give index 5, the sixth smallest. At 1.0
  // it would be 10, one past the end, so it is capped at 9.
  const size_t at = std::min(values.size() - 1, size_t(fraction * double(values.size())));
  return values[at];
}

std::string machineLoad() {
  double loads[3] = {0, 0, 0};
  char text[96];
  if (getloadavg(loads, 3) != 3)
    std::snprintf(text, sizeof text, "%ld cores, load average unknown",
                  sysconf(_SC_NPROCESSORS_ONLN));
  else
    std::snprintf(text, sizeof text, "%ld cores, load average %.2f %.2f %.2f",
                  sysconf(_SC_NPROCESSORS_ONLN), loads[0], loads[1], loads[2]);
  return text;
}

namespace {

// Starts the program with `actions` applied in the child; 0 when it could
// not be started.
pid_t spawnProgram(const std::vector<std::string>& arguments,
                   const posix_spawn_file_actions_t* actions) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  // posix_spawn needs the closing null and takes argv[0] as a path, without searching PATH. The
  // list must hold a program, which both callers check first.
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0) {
    std::perror("posix_spawn");
    return 0;
  }
  return pid;
}

double seconds(const timeval& time) {
  return double(time.tv_sec) + 1e-6 * double(time.tv_usec);
}

// Waits for the program; with `cpuSeconds`, the processor time it used.
int exitCodeOf(pid_t pid, double* cpuSeconds = nullptr) {
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  if (cpuSeconds)
    *cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  // A child ended by a signal has no exit status and counts as 1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int runProgram(const std::vector<std::string>& arguments) {
  if (arguments.empty())
    return 1;
  // Text still buffered here could otherwise appear after the child's own output.
  std::fflush(stdout);
  const pid_t pid = spawnProgram(arguments, nullptr);
  if (pid == 0)
    return 1;
  const int code = exitCodeOf(pid);
  std::fflush(stdout);
  return code;
}

int captureProgram(const std::vector<std::string>& arguments, std::string* output,
                   double* cpuSeconds) {
  output->clear();
  int ends[2] = {-1, -1};
  if (arguments.empty() || pipe(ends) != 0)
    return 1;
  std::fflush(stdout);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
  posix_spawn_file_actions_addclose(&actions, ends[0]);
  posix_spawn_file_actions_addclose(&actions, ends[1]);
  const pid_t pid = spawnProgram(arguments, &actions);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent holds a write end open, read never reports end of file and the loop below
  // would hang.
  close(ends[1]);
  char block[4096];
  for (;;) {
    const ssize_t got = read(ends[0], block, sizeof block);
    if (got > 0)
      output->append(block, size_t(got));
    else if (got == 0 || errno != EINTR)
      break;
  }
  close(ends[0]);
  // Waiting comes after the reading because a child that has filled the pipe blocks until it is
  // drained. After a failed start, cpuSeconds is left untouched.
  return pid == 0 ? 1 : exitCodeOf(pid, cpuSeconds);
}

}  // namespace telvor_test
