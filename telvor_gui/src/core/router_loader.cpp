/*
 * Both constructors funnel into `_open`, which looks up the library's functions and then retains
 * the map center. `makeRouterEntry` later calls the looked-up create function and ties the planner
 * to a deleter that refers back to the loader. The destructor undoes `_open` in reverse: map
 * center first, library last.
 */
#include "core/router_loader.h"

#include "core/planning_options.h"
#include "core/prompter.h"

std::string RouterLoader::defaultLibraryPath() {
  return quor::DynamicLibrary::executableDirectory() + "/" + kLibraryFileName;
}

RouterLoader::RouterLoader() {
  _open(defaultLibraryPath());
}

RouterLoader::RouterLoader(const std::string& libraryPath) {
  _open(libraryPath);
}

RouterLoader::~RouterLoader() {
  // `releaseMapCenter` points to code inside the library, so it has to be called while `handle` is
  // still open.
  if (mapCenter && releaseMapCenter)
    releaseMapCenter(mapCenter);
  mapCenter = nullptr;
  createGlobalPlanner = nullptr;
  destroyGlobalPlanner = nullptr;
  retainMapCenter = nullptr;
  releaseMapCenter = nullptr;
  handle.close();
}

void RouterLoader::_open(const std::string& libraryPath) {
  if (!handle.open(libraryPath)) {
    Prompter::instance().messageBox(
        nullptr, Prompter::BoxKind::Warning,
        QStringLiteral("Error in loading %1").arg(QString::fromLatin1(kLibraryFileName)),
        QStringLiteral("dlerror(): %1").arg(QString::fromLocal8Bit(handle.lastError().c_str())),
        prompter_buttons::kOk, 0);
    return;
  }
  createGlobalPlanner =
      handle.function<quor::CreateGlobalPlannerFunction>(quor::kCreateGlobalPlannerSymbol);
  destroyGlobalPlanner =
      handle.function<quor::DestroyGlobalPlannerFunction>(quor::kDestroyGlobalPlannerSymbol);
  retainMapCenter = handle.function<quor::RetainMapCenterFunction>(quor::kRetainMapCenterSymbol);
  releaseMapCenter = handle.function<quor::ReleaseMapCenterFunction>(quor::kReleaseMapCenterSymbol);
  if (retainMapCenter)
    mapCenter = retainMapCenter();
}

RouterEntry RouterLoader::makeRouterEntry(const RouterOption& option) {
  RouterEntry entry;
  entry.name = option.name;
  entry.colour = option.resultColor;
  entry.id = QString::fromUtf8(option.id);
  if (createGlobalPlanner) {
    // The deleter reads the loader's destroy function when the last owner
    // goes, not now: a loader whose library lacks it skips the destroy.
    RouterLoader* loader = this;
    // A shared pointer built with its own deleter runs it even when the held pointer is null. For
    // an identifier the library does not know, `destroyGlobalPlanner` is therefore called with
    // null when the last owner goes.
    entry.planner.reset(createGlobalPlanner(option.id), [loader](quor::GlobalPlanner* planner) {
      if (loader->destroyGlobalPlanner)
        loader->destroyGlobalPlanner(planner);
    });
  }
  return entry;
}
