/*
 * Exercises StaticMapLoader with small JSON and PNG files that the tests write into the working
 * directory and then load by path. A successful load fills three shared messages: the map with its
 * no-passing zones painted in, the raw map without them, and the map info. A failed load returns
 * false, leaves all three null and gives its reason in the ROS log and in errorText. Log lines and
 * error texts are compared as whole strings, so a change of wording in the loader has to be made
 * here too. File names such as m.json and m.png recur, so a test writes its own contents before it
 * loads.
 */
#include "tools/static_map_loader.h"

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <quor_msgs/map_info.h>
#include <quor_msgs/map_msg.h>
#include <ros/time.h>
#include <sys/stat.h>
#include <unistd.h>

#include "image/kivo_image_u8.h"
#include "support/ros_log_capture.h"
#include "support/static_map_files.h"

namespace quor {
namespace {

using telvor_test::writeGreyPng;
using telvor_test::writeTextFile;

// A map JSON around the image "m.png" with the given extra or replaced
// members, and a 4 x 3 image beside it.
std::string mapJson(const std::string& members) {
  // The members are pasted in as they stand, so the caller supplies the commas between them and
  // leaves none at the end.
  return "{" + members + "}";
}

// The five members a load needs, with no name, identity or overlays. There is no comma at the end,
// so a test that appends members has to put one in front of them.
const char* const kValidMembers =
    R"("image": "m.png", "resolution": 0.05, "origin": [1.5, -2.0, 0.0], )"
    R"("occupied_thresh": 65, "free_thresh": 196)";

// PNG rows run from the top down, while the map's first row is the one at its origin, the bottom.
// The image rows 10 20 30 and 40 50 60 therefore change places in the message.
TEST(StaticMapLoader, LoadsCellsBottomRowFirstWithTheJsonValues) {
  writeGreyPng("m.png", 3, 2, {10, 20, 30, 40, 50, 60});
  writeTextFile("m.json", mapJson(R"("image": "m.png", "resolution": 0.1, "origin": [1.5, -2, 0.5],
      "occupied_thresh": 65, "free_thresh": 196, "name": "floor 1")"));
  StaticMapLoader loader;
  ASSERT_TRUE(loader.loadFromJson("m.json"));
  ASSERT_TRUE(loader.mapMsg && loader.rawMapMsg && loader.mapInfoMsg);
  const quor_msgs::MapMsg& map = *loader.mapMsg;
  EXPECT_EQ(map.data, (std::vector<uint8_t>{40, 50, 60, 10, 20, 30}));
  EXPECT_EQ(map.metadata.width, 3);
  EXPECT_EQ(map.metadata.height, 2);
  // The JSON number is a double but the message field is a float, so the value is compared with
  // 0.1f and not with 0.1.
  EXPECT_FLOAT_EQ(map.metadata.resolution, 0.1f);
  EXPECT_EQ(map.metadata.origin.position.x, 1.5);
  EXPECT_EQ(map.metadata.origin.position.y, -2.0);
  // The third origin element is a yaw in radians. A turn about z has the quaternion z = sin(yaw /
  // 2) and w = cos(yaw / 2), so a yaw of 0.5 gives the sine and cosine of 0.25.
  EXPECT_NEAR(map.metadata.origin.orientation.z, std::sin(0.25), 1e-6);
  EXPECT_NEAR(map.metadata.origin.orientation.w, std::cos(0.25), 1e-6);
  EXPECT_EQ(map.header.frame_id, "map");
  EXPECT_EQ(map.header.seq, 0u);
  // On wall time the exact moment cannot be known in advance, so only a stamp other than zero is
  // asked for.
  EXPECT_FALSE(map.metadata.map_load_time.isZero());
  EXPECT_EQ(map.occupied_threshold, 65.0f);
  EXPECT_EQ(map.free_threshold, 196.0f);
  // Without overlays nothing is painted: one message serves as both.
  EXPECT_EQ(loader.rawMapMsg, loader.mapMsg);

  const quor_msgs::MapInfo& info = *loader.mapInfoMsg;
  EXPECT_EQ(info.name, "floor 1");
  // The field carries a JSON object as text, not the bare overlays. This file has a name but no
  // overlays, so the name is its only member.
  EXPECT_EQ(info.overlays, R"({"name": "floor 1"})");
  EXPECT_EQ(info.map_load_time, map.metadata.map_load_time);
  EXPECT_EQ(info.width, 3);
  EXPECT_EQ(info.origin.position.x, 1.5);
}

TEST(StaticMapLoader, FindsTheImageBesideTheJsonOrByAbsolutePath) {
  // The assertion fails if the folder is already there, so the test needs a working directory
  // without one.
  ASSERT_EQ(mkdir("maps", 0755), 0);
  writeGreyPng("maps/m.png", 2, 2, {1, 2, 3, 4});
  writeTextFile("maps/m.json", mapJson(kValidMembers));
  StaticMapLoader loader;
  // The image is named just "m.png", but it is written only under maps, so the name has to be
  // resolved against the JSON file's folder and not the working directory.
  ASSERT_TRUE(loader.loadFromJson("maps/m.json"));
  // With neither a name nor overlays in the file the text is an empty object, not an empty string.
  EXPECT_EQ(loader.mapInfoMsg->overlays, "{}");

  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof(cwd)));
  writeTextFile("maps/abs.json",
                std::string(R"({"image": ")") + cwd + R"(/maps/m.png", "resolution": 1,
                "origin": [0, 0, 0], "occupied_thresh": 1, "free_thresh": 2})");
  // The loader is used a second time, so this load has to replace the messages of the first.
  ASSERT_TRUE(loader.loadFromJson("maps/abs.json"));
  EXPECT_EQ(loader.mapMsg->data, (std::vector<uint8_t>{3, 4, 1, 2}));
}

TEST(StaticMapLoader, EachBadInputIsLoggedAndLeavesNoMessage) {
  // A good image, so that the cases about other members cannot fail because of the picture.
  writeGreyPng("m.png", 4, 3, std::vector<uint8_t>(12, 200));
  writeTextFile("text.png", "not a png at all");
  // A PNG header that claims 100,000 x 100,000 pixels, and a PNG cut short.
  writeTextFile("huge.png", telvor_test::pngHeaderClaiming(100000, 100000));
  // This header claims the same small size as m.png, so the case fails for its missing pixels and
  // not for its size.
  writeTextFile("cut.png", telvor_test::pngHeaderClaiming(4, 3));
  struct Case {
    const char* why;
    const char* json;  // null: no file
    const char* error;
  };
  // A missing resolution and an unusable one give the same text, so five of the cases share it.
  const std::string resolutionError =
      "ERROR The map does not contain a resolution tag or it is invalid.";
  const std::string originError = "ERROR The map does not contain an origin tag or it is invalid.";
  // All needed members but the resolution, so that a case can put its own in front or leave it
  // out.
  const std::string rest =
      R"("image": "m.png", "origin": [0, 0, 0], "occupied_thresh": 65, "free_thresh": 196)";
  const std::string withResolution = R"("image": "m.png", "resolution": 0.05, )";
  // Each entry holds a label, the whole JSON text and the one error line it must produce. The
  // value 1e300 is a valid double but lies beyond the largest float, about 3.4e38, so it must be
  // refused before it is narrowed. A threshold of 0.65 is refused because thresholds have to be
  // integers.
  const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> cases = {
      {"not JSON", {"{resolution", "ERROR Map_server could not open m.json."}},
      {"no resolution", {"{" + rest + "}", resolutionError}},
      {"resolution text", {R"({"resolution": "0.05", )" + rest + "}", resolutionError}},
      {"zero resolution", {R"({"resolution": 0, )" + rest + "}", resolutionError}},
      {"negative resolution", {R"({"resolution": -0.05, )" + rest + "}", resolutionError}},
      {"resolution beyond float", {R"({"resolution": 1e300, )" + rest + "}", resolutionError}},
      {"real occupied_thresh",
       {"{" + withResolution +
            R"("origin": [0, 0, 0], "occupied_thresh": 0.65, "free_thresh": 196})",
        "ERROR The map does not contain an occupied_thresh tag or it is invalid."}},
      {"no free_thresh",
       {"{" + withResolution + R"("origin": [0, 0, 0], "occupied_thresh": 65})",
        "ERROR The map does not contain a free_thresh tag or it is invalid."}},
      {"two origin elements",
       {"{" + withResolution + R"("origin": [0, 0], "occupied_thresh": 65, "free_thresh": 1})",
        originError}},
      {"four origin elements",
       {"{" + withResolution +
            R"("origin": [0, 0, 0, 0], "occupied_thresh": 65, "free_thresh": 1})",
        originError}},
      {"origin beyond float",
       {"{" + withResolution +
            R"("origin": [1e300, 0, 0], "occupied_thresh": 65, "free_thresh": 1})",
        originError}},
      {"empty image",
       {R"({"image": "", "resolution": 0.05, "origin": [0, 0, 0], "occupied_thresh": 65,
            "free_thresh": 1})",
        "ERROR The image tag cannot be an empty string."}},
      {"missing image",
       {R"({"image": "none.png", "resolution": 0.05, "origin": [0, 0, 0],
            "occupied_thresh": 65, "free_thresh": 1})",
        "ERROR failed to open image file none.png"}},
      {"image not a PNG",
       {R"({"image": "text.png", "resolution": 0.05, "origin": [0, 0, 0],
            "occupied_thresh": 65, "free_thresh": 1})",
        "ERROR failed to open image file text.png"}},
      {"PNG cut short",
       {R"({"image": "cut.png", "resolution": 0.05, "origin": [0, 0, 0],
            "occupied_thresh": 65, "free_thresh": 1})",
        "ERROR failed to open image file cut.png"}},
      {"huge PNG claim",
       {R"({"image": "huge.png", "resolution": 0.05, "origin": [0, 0, 0],
            "occupied_thresh": 65, "free_thresh": 1})",
        "ERROR The image \"huge.png\" of 100000 x 100000 pixels is too large for a map."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    writeTextFile("m.json", c.second.first);
    quor_test::RosLogCapture log;
    // A new loader for each case, so that the messages found null below cannot have been cleared
    // by an earlier failure.
    StaticMapLoader loader;
    EXPECT_FALSE(loader.loadFromJson("m.json"));
    EXPECT_FALSE(loader.mapMsg || loader.rawMapMsg || loader.mapInfoMsg);
    std::vector<std::string> errors;
    for (const std::string& line : log.texts()) {
      // rfind with position 0 can match only at the start of the line, which makes it a test for
      // the prefix. Lines of other levels, such as the INFO line about loading the image, are
      // passed over.
      if (line.rfind("ERROR", 0) == 0)
        errors.push_back(line);
    }
    // The whole list is compared, so a load has to stop at the first problem and log just one
    // error.
    EXPECT_EQ(errors, std::vector<std::string>{c.second.second});
  }

  quor_test::RosLogCapture log;
  StaticMapLoader loader;
  EXPECT_FALSE(loader.loadFromJson("absent.json"));
  EXPECT_EQ(log.texts(), std::vector<std::string>{"ERROR Map_server could not open absent.json."});
}

// Only regular files are opened: a pipe would block the loader until some
// writer came, /dev/stdin until the terminal ends.
TEST(StaticMapLoader, AnImageThatCannotBeReadIsNamedWithTheReason) {
  ASSERT_EQ(mkfifo("pipe.png", 0600), 0);
  // A folder with a PNG's name shows that the kind of the file decides, not its ending.
  ASSERT_EQ(mkdir("folder.png", 0755), 0);
  writeTextFile("text.png", "not a png at all");
  writeTextFile("cut.png", telvor_test::pngHeaderClaiming(4, 3));
  // The reason is only the tail of the expected errorText; the sentence around it is put together
  // in the loop.
  struct Case {
    const char* image;
    const char* reason;
  };
  std::vector<Case> cases = {
      {"none.png", "the file does not exist"},
      {"pipe.png", "it is not a regular file"},
      {"folder.png", "it is not a regular file"},
      {"text.png", "it is not a PNG image"},
      {"cut.png", "it is not an 8-bit grey PNG image, or it is damaged"},
  };
  // When the tests run with their input redirected from a regular file, this reason would not
  // apply, so the case is added only for a terminal, a pipe or a device.
  struct stat input {};
  if (stat("/dev/stdin", &input) == 0 && !S_ISREG(input.st_mode))
    cases.push_back({"/dev/stdin", "it is not a regular file"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    writeTextFile("m.json", std::string(R"({"image": ")") + c.image + R"(", "resolution": 0.05,
        "origin": [0, 0, 0], "occupied_thresh": 65, "free_thresh": 196})");
    quor_test::RosLogCapture log;
    StaticMapLoader loader;
    EXPECT_FALSE(loader.loadFromJson("m.json"));
    EXPECT_FALSE(loader.mapMsg || loader.rawMapMsg || loader.mapInfoMsg);
    // errorText gives the cause as well as the name, as in: Cannot read the map image "pipe.png":
    // it is not a regular file. The log line checked below names only the image.
    EXPECT_EQ(loader.errorText,
              std::string("Cannot read the map image \"") + c.image + "\": " + c.reason + ".");
    EXPECT_EQ(log.texts().back(), std::string("ERROR failed to open image file ") + c.image);
  }

  ASSERT_EQ(mkfifo("pipe.json", 0600), 0);
  // One loader serves all the calls from here on, so each call must replace the errorText of the
  // one before.
  StaticMapLoader loader;
  EXPECT_FALSE(loader.loadFromJson("pipe.json"));
  EXPECT_EQ(loader.errorText, "The map file cannot be read: it is not a regular file.");
  EXPECT_FALSE(loader.loadFromJson("absent.json"));
  EXPECT_EQ(loader.errorText, "The map file cannot be read: the file does not exist.");
  // This test has not written m.png yet, so the expected text also shows that the resolution is
  // judged before the image is opened.
  writeTextFile("m.json", R"({"image": "m.png", "resolution": 0})");
  EXPECT_FALSE(loader.loadFromJson("m.json"));
  EXPECT_EQ(loader.errorText, "The map does not contain a resolution tag or it is invalid.");

  writeGreyPng("m.png", 1, 1, {7});
  writeTextFile("m.json", mapJson(kValidMembers));
  EXPECT_TRUE(loader.loadFromJson("m.json"));
  EXPECT_EQ(loader.errorText, "") << "a success leaves no reason behind";
}

// The identity that the writer stores travels with the map, so that saving
// it again keeps it.
TEST(StaticMapLoader, KeepsTheMapIdentityOfTheFile) {
  writeGreyPng("m.png", 1, 1, {7});
  struct Case {
    const char* why;
    const char* members;
    const char* uid;
    int mapVersion;
    int overlaysVersion;
  };
  // In the last row the values have the wrong JSON types. They are neither converted nor cut, so
  // "12" does not become 12 nor 4.5 become 4; they count as missing and the load still succeeds.
  const Case cases[] = {
      {"all three", R"("uid": "site-7", "map_version": 12, "overlays_version": 4)", "site-7", 12,
       4},
      {"none", "", "", 0, 0},
      {"of other types", R"("uid": 7, "map_version": "12", "overlays_version": 4.5)", "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The comma goes in only when there are members to add, since a comma before the closing brace
    // would not be valid JSON.
    writeTextFile("m.json",
                  mapJson(std::string(kValidMembers) + (*c.members ? ", " : "") + c.members));
    StaticMapLoader loader;
    ASSERT_TRUE(loader.loadFromJson("m.json"));
    EXPECT_EQ(loader.mapInfoMsg->uid, c.uid);
    EXPECT_EQ(loader.mapInfoMsg->map_version, c.mapVersion);
    EXPECT_EQ(loader.mapInfoMsg->overlays_version, c.overlaysVersion);
    EXPECT_EQ(loader.mapInfoMsg->overlays, "{}") << "the overlay text holds no identity";
  }
}

// A wrong number of origin elements fails a load, but an element of the wrong type does not: "a"
// is read as 0 and the other two keep their values. The log stays free of any warning about it.
TEST(StaticMapLoader, NonNumericOriginElementCountsAsZeroAndIntegerThresholdsLoad) {
  writeGreyPng("m.png", 1, 1, {7});
  writeTextFile("m.json", R"({"image": "m.png", "resolution": 1, "origin": ["a", 1, 0],
      "occupied_thresh": 65, "free_thresh": 196})");
  quor_test::RosLogCapture log;
  StaticMapLoader loader;
  ASSERT_TRUE(loader.loadFromJson("m.json"));
  EXPECT_EQ(loader.mapMsg->metadata.origin.position.x, 0.0);
  EXPECT_EQ(loader.mapMsg->metadata.origin.position.y, 1.0);
  EXPECT_EQ(log.texts(), (std::vector<std::string>{"INFO Loading map from image \"m.png\"",
                                                   "INFO Map loaded 1 x 1 @ 1.00 m/cell"}));
}

// Overlays on a 20 x 20 map of 0.1 m cells at the origin (0, 0): a passable
// zone over x, y in [0.2, 1.2], a no-passing zone inside it over [0.5, 0.8].
TEST(StaticMapLoader, PaintsPassableZonesOnTheRawMapAndBlockedOnesOnTheMap) {
  // Every cell starts at 128, so any other value found later was painted.
  writeGreyPng("m.png", 20, 20, std::vector<uint8_t>(400, 128));
  writeTextFile("m.json", R"({"image": "m.png", "resolution": 0.1, "origin": [0, 0, 0],
      "occupied_thresh": 65, "free_thresh": 196, "name": "n", "uid": "u",
      "overlays": {"type": "FeatureCollection", "features": [
        {"id": "p", "properties": {"regionType": "12"}, "geometry": {"type": "Polygon",
         "coordinates": [[[0.2, 0.2], [1.2, 0.2], [1.2, 1.2], [0.2, 1.2]]]}},
        {"id": "b", "properties": {"regionType": "1"}, "geometry": {"type": "Polygon",
         "coordinates": [[[0.5, 0.5], [0.8, 0.5], [0.8, 0.8], [0.5, 0.8]]]}}]}})");
  StaticMapLoader loader;
  ASSERT_TRUE(loader.loadFromJson("m.json"));
  // The blocked zone is painted on the map only, so the two can no longer share one message as
  // they do without overlays.
  ASSERT_NE(loader.rawMapMsg, loader.mapMsg);
  // Cells are counted from the bottom left, 20 to a row: cell (3, 10) is data[203].
  const auto cell = [](const quor_msgs::MapMsg& map, int x, int y) {
    return int(map.data[size_t(y) * 20 + size_t(x)]);
  };
  const quor_msgs::MapMsg& raw = *loader.rawMapMsg;
  const quor_msgs::MapMsg& map = *loader.mapMsg;
  // Cell (6, 6) covers 0.6 to 0.7 m both ways and lies in both zones. The raw map shows the
  // passable paint, 255, and the map the blocked paint over it, 0.
  EXPECT_EQ(cell(raw, 6, 6), 255);
  // Cell (3, 10) starts at x 0.3 and y 1.0, inside the passable zone only, so both maps hold 255.
  EXPECT_EQ(cell(raw, 3, 10), 255);
  // Cell (15, 15) starts at 1.5 m, outside both zones, and keeps the image's value.
  EXPECT_EQ(cell(raw, 15, 15), 128);
  EXPECT_EQ(cell(map, 6, 6), 0);
  EXPECT_EQ(cell(map, 3, 10), 255);
  EXPECT_EQ(cell(map, 15, 15), 128);
  EXPECT_EQ(raw.occupied_threshold, 65.0f);
  EXPECT_EQ(raw.header.frame_id, "map");
  EXPECT_EQ(raw.header.stamp, map.header.stamp);
  // The map info holds only name and overlays, in this order.
  EXPECT_EQ(loader.mapInfoMsg->overlays.rfind(R"({"name": "n", "overlays": {)", 0), 0u);
}

}  // namespace
}  // namespace quor

namespace quor {
namespace {

// The Qt test main puts ROS back on wall time after each test, so switching
// this one to simulated time leaves the others alone.
TEST(StaticMapLoader, OnSimulatedTimeWaitsForAValidClockButLoadsAnyway) {
  telvor_test::writeGreyPng("m.png", 1, 1, {7});
  telvor_test::writeTextFile("m.json", R"({"image": "m.png", "resolution": 1,
      "origin": [0, 0, 0], "occupied_thresh": 65, "free_thresh": 196})");
  // setNow switches ros::Time to simulated time, and there a time of zero counts as not yet valid.
  ros::Time::setNow(ros::Time(0, 0));
  {
    quor_test::RosLogCapture log;
    StaticMapLoader loader;
    ASSERT_TRUE(loader.loadFromJson("m.json"));
    // The wait gives up, and the load goes on with the zero time as its stamp.
    EXPECT_EQ(loader.mapMsg->header.stamp, ros::Time(0, 0));
    EXPECT_EQ(log.texts(),
              (std::vector<std::string>{"INFO Loading map from image \"m.png\"",
                                        "INFO In simulation time, wait for time to become valid.",
                                        "ERROR Wait simulation time failed",
                                        "INFO Map loaded 1 x 1 @ 1.00 m/cell"}));
  }
  ros::Time::setNow(ros::Time(25, 0));
  quor_test::RosLogCapture log;
  StaticMapLoader loader;
  ASSERT_TRUE(loader.loadFromJson("m.json"));
  EXPECT_EQ(loader.mapMsg->metadata.map_load_time, ros::Time(25, 0));
  // One line fewer than above, since the wait does not fail once the clock is valid.
  EXPECT_EQ(log.texts().size(), 3u);
}

}  // namespace
}  // namespace quor
