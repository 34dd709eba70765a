/*
 * Checks how routes pass between Route objects and GeoJSON files. One test writes a route with
 * writeRoute, compares the exact text and loads it again with readRoutes; the others mostly hand
 * readRoutes a file made from literal text, or a path that is no regular file, and compare the
 * returned flag, the error text and the loaded routes. Headings are not part of the file format,
 * so only x and y survive the trip.
 */
#include "tools/route_file.h"

#include <sys/stat.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QString>

#include "support/static_map_files.h"

namespace quor {
namespace {

using telvor_test::readTextFile;
using telvor_test::writeTextFile;

TEST(RouteFile, WritesOneFeatureLineAndReadsItBack) {
  Route route;
  route.points = {{1.5f, -2.0f, 0.3f}, {3.0f, 4.0f, 0.0f}};
  ASSERT_TRUE(writeRoute(route, "r.geojson"));
  EXPECT_EQ(readTextFile("r.geojson"), R"({"type": "Feature", "geometry": {"type": "LineString", )"
                                       R"("coordinates": [[1.5, -2.0], [3.0, 4.0]]}})");

  // Starting with a non-empty message shows that a successful read clears the error instead of
  // leaving the caller's old text in place.
  QString error = "old";
  std::vector<std::shared_ptr<Route>> routes;
  ASSERT_TRUE(readRoutes(error, "r.geojson", routes));
  EXPECT_TRUE(error.isEmpty());
  ASSERT_EQ(routes.size(), 1u);
  ASSERT_EQ(routes[0]->points.size(), 2u);
  EXPECT_EQ(routes[0]->points[0].x, 1.5f);
  EXPECT_EQ(routes[0]->points[1].y, 4.0f);
  // The first point went in with theta 0.3, but the file holds only x and y, so the reader marks
  // the heading as unknown with NaN.
  EXPECT_TRUE(std::isnan(routes[0]->points[0].theta));

  // 0.1f has no exact binary form. Widened to double it is 0.10000000149011612, and the writer
  // prints those digits, while 1.5 above stays short.
  Route tenth;
  tenth.points = {{0.1f, 0.0f, 0.0f}};
  ASSERT_TRUE(writeRoute(tenth, "t.geojson"));
  EXPECT_NE(readTextFile("t.geojson").find("[[0.10000000149011612, 0.0]]"), std::string::npos);
}

TEST(RouteFile, ReadsEveryLineGeometryOfTheKnownRoots) {
  struct Case {
    const char* why;
    const char* json;
    // One entry per expected route, in file order, holding its number of points. {0} and {}
    // differ: the first is a successful read of one route without points, the second a failed
    // read.
    std::vector<size_t> routeSizes;  // empty: "No route data found in this file."
  };
  const Case cases[] = {
      {"collection with a line and a point",
       R"({"type": "FeatureCollection", "features": [
           {"geometry": {"type": "LineString", "coordinates": [[0, 0], [1, 1], [2, 0.5]]}},
           {"geometry": {"type": "Point", "coordinates": [5, 5]}},
           {"geometry": {"coordinates": [[7, 7]]}}]})",
       {3, 1}},
      {"bare line string", R"({"type": "LineString", "coordinates": [[0, 0], [1, 1]]})", {2}},
      {"feature", R"({"type": "Feature", "geometry": {"coordinates": [[0, 0]]}})", {1}},
      {"no type", R"({"geometry": {"coordinates": [[0, 0], [3, 4]]}})", {2}},
      {"empty coordinates", R"({"type": "LineString", "coordinates": []})", {0}},
      {"three numbers", R"({"type": "LineString", "coordinates": [[0, 0], [1, 1, 1]]})", {}},
      {"text coordinate", R"({"type": "LineString", "coordinates": [[0, "1"]]})", {}},
      {"polygon root", R"({"type": "Polygon", "coordinates": [[0, 0], [1, 1]]})", {}},
      {"lower-case type", R"({"type": "linestring", "coordinates": [[0, 0]]})", {}},
      {"features not an array", R"({"type": "FeatureCollection", "features": {}})", {}},
      {"array root", R"([[0, 0]])", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    writeTextFile("in.json", c.json);
    QString error;
    // The vector starts with three null pointers, so the reader must drop old contents on success
    // and on failure. Any left over would be dereferenced in the size loop below.
    std::vector<std::shared_ptr<Route>> routes(3);
    const bool ok = readRoutes(error, "in.json", routes);
    EXPECT_EQ(ok, !c.routeSizes.empty());
    EXPECT_EQ(error.toStdString(), ok ? "" : "No route data found in this file.");
    std::vector<size_t> sizes;
    for (const auto& route : routes)
      sizes.push_back(route->points.size());
    EXPECT_EQ(sizes, c.routeSizes);
  }
}

// A coordinate beyond float would be an infinite point on the Route page.
TEST(RouteFile, RefusesAFileWithACoordinateBeyondTheFloatRange) {
  struct Case {
    const char* why;
    const char* json;
  };
  // 1e39 is a valid double but exceeds the largest float, about 3.4028235e38, as does 3.5e38. In
  // the last case the first feature is fine, yet the whole file is refused and no route is handed
  // out.
  const Case cases[] = {
      {"x", R"({"type": "LineString", "coordinates": [[0, 0], [1e39, 1]]})"},
      {"negative y", R"({"type": "LineString", "coordinates": [[0, -1e39]]})"},
      {"one feature of two",
       R"({"type": "FeatureCollection", "features": [
           {"geometry": {"coordinates": [[0, 0], [1, 1]]}},
           {"geometry": {"coordinates": [[3.5e38, 0]]}}]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    writeTextFile("far.geojson", c.json);
    QString error;
    std::vector<std::shared_ptr<Route>> routes;
    EXPECT_FALSE(readRoutes(error, "far.geojson", routes));
    EXPECT_EQ(error.toStdString(), "A coordinate in far.geojson is beyond the float range.");
    EXPECT_TRUE(routes.empty());
  }

  // The largest float itself is a coordinate like any other.
  writeTextFile("edge.geojson", R"({"type": "LineString", "coordinates": [[3.4028234e38, 0]]})");
  QString error;
  std::vector<std::shared_ptr<Route>> routes;
  ASSERT_TRUE(readRoutes(error, "edge.geojson", routes));
  ASSERT_EQ(routes.size(), 1u);
  // The double 3.4028234e38 lies less than half a float step below the largest float, so narrowing
  // rounds it to that value and not to infinity.
  EXPECT_TRUE(std::isfinite(routes[0]->points[0].x));
}

// A pipe or /dev/stdin would block the reader until some writer came.
TEST(RouteFile, ReadsOnlyRegularFiles) {
  // Both calls fail if the name already exists, so the test needs a working directory without
  // leftovers from an earlier run.
  ASSERT_EQ(mkfifo("pipe.geojson", 0600), 0);
  ASSERT_EQ(mkdir("folder.geojson", 0755), 0);
  std::vector<std::string> paths = {"pipe.geojson", "folder.geojson"};
  struct stat input {};
  // Standard input joins the list only when it is a terminal, pipe or device. Redirected from a
  // regular file, it would not be a case of this rule.
  if (stat("/dev/stdin", &input) == 0 && !S_ISREG(input.st_mode))
    paths.push_back("/dev/stdin");
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    QString error;
    std::vector<std::shared_ptr<Route>> routes;
    EXPECT_FALSE(readRoutes(error, QString::fromStdString(path), routes));
    EXPECT_EQ(error.toStdString(), "Failed to parse contents as JSON.");
  }
}

TEST(RouteFile, ReportsMissingAndUnreadableFiles) {
  QString error;
  std::vector<std::shared_ptr<Route>> routes;
  EXPECT_FALSE(readRoutes(error, "none.geojson", routes));
  EXPECT_EQ(error.toStdString(), "File doesn't exist.");
  // The text breaks off after the colon, so it is present but incomplete JSON and gets a different
  // message from the missing file.
  writeTextFile("bad.geojson", "{\"type\": ");
  EXPECT_FALSE(readRoutes(error, "bad.geojson", routes));
  EXPECT_EQ(error.toStdString(), "Failed to parse contents as JSON.");

  Route route;
  route.points = {{1.0f, 2.0f, 0.0f}};
  // The route itself is valid here, so the failure comes from the path: writeRoute does not create
  // missing folders.
  EXPECT_FALSE(writeRoute(route, "no/such/folder/r.geojson"));
  // JSON has no number for NaN. The valid first point does not help: the route is refused and no
  // partial text may remain in the file.
  route.points.push_back({NAN, 1.0f, 0.0f});
  EXPECT_FALSE(writeRoute(route, "nan.geojson"));
  EXPECT_TRUE(readTextFile("nan.geojson").empty());
}

}  // namespace
}  // namespace quor
