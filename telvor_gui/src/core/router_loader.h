#pragma once
// RouterLoader: the program's binding of the planner library telvor_ros.
// The program does not link the library; it opens it at run time from its
// own folder and binds the four exported functions by name. The loader also
// holds the one reference to the library's map center that the program
// takes, and turns a configured router (RouterOption) into a RouterEntry
// whose planner lives inside the library.
//
// Ownership: planners and the map center are made and destroyed by the
// library only. A RouterEntry's planner is released through the loader that
// made it, so every entry must be gone before its loader is destroyed; the
// loader's destructor releases the map center and then closes the library,
// so nothing the library made outlives the close.
//
// A library that cannot be opened is reported once, with a warning box
// through the Prompter, and leaves every binding null: the program then
// runs without planners and without map center. A library that lacks one of
// the functions leaves that binding null without a message.
//
// GUI thread only.

#include <QColor>
#include <QString>
#include <memory>
#include <string>

#include "core/dynamic_library.h"
#include "planner_api/korrun_exports.h"

struct RouterOption;

// One router of the model's router list.
struct RouterEntry {
  // Display name, as the option's (for example "NavFn Dijkstra").
  QString name;
  // Colour of the routes this router produces.
  QColor colour;
  // Planner identifier ("nav_fn_a_star", "nav_fn_dijkstra", "theta_star").
  QString id;
  // The planner made inside the library. Empty when the library has no
  // create function; holding null when the library knows no planner by `id`.
  // The last owner destroys the planner through the library.
  std::shared_ptr<quor::GlobalPlanner> planner;
};

class RouterLoader {
 public:
  // The file name of the planner library; warning texts name it too.
  static constexpr const char* kLibraryFileName = "telvor_ros.dll";

  // The library beside the running program: its own folder (from
  // /proc/self/exe) followed by "/telvor_ros.dll".
  static std::string defaultLibraryPath();

  // Opens the library at defaultLibraryPath().
  RouterLoader();
  // Opens the library at `libraryPath`, which must be absolute.
  explicit RouterLoader(const std::string& libraryPath);
  virtual ~RouterLoader();
  RouterLoader(const RouterLoader&) = delete;
  RouterLoader& operator=(const RouterLoader&) = delete;

  // A new entry for `option`: its name, colour and identifier, and, when the
  // create function is bound, the planner the library makes for the
  // identifier (null included). The option's `enabled` flag is not read.
  RouterEntry makeRouterEntry(const RouterOption& option);

  // The open library; closed when opening failed.
  quor::DynamicLibrary handle;
  quor::CreateGlobalPlannerFunction createGlobalPlanner = nullptr;
  quor::DestroyGlobalPlannerFunction destroyGlobalPlanner = nullptr;
  quor::RetainMapCenterFunction retainMapCenter = nullptr;
  quor::ReleaseMapCenterFunction releaseMapCenter = nullptr;
  // The map center retained at construction; null without the library or
  // its retain function.
  quor::MapCenter* mapCenter = nullptr;

 private:
  void _open(const std::string& libraryPath);
};
