/*
 * Checks the writing of a map as a pair of files, a JSON description and a grey PNG. The results
 * are judged by their text and bytes, by what is left in the folder, by file modes and links, and
 * by loading the pair again with StaticMapLoader. The two builder functions make new messages on
 * each call, so a test can spoil its own copy without touching another's. A save is expected to
 * replace both files together or to leave things as they were.
 */
#include "tools/static_map_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <quor_msgs/map_info.h>
#include <quor_msgs/map_msg.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>
#include <boost/make_shared.hpp>

#include "support/qt/qt_printers.h"
#include "support/static_map_files.h"
#include "tools/static_map_loader.h"

namespace quor {
namespace {

using telvor_test::readTextFile;
using telvor_test::writeGreyPng;
using telvor_test::writeTextFile;

boost::shared_ptr<quor_msgs::MapMsg> threeByTwoMap() {
  auto map = boost::make_shared<quor_msgs::MapMsg>();
  // As a double this float is about 0.0500000007, yet the description must say 0.05, so the writer
  // has to print the short form that belongs to the float.
  map->metadata.resolution = 0.05f;
  map->metadata.width = 3;
  map->metadata.height = 2;
  map->metadata.origin.position.x = -12.5;
  map->metadata.origin.position.y = 3.25;
  map->metadata.origin.orientation.z = 0.5;  // a yaw that is never written
  // The fraction shows that thresholds are cut and not rounded: 89.9 is written as 89. The loader
  // accepts integers only.
  map->occupied_threshold = 89.9f;
  map->free_threshold = 180.0f;
  // The bottom row comes first, as in a loaded map, so 40 50 60 ends up as the last row of the
  // image.
  map->data = {40, 50, 60, 10, 20, 30};
  return map;
}

// The overlays argument is the text of a whole JSON object, of which the writer takes the
// "overlays" member. The two version numbers differ, so exchanging them would show.
boost::shared_ptr<quor_msgs::MapInfo> mapInfo(const std::string& overlays) {
  auto info = boost::make_shared<quor_msgs::MapInfo>();
  info->name = "floor 1";
  info->uid = "u-1";
  info->map_version = 3;
  info->overlays_version = 7;
  info->overlays = overlays;
  return info;
}

TEST(StaticMapWriter, WritesTheJsonTextAndTheImageTopRowLast) {
  ASSERT_EQ(mkdir("maps", 0755), 0);
  ASSERT_TRUE(saveStaticMap(threeByTwoMap(),
                            mapInfo(R"({"name": "floor 1", "overlays": {"type": "x", "n": 0.1}})"),
                            true, "maps/a.json"));
  // The image is named without its folder, and the origin's third element is 0.0 although the
  // map's orientation is not zero.
  EXPECT_EQ(readTextFile("maps/a.json"),
            R"({"name": "floor 1", "uid": "u-1", "map_version": 3, "overlays_version": 7, )"
            R"("image": "a.png", "resolution": 0.05, "origin": [-12.5, 3.25, 0.0], "negate": 0, )"
            R"("occupied_thresh": 89, "free_thresh": 180, "overlays": {"type": "x", "n": 0.1}})");

  // The image as the loader reads it: the map's cells in their order.
  writeTextFile("maps/b.json", R"({"image": "a.png", "resolution": 1, "origin": [0, 0, 0],
      "occupied_thresh": 1, "free_thresh": 2})");
  // b.json brings its own resolution and thresholds and shares only a.png, so this part tests the
  // image alone.
  StaticMapLoader loader;
  ASSERT_TRUE(loader.loadFromJson("maps/b.json"));
  EXPECT_EQ(loader.mapMsg->data, threeByTwoMap()->data);
}

// An ordinary map's image is written exactly as it always was: a map of
// rooms, walls and unknown cells gives these bytes.
TEST(StaticMapWriter, AnOrdinaryMapsImageKeepsItsBytes) {
  auto map = threeByTwoMap();
  map->metadata.width = 640;
  map->metadata.height = 480;
  // The cell count has to equal width times height, or the save is refused.
  map->data.assign(640 * 480, 254);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      uint8_t& cell = map->data[size_t(y) * 640 + size_t(x)];
      // Walls two cells thick at every 80th column and 60th row divide the map into 8 x 8 rooms.
      if (x % 80 < 2 || y % 60 < 2)
        cell = 0;
      else if ((x / 80 + y / 60) % 5 == 0)
        cell = 205;
      else if ((x * 7 + y * 13) % 97 == 0)
        cell = uint8_t(100 + (x + y) % 50);
    }
  }
  ASSERT_TRUE(saveStaticMap(map, mapInfo("{}"), false, "ordinary.json"));
  QFile image("ordinary.png");
  ASSERT_TRUE(image.open(QIODevice::ReadOnly));
  // The digest covers the whole file, so a change in compression or row filters alters it even
  // when the pixels stay the same.
  const QByteArray digest = QCryptographicHash::hash(image.readAll(), QCryptographicHash::Sha256);
  EXPECT_EQ(QString::fromLatin1(digest.toHex()),
            "b7bfe6d6f62c8a69152b3fdab01109149d817a18bae8a233192d48622b6b2fe3");
}

TEST(StaticMapWriter, NamesThePairAfterThePath) {
  struct Case {
    const char* path;
    const char* json;
    const char* png;
  };
  // Only a lower-case ".json" ending is taken off. Any other path is kept whole as the stem, so
  // c.JSON gives c.JSON.json.
  const Case cases[] = {{"a.json", "a.json", "a.png"},
                        {"b", "b.json", "b.png"},
                        {"c.JSON", "c.JSON.json", "c.JSON.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(saveStaticMap(threeByTwoMap(), mapInfo("{}"), false, c.path));
    EXPECT_NE(readTextFile(c.json).find(std::string("\"image\": \"") + c.png + "\""),
              std::string::npos);
    EXPECT_FALSE(readTextFile(c.png).empty());
  }
}

TEST(StaticMapWriter, OverlaysAreLeftOutOrEmptyAsAsked) {
  // Text without an "overlays" member, or no JSON at all: the member is left out.
  for (const char* overlays : {R"({"name": "x"})", "not json"}) {
    SCOPED_TRACE(overlays);
    ASSERT_TRUE(writeStaticMapJson(threeByTwoMap(), mapInfo(overlays), true, "m.json", "m.png"));
    // The quote and colon directly after the word keep "overlays_version" from matching.
    EXPECT_EQ(readTextFile("m.json").find("overlays\":"), std::string::npos);
  }
  // Here the overlays exist but are not wanted, which gives an empty object and not a missing
  // member. The image path has a folder, of which only the file name may reach the text.
  ASSERT_TRUE(writeStaticMapJson(threeByTwoMap(), mapInfo(R"({"overlays": {"a": 1}})"), false,
                                 "m.json", "dir/m.png"));
  const std::string text = readTextFile("m.json");
  EXPECT_NE(text.find(R"("image": "m.png")"), std::string::npos);
  // The expected ending is 15 characters long, so nothing, not even a line break, may follow the
  // closing brace.
  EXPECT_EQ(text.substr(text.size() - 15), R"("overlays": {}})");
}

TEST(StaticMapWriter, MapsThatCannotBeWrittenLeaveNoFile) {
  // Five cells where 3 x 2 needs six.
  auto shortMap = threeByTwoMap();
  shortMap->data.resize(5);
  // JSON has no way to write NaN, so such a resolution cannot be stored.
  auto nanMap = threeByTwoMap();
  nanMap->metadata.resolution = NAN;
  auto info = mapInfo("{}");
  EXPECT_FALSE(saveStaticMap(nullptr, info, false, "x.json"));
  EXPECT_FALSE(saveStaticMap(threeByTwoMap(), nullptr, false, "x.json"));
  EXPECT_FALSE(saveStaticMap(threeByTwoMap(), info, false, ""));
  EXPECT_FALSE(saveStaticMap(shortMap, info, false, "x.json"));
  EXPECT_FALSE(saveStaticMap(nanMap, info, false, "x.json"));
  EXPECT_FALSE(saveStaticMap(threeByTwoMap(), info, false, "no/such/folder/x.json"));
  EXPECT_FALSE(writeStaticMapPng(shortMap, "x.png"));
  struct stat st {};
  // One look at the end covers all the refused calls above that name x.json or x.png.
  EXPECT_NE(stat("x.json", &st), 0);
  EXPECT_NE(stat("x.png", &st), 0);

  // A failed save keeps the pair that was there.
  writeTextFile("keep.json", "old");
  EXPECT_FALSE(saveStaticMap(shortMap, info, false, "keep.json"));
  EXPECT_EQ(readTextFile("keep.json"), "old");
}

// A folder in the image's place lets everything be written but makes the
// image's final rename fail, after the description is already in place.
TEST(StaticMapWriter, APairIsReplacedWholeOrNotAtAll) {
  struct Case {
    const char* why;
    const char* previous;  // null: no description before
  };
  const Case cases[] = {{"an older description", "old"}, {"no description before", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // mkpath makes site.png itself a folder, and a rename cannot put a file over a folder.
    ASSERT_TRUE(QDir().mkpath("pair/site.png/inside"));
    if (c.previous)
      writeTextFile("pair/site.json", c.previous);
    EXPECT_FALSE(saveStaticMap(threeByTwoMap(), mapInfo("{}"), false, "pair/site.json"));
    const QStringList expected =
        c.previous ? QStringList{"site.json", "site.png"} : QStringList{"site.png"};
    // Hidden entries are listed too, so a temporary file whose name starts with a dot would be
    // seen.
    EXPECT_EQ(QDir("pair").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              expected)
        << "no temporary file is left behind";
    if (c.previous) {
      EXPECT_EQ(readTextFile("pair/site.json"), c.previous);
    }
    // Otherwise the second case would find the site.json that the first one got back.
    ASSERT_TRUE(QDir("pair").removeRecursively());
  }
}

// Saving over files replaces their contents only: who may read them, and a
// link that names them, stay as they were.
TEST(StaticMapWriter, ReplacedFilesKeepTheirModeAndLinks) {
  umask(022);
  ASSERT_TRUE(saveStaticMap(threeByTwoMap(), mapInfo("{}"), false, "new.json"));
  struct stat st {};
  ASSERT_EQ(stat("new.json", &st), 0);
  // A new file gets the usual 0666 less the umask 022, which is 0644.
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // 0640 differs from the 0644 of a new file, so a replacement that lost the old mode would show.
  ASSERT_EQ(chmod("new.png", 0640), 0);
  ASSERT_EQ(symlink("new.json", "link.json"), 0);
  // The description goes through the link into new.json, while the image takes its name from the
  // link and becomes link.png.
  ASSERT_TRUE(saveStaticMap(threeByTwoMap(), mapInfo("{}"), true, "link.json"));
  ASSERT_EQ(stat("link.png", &st), 0);
  // lstat looks at the link itself; stat would report on the file behind it.
  ASSERT_EQ(lstat("link.json", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(readTextFile("new.json").find(R"("image": "link.png")"), std::string::npos);

  ASSERT_TRUE(saveStaticMap(threeByTwoMap(), mapInfo("{}"), true, "new.json"));
  ASSERT_EQ(stat("new.png", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(StaticMapWriter, LoadSaveLoadKeepsTheMap) {
  // The bottom row is 80 90 100 110. The no-passing zone below measures 0.1 x 0.05 m from the
  // origin, the area of the cells 80 and 90.
  writeGreyPng("m.png", 4, 3, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110});
  writeTextFile("m.json", R"({"image": "m.png", "resolution": 0.05, "origin": [-3.5, 7.25, 0],
      "occupied_thresh": 89, "free_thresh": 180, "name": "hall",
      "overlays": {"type": "FeatureCollection", "features": [
        {"id": "b", "properties": {"regionType": "1"}, "geometry": {"type": "Polygon",
         "coordinates": [[[-3.5, 7.25], [-3.4, 7.25], [-3.4, 7.3], [-3.5, 7.3]]]}}]}})");
  StaticMapLoader first;
  ASSERT_TRUE(first.loadFromJson("m.json"));
  // Without a visible difference between the two maps the comparisons below would prove nothing
  // about the zones.
  ASSERT_NE(first.mapMsg->data, first.rawMapMsg->data);

  // The raw map with its overlays gives the same pair back.
  ASSERT_TRUE(saveStaticMap(first.rawMapMsg, first.mapInfoMsg, true, "raw.json"));
  StaticMapLoader second;
  ASSERT_TRUE(second.loadFromJson("raw.json"));
  EXPECT_EQ(second.mapMsg->data, first.mapMsg->data);
  EXPECT_EQ(second.rawMapMsg->data, first.rawMapMsg->data);
  EXPECT_EQ(second.mapMsg->metadata.resolution, first.mapMsg->metadata.resolution);
  EXPECT_EQ(second.mapMsg->metadata.origin.position.x, -3.5);
  EXPECT_EQ(second.mapMsg->metadata.origin.position.y, 7.25);
  EXPECT_EQ(second.mapMsg->occupied_threshold, 89.0f);
  EXPECT_EQ(second.mapMsg->free_threshold, 180.0f);
  EXPECT_EQ(second.mapInfoMsg->overlays, first.mapInfoMsg->overlays);

  // The painted map without overlays: loading it gives a raw map equal to the map.
  ASSERT_TRUE(saveStaticMap(first.mapMsg, first.mapInfoMsg, false, "painted"));
  StaticMapLoader third;
  ASSERT_TRUE(third.loadFromJson("painted.json"));
  EXPECT_EQ(third.mapMsg->data, first.mapMsg->data);
  EXPECT_EQ(third.rawMapMsg->data, third.mapMsg->data);
}

}  // namespace
}  // namespace quor
