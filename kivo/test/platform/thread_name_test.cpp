/*
 * Checks that a thread name too long for the system is shortened without splitting a UTF-8
 * sequence, by setting it on a fresh thread and reading it back there.
 */
#include "platform/thread_name.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <thread>

namespace {

std::string nameSetOnAThread(const char* name) {
  std::string result;
  std::thread thread([&] {
    // Linux allows 15 bytes plus the NUL and rejects longer names, so a name passed on uncut would
    // leave "before" in place.
    pthread_setname_np(pthread_self(), "before");
    kivo::setCurrentThreadName(name);
    char buffer[64] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    result = buffer;
  });
  thread.join();
  return result;
}

TEST(ThreadName, LongNamesAreCutAtACodePointBoundary) {
  struct Case {
    const char* why;
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"short", "planner", "planner"},
      {"exactly fifteen bytes", "abcdefghijklmno", "abcdefghijklmno"},
      {"long ascii", "abcdefghijklmnopqrstu", "abcdefghijklmno"},
      {"two-byte letters",
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
      {"euro sign across the cut", "abcdefghijklmn\xe2\x82\xac", "abcdefghijklmn"},
      {"null keeps the old name", nullptr, "before"},
  };
  // Nine two-byte letters take 18 bytes; a cut at 15 would split the eighth, so seven letters (14
  // bytes) remain.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(nameSetOnAThread(c.name), c.expected);
  }
}

}  // namespace
