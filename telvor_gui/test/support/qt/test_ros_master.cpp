/*
 * Runs a ROS master as a child process and turns this process's ROS client to it. The constructor
 * picks a port, spawns the master with an adjusted environment, redirects the client and polls
 * until the master answers, exits or runs out of time. The stored process id marks a child still
 * to be ended, so stopping twice does nothing. A start that fails after the redirection puts the
 * former address back.
 */
#include "support/qt/test_ros_master.h"

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ros/master.h>

extern char** environ;

// The client's own master setter: what ros::init does with the "__master"
// remapping. Exported by roscpp but not declared in its headers.
namespace ros {
namespace master {
void init(const M_string& remappings);
}  // namespace master
}  // namespace ros

namespace telvor_test {
namespace {

constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kRosmaster = "/usr/bin/rosmaster";

// A loopback port nobody listens on at the moment of the call.
int freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) {
    return -1;
  }
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose; getsockname then reads back which port it gave.
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

void pointClientAt(const std::string& uri) {
  ros::M_string remappings;
  remappings["__master"] = uri;
  ros::master::init(remappings);
}

// The environment of this process with ROS_HOSTNAME and ROS_MASTER_URI
// replaced.
std::vector<std::string> masterEnvironment(const std::string& uri) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    // ROS_IP is dropped without a replacement, so the address comes from ROS_HOSTNAME alone. The
    // "=" in each prefix spares variables whose names merely begin the same way.
    if (text.rfind("ROS_HOSTNAME=", 0) != 0 && text.rfind("ROS_MASTER_URI=", 0) != 0 &&
        text.rfind("ROS_IP=", 0) != 0) {
      variables.push_back(text);
    }
  }
  variables.push_back("ROS_HOSTNAME=127.0.0.1");
  variables.push_back("ROS_MASTER_URI=" + uri);
  return variables;
}

bool exited(pid_t pid, std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    // A negative result, as for a child already reaped, also counts as exited: there is nothing
    // left to wait for.
    if (done == pid || done < 0) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace

TestRosMaster::TestRosMaster(double startTimeoutSeconds) : _previousUri(ros::master::getURI()) {
  const int port = freeLoopbackPort();
  if (port <= 0) {
    _error = "no free loopback port";
    return;
  }
  _uri = "http://127.0.0.1:" + std::to_string(port);
  const std::string portText = std::to_string(port);
  std::vector<std::string> arguments = {kPython, kRosmaster, "--core", "-p", portText};
  std::vector<char*> argv;
  // argv holds bare pointers into these strings, so `arguments` must stay unchanged until the
  // spawn returns; the same goes for `variables` and envp.
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  std::vector<std::string> variables = masterEnvironment(_uri);
  std::vector<char*> envp;
  for (std::string& variable : variables) {
    envp.push_back(variable.data());
  }
  envp.push_back(nullptr);

  pid_t pid = -1;
  if (::posix_spawn(&pid, kPython, nullptr, nullptr, argv.data(), envp.data()) != 0) {
    _error = "rosmaster could not be started";
    return;
  }
  _pid = pid;
  // Has to come before the loop, because check() asks whichever master the client points at.
  pointClientAt(_uri);

  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(startTimeoutSeconds);
  while (!ros::master::check()) {
    int status = 0;
    // This call has reaped the child, so its id is cleared: the system may reuse the number, and
    // stop() would then signal a stranger.
    if (::waitpid(_pid, &status, WNOHANG) == _pid) {
      _pid = -1;
      _error = "rosmaster exited at start";
      pointClientAt(_previousUri);
      return;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      stop();
      _error = "rosmaster did not answer in time";
      pointClientAt(_previousUri);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

TestRosMaster::~TestRosMaster() {
  stop();
  pointClientAt(_previousUri);
}

void TestRosMaster::stop() {
  if (_pid <= 0) {
    return;
  }
  ::kill(_pid, SIGTERM);
  // SIGKILL cannot be caught or ignored; the second wait is there to reap the child, which would
  // otherwise stay a zombie.
  if (!exited(_pid, std::chrono::seconds(5))) {
    ::kill(_pid, SIGKILL);
    exited(_pid, std::chrono::seconds(5));
  }
  _pid = -1;
}

}  // namespace telvor_test
