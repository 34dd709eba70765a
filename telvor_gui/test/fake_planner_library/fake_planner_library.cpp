// A stand-in for the planner library, built by the tests in two forms: with
// all four exported functions, and without the create function
// (FAKE_PLANNER_WITHOUT_CREATE). Every call, and the unloading of the
// library itself, is appended as one line to the file named by the
// environment variable TELVOR_FAKE_PLANNER_LOG, so a test can read the order
// of the calls after the library is gone.
//
// Planners: "theta_star" only; every other identifier gives null. The map
// center is a counted token that nobody dereferences.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "planner_api/global_planner.h"
#include "planner_api/korrun_exports.h"
#include "string/string_slice.h"

namespace {

void logEvent(const std::string& event) {
  const char* path = std::getenv("TELVOR_FAKE_PLANNER_LOG");
  if (!path || !*path)
    return;
  if (FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s\n", event.c_str());
    std::fclose(file);
  }
}

class FakePlanner final : public quor::GlobalPlanner {
 public:
  int32_t plan(const quor::PlanRequest&, std::vector<quor::PathPoint>*) override { return 0; }
  int32_t planAlongReference(const quor::ReferencePlanRequest&,
                             quor::ReferencePlanResult*) override {
    return 0;
  }
  int32_t errorCode() const override { return 0; }
  void setFootprint(const std::vector<kivo::Point2>&) override {}
  const std::string& errorMessage() const override { return _message; }
  void setDebugInfo(sp<quor::PlannerDebugInfo>) override {}
  void setParamsJson(const StringSlice&) override {}
  StringSlice paramsJson() const override { return StringSlice(); }

 private:
  std::string _message = "No error.";
};

int mapCenterToken = 0;
int mapCenterReferences = 0;

__attribute__((destructor)) void onUnload() {
  // snprintf, not std::to_string: the latter's digit table is a unique
  // symbol, which would keep the library loaded after dlclose.
  char event[64];
  std::snprintf(event, sizeof event, "unload references=%d", mapCenterReferences);
  logEvent(event);
}

}  // namespace

extern "C" {

#if !defined(FAKE_PLANNER_WITHOUT_CREATE)
__attribute__((visibility("default"))) quor::GlobalPlanner* Korrun_createGlobalPlanner(
    const char* name) {
  const std::string id = name ? name : "";
  logEvent("create " + id);
  return id == "theta_star" ? new FakePlanner : nullptr;
}
#endif

__attribute__((visibility("default"))) void Korrun_destroyGlobalPlanner(
    quor::GlobalPlanner* planner) {
  logEvent(planner ? "destroy planner" : "destroy null");
  delete planner;
}

__attribute__((visibility("default"))) quor::MapCenter* Korrun_retainMapCenter() {
  ++mapCenterReferences;
  logEvent("retain");
  return reinterpret_cast<quor::MapCenter*>(&mapCenterToken);
}

__attribute__((visibility("default"))) void Korrun_releaseMapCenter(quor::MapCenter* center) {
  if (center)
    --mapCenterReferences;
  logEvent("release");
}
}
