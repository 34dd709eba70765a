/*
 * Gives each test its own process state by saving that state before the test and putting it back
 * afterwards. A gtest listener copies the environment and the log threshold into its fields, then
 * moves the process into a newly made folder. When the test ends it goes back, deletes the folder,
 * and resets the log sink, the threshold and the environment. One listener holds one set of saved
 * values, so this relies on tests starting and ending one at a time.
 */
#include "test_isolation.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "log/logger.h"

extern char** environ;

namespace telvor_test {
namespace {

namespace fs = std::filesystem;

using Variables = std::map<std::string, std::string>;

// Splits each entry at its first '=', so a value may itself contain one: "A=b=c" gives A with
// "b=c".
Variables environmentNow() {
  Variables variables;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* text = *entry;
    const char* equals = std::strchr(text, '=');
    if (equals != nullptr)
      variables.emplace(std::string(text, equals), std::string(equals + 1));
  }
  return variables;
}

// Sets the variables back to `before`: added ones removed, changed or
// removed ones restored.
void restoreEnvironment(const Variables& before) {
  // Walks a copy, because unsetenv changes the very array that environ points to.
  for (const auto& [name, value] : environmentNow()) {
    if (before.count(name) == 0)
      unsetenv(name.c_str());
  }
  for (const auto& [name, value] : before) {
    const char* now = getenv(name.c_str());
    // The null test has to come first: a string cannot be compared with a null pointer.
    if (now == nullptr || value != now)
      setenv(name.c_str(), value.c_str(), 1);
  }
}

std::string temporaryParent() {
  // An empty TMPDIR counts as unset; otherwise the folder would be made directly under the root.
  const char* tmp = getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

class TestIsolation final : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    // Must precede _enterFreshFolder, which sets ROS_HOME; a later copy would carry the test's
    // value into the restored environment.
    _environment = environmentNow();
    _logThreshold = kivo::gLogThreshold;
    _enterFreshFolder();
  }

  void OnTestEnd(const testing::TestInfo&) override {
    _leaveFolder();
    kivo::setLogSink(nullptr, nullptr);
    kivo::gLogThreshold = _logThreshold;
    restoreEnvironment(_environment);
  }

 private:
  // The test's folder, with ROS_HOME inside it, as the working folder.
  void _enterFreshFolder() {
    std::error_code error;
    _previous = fs::current_path(error);
    const std::string pattern = temporaryParent() + "/telvor-test.XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable copy including the
    // terminating null, hence the + 1.
    std::vector<char> name(pattern.c_str(), pattern.c_str() + pattern.size() + 1);
    if (mkdtemp(name.data()) == nullptr) {
      ADD_FAILURE() << "no working folder for the test at " << pattern << ": "
                    << std::strerror(errno);
      // _folder stays empty, which tells _leaveFolder that there is nothing to leave or delete.
      return;
    }
    _folder = name.data();
    const fs::path rosHome = _folder / "ros_home";
    if (!fs::create_directory(rosHome, error))
      ADD_FAILURE() << "cannot make " << rosHome << ": " << error.message();
    setenv("ROS_HOME", rosHome.c_str(), 1);
    fs::current_path(_folder, error);
    if (error)
      ADD_FAILURE() << "cannot enter " << _folder << ": " << error.message();
  }

  // Back in the previous folder; the test's folder goes with all in it.
  void _leaveFolder() {
    if (_folder.empty())
      return;
    std::error_code error;
    // Leave first, so that the process is not standing in a folder that is being deleted.
    fs::current_path(_previous, error);
    fs::remove_all(_folder, error);
    if (error)
      std::fprintf(stderr, "cannot remove %s: %s\n", _folder.c_str(), error.message().c_str());
    _folder.clear();
  }

  Variables _environment;
  int _logThreshold = kivo::kLogWarning;
  fs::path _previous;
  fs::path _folder;
};

}  // namespace

void installTestIsolation() {
  // gtest's listener list takes ownership of the object and deletes it.
  testing::UnitTest::GetInstance()->listeners().Append(new TestIsolation);
}

}  // namespace telvor_test
