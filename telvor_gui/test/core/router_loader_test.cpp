/*
 * Runs RouterLoader against the built planner library, a path with no file and two fake libraries,
 * checking what it binds, when it warns and in which order things are given back. A
 * ScriptedPrompter stands ready before each loader, so a warning raised while loading is recorded.
 * The fake libraries write their calls to a log that FakeLog names through an environment
 * variable, so FakeLog must also come before the loader. The tests that check closing put the
 * loader in an inner scope, because release and unload happen as it is destroyed.
 */
#include "core/router_loader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/planning_options.h"
#include "planner_api/global_planner.h"
#include "support/built_file.h"
#include "support/qt/scripted_prompter.h"

namespace {

using telvor_test::ScriptedPrompter;

const std::string kLibraryPath = telvor_test::builtFile("telvor_ros.dll");
const std::string kFakeFullPath = telvor_test::builtFile("fake_planner_full.so");
const std::string kFakeWithoutCreatePath = telvor_test::builtFile("fake_planner_without_create.so");

RouterOption option(const char* name, const char* id, const QColor& colour) {
  RouterOption result;
  result.enabled = false;
  result.name = QString::fromUtf8(name);
  result.resultColor = colour;
  result.id = id;
  return result;
}

// RTLD_NOLOAD gives a handle only if the library is already in the process and does not load it. A
// handle obtained this way still adds a reference, so it is closed again; otherwise the check
// itself would keep the library loaded and later checks would fail.
bool isLoaded(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle)
    return false;
  dlclose(handle);
  return true;
}

// The fake libraries append their calls to this file.
class FakeLog {
 public:
  // The old log is removed first because the libraries append, and lines from an earlier run would
  // spoil the exact comparisons.
  FakeLog() : _path(QDir::current().absoluteFilePath("fake_planner.log")) {
    QFile::remove(_path);
    setenv("TELVOR_FAKE_PLANNER_LOG", _path.toLocal8Bit().constData(), 1);
  }
  ~FakeLog() { unsetenv("TELVOR_FAKE_PLANNER_LOG"); }
  // A log that was not written yet reads as an empty list. Skipping empty parts drops the piece
  // after the last newline.
  QStringList lines() const {
    QFile file(_path);
    if (!file.open(QIODevice::ReadOnly))
      return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  }

 private:
  QString _path;
};

TEST(RouterLoader, BindsTheRealLibraryAndMakesItsPlanners) {
  ScriptedPrompter prompter;
  {
    RouterLoader loader(kLibraryPath);
    EXPECT_TRUE(loader.handle.isOpen());
    EXPECT_NE(loader.createGlobalPlanner, nullptr);
    EXPECT_NE(loader.destroyGlobalPlanner, nullptr);
    EXPECT_NE(loader.retainMapCenter, nullptr);
    EXPECT_NE(loader.releaseMapCenter, nullptr);
    EXPECT_NE(loader.mapCenter, nullptr);

    std::vector<RouterEntry> entries;
    for (const RouterOption& routerOption : defaultRouterOptions())
      entries.push_back(loader.makeRouterEntry(routerOption));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "NavFn A*");
    EXPECT_EQ(entries[0].id, "nav_fn_a_star");
    EXPECT_EQ(entries[0].colour, QColor("#008080"));
    EXPECT_EQ(entries[1].id, "nav_fn_dijkstra");
    EXPECT_EQ(entries[2].id, "theta_star");
    for (const RouterEntry& entry : entries) {
      SCOPED_TRACE(entry.id.toStdString());
      ASSERT_TRUE(entry.planner);
      EXPECT_EQ(entry.planner->errorCode(), 0);
    }

    // An id the library does not know yields a null planner, yet the shared pointer still owns it:
    // a count of 1, not 0. Without a create function the count is 0, so callers can tell the two
    // apart only by the count, not by get().
    const RouterEntry unknown =
        loader.makeRouterEntry(option("Mystery", "no_such_planner", Qt::red));
    EXPECT_EQ(unknown.name, "Mystery");
    EXPECT_EQ(unknown.id, "no_such_planner");
    EXPECT_EQ(unknown.colour, QColor(Qt::red));
    EXPECT_EQ(unknown.planner.use_count(), 1) << "an owner holding null";
    EXPECT_EQ(unknown.planner.get(), nullptr);
  }
  EXPECT_TRUE(prompter.asked().empty());
  // This can hold only after the inner scope. The entries were declared after the loader, so their
  // planners are destroyed while the library's code is still loaded.
  EXPECT_FALSE(isLoaded(kLibraryPath)) << "the library is closed with its loader";
}

TEST(RouterLoader, DefaultPathIsTheLibraryBesideTheProgram) {
  ScriptedPrompter prompter;
  const std::string path = RouterLoader::defaultLibraryPath();
  EXPECT_EQ(path, quor::DynamicLibrary::executableDirectory() + "/telvor_ros.dll");
  RouterLoader loader;
  EXPECT_TRUE(loader.handle.isOpen()) << "the tests run beside the built library";
  EXPECT_NE(loader.mapCenter, nullptr);
  EXPECT_TRUE(prompter.asked().empty());
}

TEST(RouterLoader, AbsentLibraryWarnsOnceAndLeavesEveryBindingNull) {
  ScriptedPrompter prompter;
  // A path with a slash keeps dlopen from searching the system's library folders, and it is also
  // the path that the expected error text repeats.
  const std::string path = QDir::current().absoluteFilePath("telvor_ros.dll").toStdString();
  RouterLoader loader(path);
  ASSERT_EQ(prompter.asked().size(), 1u);
  const ScriptedPrompter::Question& question = prompter.asked()[0];
  EXPECT_EQ(question.kind, ScriptedPrompter::Kind::MessageBox);
  EXPECT_EQ(question.boxKind, Prompter::BoxKind::Warning);
  EXPECT_EQ(question.title, "Error in loading telvor_ros.dll");
  EXPECT_EQ(question.text, QString::fromStdString("dlerror(): " + path +
                                                  ": cannot open shared object file: No such "
                                                  "file or directory"));
  EXPECT_EQ(question.buttons, prompter_buttons::kOk);

  EXPECT_FALSE(loader.handle.isOpen());
  EXPECT_EQ(loader.createGlobalPlanner, nullptr);
  EXPECT_EQ(loader.destroyGlobalPlanner, nullptr);
  EXPECT_EQ(loader.retainMapCenter, nullptr);
  EXPECT_EQ(loader.releaseMapCenter, nullptr);
  EXPECT_EQ(loader.mapCenter, nullptr);

  const RouterEntry entry = loader.makeRouterEntry(defaultRouterOptions()[1]);
  EXPECT_EQ(entry.name, "NavFn Dijkstra");
  EXPECT_EQ(entry.id, "nav_fn_dijkstra");
  EXPECT_FALSE(entry.planner) << "no create function, no owner at all";
  EXPECT_EQ(entry.planner.use_count(), 0);
}

TEST(RouterLoader, LibraryWithoutCreateFunctionMakesNoPlannersButKeepsTheMapCenter) {
  FakeLog log;
  ScriptedPrompter prompter;
  {
    RouterLoader loader(kFakeWithoutCreatePath);
    EXPECT_TRUE(prompter.asked().empty()) << "a missing function is not reported";
    EXPECT_EQ(loader.createGlobalPlanner, nullptr);
    EXPECT_NE(loader.destroyGlobalPlanner, nullptr);
    EXPECT_NE(loader.mapCenter, nullptr);
    const RouterEntry entry = loader.makeRouterEntry(option("Theta*", "theta_star", Qt::blue));
    EXPECT_EQ(entry.planner.use_count(), 0);
  }
  // Retain and release are paired with the loader's lifetime and not with planners, so both appear
  // although no planner was made.
  EXPECT_EQ(log.lines(), QStringList({"retain", "release", "unload references=0"}));
}

TEST(RouterLoader, PlannersGoThroughTheLibraryBeforeTheMapCenterAndTheLibrary) {
  FakeLog log;
  ScriptedPrompter prompter;
  {
    RouterLoader loader(kFakeFullPath);
    {
      std::vector<RouterEntry> entries;
      entries.push_back(loader.makeRouterEntry(option("Theta*", "theta_star", Qt::blue)));
      entries.push_back(loader.makeRouterEntry(option("Other", "unknown", Qt::green)));
      EXPECT_NE(entries[0].planner.get(), nullptr);
      EXPECT_EQ(entries[1].planner.get(), nullptr);
      std::shared_ptr<quor::GlobalPlanner> shared = entries[0].planner;
      entries.clear();
      // The four lines are retain, two creates and "destroy null" for the second entry. The first
      // planner lives on in the local copy until the scope ends, which is why "destroy planner"
      // comes later but still ahead of "release".
      EXPECT_EQ(log.lines().size(), 4u) << "a second owner keeps the planner";
    }
    EXPECT_TRUE(isLoaded(kFakeFullPath));
  }
  EXPECT_FALSE(isLoaded(kFakeFullPath));
  EXPECT_EQ(log.lines(),
            QStringList({"retain", "create theta_star", "create unknown", "destroy null",
                         "destroy planner", "release", "unload references=0"}));
  EXPECT_TRUE(prompter.asked().empty());
}

}  // namespace
