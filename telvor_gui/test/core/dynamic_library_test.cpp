/*
 * Runs a DynamicLibrary through its life against the real planner library: opening, looking up
 * functions, closing, refusing bad paths and being moved. lastError() is state that the calls
 * share: a failed open or lookup leaves its reason there and a successful one empties it, so each
 * check of the text has to follow directly on the call it is about.
 */
#include "core/dynamic_library.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/built_file.h"

namespace quor {
namespace {

// The planner library, built beside the program.
const std::string kLibraryPath = telvor_test::builtFile("telvor_ros.dll");

TEST(DynamicLibrary, OpensByAbsolutePathAndResolvesExportedFunctions) {
  DynamicLibrary library;
  EXPECT_FALSE(library.isOpen());
  ASSERT_TRUE(library.open(kLibraryPath)) << library.lastError();
  EXPECT_TRUE(library.isOpen());
  EXPECT_EQ(library.path(), kLibraryPath);
  EXPECT_EQ(library.lastError(), "");

  using Create = void* (*)(const char*);
  Create create = library.function<Create>("Korrun_createGlobalPlanner");
  ASSERT_NE(create, nullptr) << library.lastError();
  // Calling through the pointer shows that the resolved address is usable with this signature; an
  // unknown name makes no planner, so nothing has to be released.
  EXPECT_EQ(create("no such planner"), nullptr);

  EXPECT_EQ(library.symbol("Korrun_noSuchFunction"), nullptr);
  EXPECT_NE(library.lastError().find("Korrun_noSuchFunction"), std::string::npos)
      << library.lastError();
  EXPECT_NE(library.symbol("Korrun_releaseMapCenter"), nullptr);
  EXPECT_EQ(library.lastError(), "") << "a success clears the last error";

  EXPECT_TRUE(library.close());
  EXPECT_FALSE(library.isOpen());
  EXPECT_EQ(library.path(), "");
  EXPECT_EQ(library.symbol("Korrun_releaseMapCenter"), nullptr);
  EXPECT_EQ(library.lastError(), "library not open");
  EXPECT_TRUE(library.close()) << "closing a closed library is no failure";
}

TEST(DynamicLibrary, RefusesRelativeAndMissingFilesWithTheReason) {
  struct Case {
    const char* why;
    std::string path;
    std::string errorPart;
  };
  // The first three paths fail the check for an absolute path. The last two pass it and fail on
  // opening, so only the path itself is expected in the message.
  const Case cases[] = {
      {"bare file name", "telvor_ros.dll", "not an absolute path: \"telvor_ros.dll\""},
      {"relative path", "./telvor_ros.dll", "not an absolute path: \"./telvor_ros.dll\""},
      {"empty path", "", "not an absolute path: \"\""},
      {"missing file", "/nonexistent/telvor_ros.dll", "/nonexistent/telvor_ros.dll"},
      {"not a library", "/proc/self/status", "/proc/self/status"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A fresh object for each case, so that no earlier error text can satisfy the search below.
    DynamicLibrary library;
    EXPECT_FALSE(library.open(c.path));
    EXPECT_FALSE(library.isOpen());
    EXPECT_NE(library.lastError().find(c.errorPart), std::string::npos) << library.lastError();
  }
}

TEST(DynamicLibrary, MovingHandsOverTheOpenLibrary) {
  DynamicLibrary first;
  ASSERT_TRUE(first.open(kLibraryPath)) << first.lastError();
  DynamicLibrary second(std::move(first));
  // Reading the moved-from object is intended: a move must leave it closed, so that the handle has
  // one owner.
  EXPECT_FALSE(first.isOpen());
  EXPECT_TRUE(second.isOpen());
  EXPECT_NE(second.symbol("Korrun_retainMapCenter"), nullptr);
  DynamicLibrary third;
  third = std::move(second);
  EXPECT_TRUE(third.isOpen());
  EXPECT_EQ(third.path(), kLibraryPath);
}

TEST(DynamicLibrary, ExecutableDirectoryIsTheAbsoluteFolderOfThisProgram) {
  const std::string folder = DynamicLibrary::executableDirectory();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder[0], '/');
  // Without a trailing slash, callers can append "/" and a file name.
  EXPECT_NE(folder.back(), '/');
  // The program finds the planner library beside itself; so do its tests.
  EXPECT_EQ(folder + "/telvor_ros.dll", kLibraryPath);
}

}  // namespace
}  // namespace quor
