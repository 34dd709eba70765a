// A stand-in for the planner library, built by the tests in two forms: with
// all four exported functions, and without the create function
// (FAKE_PLANNER_WITHOUT_CREATE). Every call, and the unloading of the
// library itself, is appended as one line to the file named by the
// environment variable TELVOR_FAKE_PLANNER_LOG, so a test can read the order
// of the calls after the library is gone.
//
// Planners: "theta_star" only; every other identifier gives null. A script
// named by TELVOR_FAKE_PLANNER_SCRIPT changes that and scripts the results:
//   planners <id> <id> ...              the identifiers that get a planner
//   result <value> <code> <join> <msg>  the answer of the next planning call
//   path <x> <y> <theta>                a point of that answer's path
//   pause <milliseconds>                how long every planning call takes
// Each plan or planAlongReference call takes the next result in the file,
// whichever planner makes it; past the last one a call fails with code 9
// and "Script ended.". The planners log every call with the request they
// were given, the map center every input record (by address) and every
// primary-map request. The map center is reference counted and gone when
// the last reference is released.

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "object/kivo_object.h"
#include "planner_api/global_planner.h"
#include "planner_api/korrun_exports.h"
#include "planner_api/map_center.h"
#include "planner_api/planner_debug_info.h"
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

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
  char text[1024];
  va_list arguments;
  va_start(arguments, pattern);
  std::vsnprintf(text, sizeof text, pattern, arguments);
  va_end(arguments);
  return text;
}

std::string poseText(const kivo::Pose2& pose) {
  return format("(%g,%g,%g)", double(pose.x), double(pose.y), double(pose.theta));
}

struct ScriptedResult {
  int32_t value = 0;
  int32_t code = 9;
  int32_t joinIndex = -1;
  std::string message = "Script ended.";
  std::vector<quor::PathPoint> path;
};

struct Script {
  bool present = false;
  std::vector<std::string> planners;
  std::vector<ScriptedResult> results;
  size_t next = 0;
  int pauseMilliseconds = 0;
};

Script& script() {
  static Script* loaded = nullptr;
  if (loaded)
    return *loaded;
  static Script instance;
  loaded = &instance;
  const char* path = std::getenv("TELVOR_FAKE_PLANNER_SCRIPT");
  FILE* file = path && *path ? std::fopen(path, "r") : nullptr;
  if (!file)
    return instance;
  instance.present = true;
  char line[1024];
  while (std::fgets(line, sizeof line, file)) {
    line[std::strcspn(line, "\n")] = '\0';
    char word[64];
    int used = 0;
    if (std::sscanf(line, "%63s%n", word, &used) != 1)
      continue;
    const std::string keyword = word;
    if (keyword == "planners") {
      const char* rest = line + used;
      while (std::sscanf(rest, "%63s%n", word, &used) == 1) {
        instance.planners.push_back(word);
        rest += used;
      }
    } else if (keyword == "result") {
      ScriptedResult result;
      int messageAt = 0;
      std::sscanf(line, "result %d %d %d %n", &result.value, &result.code, &result.joinIndex,
                  &messageAt);
      result.message = messageAt > 0 ? line + messageAt : "";
      instance.results.push_back(result);
    } else if (keyword == "pause") {
      std::sscanf(line, "pause %d", &instance.pauseMilliseconds);
    } else if (keyword == "path" && !instance.results.empty()) {
      quor::PathPoint point;
      std::sscanf(line, "path %f %f %f", &point.x, &point.y, &point.theta);
      instance.results.back().path.push_back(point);
    }
  }
  std::fclose(file);
  return instance;
}

ScriptedResult nextResult() {
  Script& s = script();
  if (s.next < s.results.size())
    return s.results[s.next++];
  return ScriptedResult();
}

class FakePlanner final : public quor::GlobalPlanner {
 public:
  explicit FakePlanner(std::string id) : _id(std::move(id)) {}

  int32_t plan(const quor::PlanRequest& request, std::vector<quor::PathPoint>* path) override {
    const ScriptedResult result = _begin();
    logEvent(format("plan %s reroute=%d start=%s goal=%s", _id.c_str(), int(request.isReroute),
                    poseText(request.start).c_str(), poseText(request.goal).c_str()));
    path->assign(result.path.begin(), result.path.end());
    return result.value;
  }
  int32_t planAlongReference(const quor::ReferencePlanRequest& request,
                             quor::ReferencePlanResult* result) override {
    const ScriptedResult scripted = _begin();
    std::string route;
    for (int32_t i = 0; i < request.routeCount; ++i)
      route +=
          format("%s(%g,%g)", i ? "," : "", double(request.route[i].x), double(request.route[i].y));
    std::string tunnels;
    for (const quor::RouteSegment& tunnel : request.tunnels)
      tunnels += format("[%s%d,%g,%d]", tunnel.points == request.route ? "route," : "other,",
                        tunnel.count, double(tunnel.tunnelRadius), tunnel.startIndex);
    logEvent(
        format("planAlongReference %s start=%s route=%s startIndex=%d endHeading=%s "
               "noDetour=%g rule=%d ignoreFov=%d follow=%d alternativeEnd=%d tunnels=%s",
               _id.c_str(), poseText(request.start).c_str(), route.c_str(), request.startIndex,
               std::isnan(request.routeEndHeading) ? "nan" : "number",
               double(request.secondaryTargetNoDetourRadius), request.secondaryTargetRule,
               int(request.secondaryTargetIgnoreFov), int(request.followReferenceRoute),
               int(request.allowAlternativeEnd), tunnels.c_str()));
    logEvent(
        format("  fov=%d%s unknownInside=%d fovInflation=%d smooth=%g maxObstacle=%g "
               "freeAfter=%g dodge=%g drift=%g result=(%zu,%d,%d,%d)",
               request.fovCount, request.fov ? "" : "(null)", int(request.fovUnknownInside),
               int(request.fovInflationEnabled), double(request.secondaryJointSmoothRadius),
               double(request.givenRouteMaxObstacleDistanceToAvoid),
               double(request.givenRouteFreeDistanceAfterObstacle),
               double(request.givenRouteDodgeDistance), double(request.givenRouteAdvanceDriftRatio),
               result->path.size(), result->joinIndex, int(result->startOutOfTunnel),
               int(result->endPose.hasValue)));
    result->path.assign(scripted.path.begin(), scripted.path.end());
    result->joinIndex = scripted.joinIndex;
    return scripted.value;
  }
  int32_t errorCode() const override { return _code; }
  void setFootprint(const std::vector<kivo::Point2>& footprint) override {
    logEvent(format("setFootprint %s points=%zu", _id.c_str(), footprint.size()));
  }
  const std::string& errorMessage() const override { return _message; }
  void setDebugInfo(sp<quor::PlannerDebugInfo> debugInfo) override {
    logEvent(format("setDebugInfo %s", _id.c_str()));
    _debugInfo = std::move(debugInfo);
  }
  void setParamsJson(const StringSlice&) override {}
  StringSlice paramsJson() const override { return StringSlice(); }

 private:
  // Takes the next scripted answer, and does what every planner does
  // first: forgets the last run's potential field.
  ScriptedResult _begin() {
    std::this_thread::sleep_for(std::chrono::milliseconds(script().pauseMilliseconds));
    ScriptedResult result = nextResult();
    _code = result.code;
    _message = result.message;
    if (_debugInfo) {
      _debugInfo->resolution = 0.0f;
      _debugInfo->potential.clear();
    }
    return result;
  }

  std::string _id;
  int32_t _code = 0;
  std::string _message = "No error.";
  sp<quor::PlannerDebugInfo> _debugInfo;
};

class FakeMapCenter final : public quor::MapCenter {
 public:
  void addListener(quor::MapCenterListener*) override {}
  void removeListener(quor::MapCenterListener*) override {}
  std::shared_ptr<quor::Costmap2D> getPrimaryMap() override {
    logEvent("getPrimaryMap");
    return _data ? _data->staticCostmap : nullptr;
  }
  void setCustomData(std::shared_ptr<CustomData> data) override {
    const CustomData* record = data.get();
    logEvent(data ? format("setCustomData record=%p static=%p obstacle=%p pathways=%zu mapInfo=%p "
                           "inflate=(%g,%g,%g)",
                           static_cast<const void*>(record),
                           static_cast<const void*>(record->staticCostmap.get()),
                           static_cast<const void*>(record->obstacleCostmap.get()),
                           record->pathways.size(), static_cast<const void*>(record->mapInfo.get()),
                           double(record->inflateParams.inflationRadius),
                           double(record->inflateParams.costScalingFactor),
                           double(record->inflateParams.inscribedRadius))
                  : std::string("setCustomData null"));
    _data = std::move(data);
  }

 private:
  std::shared_ptr<CustomData> _data;
};

sp<FakeMapCenter> mapCenter;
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
  const Script& s = script();
  if (!s.present)
    return id == "theta_star" ? new FakePlanner(id) : nullptr;
  for (const std::string& known : s.planners) {
    if (known == id)
      return new FakePlanner(id);
  }
  return nullptr;
}
#endif

__attribute__((visibility("default"))) void Korrun_destroyGlobalPlanner(
    quor::GlobalPlanner* planner) {
  logEvent(planner ? "destroy planner" : "destroy null");
  delete planner;
}

__attribute__((visibility("default"))) quor::MapCenter* Korrun_retainMapCenter() {
  if (!mapCenter)
    mapCenter = kivo::makeObject<FakeMapCenter>();
  ++mapCenterReferences;
  logEvent("retain");
  return mapCenter.get();
}

__attribute__((visibility("default"))) void Korrun_releaseMapCenter(quor::MapCenter* center) {
  if (center && center == mapCenter.get() && --mapCenterReferences == 0)
    mapCenter.reset();
  logEvent("release");
}
}
