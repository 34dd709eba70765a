#pragma once
// TestRosMaster: a real ROS master for tests that talk to the parameter
// server. Starts `rosmaster --core` on a free loopback port (ROS_HOSTNAME
// 127.0.0.1), waits until it answers and points this process's ROS client
// at it; the destructor (or stop) ends it by its process id and points the
// client back at the master it had before (the test launcher's closed
// port). ros::init must have run (the Qt test main does it).
//
//   TestRosMaster master;
//   ASSERT_TRUE(master.running()) << master.error();
//   ros::param::set("/some/key", 1.5);
//
// One master per test; the port is found by binding port 0 and releasing
// it just before the master takes it.

#include <string>

#include <sys/types.h>

namespace telvor_test {

class TestRosMaster {
 public:
  // Waits at most `startTimeoutSeconds` for the master to answer.
  explicit TestRosMaster(double startTimeoutSeconds = 30.0);
  ~TestRosMaster();
  TestRosMaster(const TestRosMaster&) = delete;
  TestRosMaster& operator=(const TestRosMaster&) = delete;

  bool running() const { return _pid > 0; }
  // Why the master did not start; empty when it runs.
  const std::string& error() const { return _error; }
  // "http://127.0.0.1:<port>".
  const std::string& uri() const { return _uri; }

  // Ends the master (SIGTERM, then SIGKILL when it lingers) and waits for
  // it; the client keeps pointing at its now closed port until destruction.
  void stop();

 private:
  pid_t _pid = -1;
  std::string _uri;
  std::string _previousUri;
  std::string _error;
};

}  // namespace telvor_test
