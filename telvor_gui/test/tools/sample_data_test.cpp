// The sample data program run as a new user runs it, its output read back
// with the program's own loaders: the static map with its overlays, and a
// recording whose frames carry every kind of data the pages show.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <geometry_msgs/PoseStamped.h>
#include <geometry_msgs/Transform.h>
#include <gtest/gtest.h>
#include <nav_msgs/OccupancyGrid.h>
#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/detected_features_msg.h>
#include <quor_msgs/detected_pallet_msg.h>
#include <quor_msgs/map_info.h>
#include <quor_msgs/map_msg.h>
#include <quor_msgs/path2d.h>
#include <quor_msgs/uint8_array.h>
#include <quor_msgs/voxel_grid_msg.h>
#include <sensor_msgs/CompressedImage.h>
#include <sensor_msgs/Image.h>
#include <sensor_msgs/PointCloud2.h>
#include <visualization_msgs/MarkerArray.h>
#include <QImage>

#include "map_info/map_info.h"
#include "support/sample_data_program.h"
#include "support/static_map_files.h"
#include "tools/bag_maps.h"
#include "tools/lidar_frame_list.h"
#include "tools/navi_frame.h"
#include "tools/static_map_loader.h"

namespace {

using telvor_test::runMakeSampleData;

// Searches the recording's topic list from the front. The returned pointer refers into maps and
// must not outlive it; nullptr means that the bag has no such topic.
const quor::TopicInfo* topicInfo(const quor::BagMaps& maps, const std::string& topic) {
  for (const quor::TopicInfo& info : maps.info.topics) {
    // The name is built from pointer and length, so the comparison does not depend on a
    // terminating zero.
    if (std::string(info.topic.data(), size_t(info.topic.length())) == topic)
      return &info;
  }
  return nullptr;
}

TEST(SampleData, MapAndRecordingLoadWithEveryKindOfDataThePagesShow) {
  // Everything below reads the files of this run, so a failure stops the test at once and shows
  // the program's own output.
  ASSERT_EQ(runMakeSampleData("sample --seconds 60"), 0) << telvor_test::readTextFile("out.txt");

  quor::StaticMapLoader loader;
  ASSERT_TRUE(loader.loadFromJson("sample/sample_map.json"));
  EXPECT_EQ(loader.mapMsg->metadata.width, 1280);
  EXPECT_EQ(loader.mapMsg->metadata.height, 960);
  EXPECT_EQ(loader.mapMsg->metadata.resolution, 0.05f);
  EXPECT_EQ(loader.mapMsg->occupied_threshold, 65.0f);
  sp<quor::MapInfo> overlays =
      quor::MapInfo::makeWithStringSlice(StringSlice(loader.mapInfoMsg->overlays));
  ASSERT_TRUE(overlays);
  EXPECT_EQ(overlays->chargers.size(), 2u);
  EXPECT_EQ(overlays->rackPoints.size(), 3u);
  EXPECT_GE(overlays->pois.size(), 5u);

  std::string error;
  sp<quor::BagMaps> maps = quor::BagMaps::create("sample/R1_sample.bag", &error);
  ASSERT_TRUE(maps) << error;
  EXPECT_TRUE(maps->incompatibleTopics.empty());
  EXPECT_EQ(std::string(maps->info.robotId.data(), size_t(maps->info.robotId.length())), "R1");
  EXPECT_NEAR(maps->info.duration.toSec(), 60.0, 0.1);
  EXPECT_GT(maps->naviFrames().size(), 1000u);
  EXPECT_GT(maps->lidarFrames.count(), 800);
  // 1200 poses in 60 seconds are 20 per second; the 20 second recordings of the compression test
  // hold 400 by the same rate.
  EXPECT_EQ(maps->trackedPoses.size(), 1200u);
  const quor::TopicInfo* rosout = topicInfo(*maps, "/rosout");
  ASSERT_NE(rosout, nullptr);
  EXPECT_EQ(rosout->messageCount, 60);

  // The map the robot recorded is the one in the files.
  const quor::NaviFrame& last = maps->naviFrames().frame(maps->naviFrames().size() - 1);
  ASSERT_TRUE(last.staticMap);
  // Compares every cell, not just the size, so a recording made from another map of equal
  // dimensions would fail.
  EXPECT_EQ(last.staticMap->data, loader.rawMapMsg->data);
  ASSERT_TRUE(last.mapInfo);
  EXPECT_EQ(last.mapInfo->uid, "5a3e1f0c7b2d4e6f");

  // Over the minute every kind of data shows up in some frame.
  struct Seen {
    // Each flag is set once some frame satisfies its condition and then stays set. The flags are
    // independent, so no single frame has to carry everything.
    bool costmaps = false, paths = false, planning = false, cloud = false, chargers = false,
         racks = false, pallet = false, outbound = false, twoRobots = false;
  } seen;
  for (const quor::NaviFrame& f : maps->naviFrames()) {
    // Both costmaps must be present in the same frame; one in an early frame and the other in a
    // later one would not count.
    seen.costmaps |= f.highResCostmap && f.lowResCostmap;
    seen.paths |= f.path && f.localPath && !f.localPath->points.empty();
    seen.planning |= bool(f.planningState);
    seen.cloud |= f.scanMatchedPoints && f.scanMatchedPoints.load()->width > 100;
    seen.chargers |= f.chargers && !f.chargers->poses.empty();
    seen.racks |= f.racks && !f.racks->poses.empty();
    // A pallet message alone is not enough, because it can also report that nothing was detected.
    seen.pallet |= f.pallets && f.pallets->detected;
    seen.outbound |= bool(f.v2xOutbound);
    seen.twoRobots |= f.v2xRobots && f.v2xRobots->size() == 2;
  }
  EXPECT_TRUE(seen.costmaps);
  EXPECT_TRUE(seen.paths);
  EXPECT_TRUE(seen.planning);
  EXPECT_TRUE(seen.cloud);
  EXPECT_TRUE(seen.chargers);
  EXPECT_TRUE(seen.racks);
  EXPECT_TRUE(seen.pallet);
  EXPECT_TRUE(seen.outbound);
  EXPECT_TRUE(seen.twoRobots);

  // The transforms place the robot where it reports itself.
  geometry_msgs::Transform transform;
  // A frame from the middle lies well inside the recording, with transforms before and after its
  // time.
  const quor::NaviFrame& middle = maps->naviFrames().frame(maps->naviFrames().size() / 2);
  ASSERT_TRUE(middle.trackedPose);
  // The lookup uses the pose's own stamp, because the robot moves and a transform of another time
  // would place it elsewhere. The 0.05 tolerance below equals the side of one map cell.
  ASSERT_TRUE(maps->tfFinder.lookupTransform(middle.trackedPose->header.stamp, "base_link", "map",
                                             transform));
  EXPECT_NEAR(transform.translation.x, middle.trackedPose->pose.position.x, 0.05);
  EXPECT_NEAR(transform.translation.y, middle.trackedPose->pose.position.y, 0.05);
}

// Chunk records name their compression in a header field.
int chunksCompressedAs(const std::string& bag, const std::string& kind) {
  // The bag is searched as raw bytes without a loader, since a loader would hide how the chunks
  // were stored. The string keeps its length, so zero bytes in the data do not end the search.
  const std::string bytes = telvor_test::readTextFile(bag);
  const std::string field = "compression=" + kind;
  int count = 0;
  for (size_t at = bytes.find(field); at != std::string::npos; at = bytes.find(field, at + 1))
    ++count;
  return count;
}

TEST(SampleData, WritesChunksOfTheChosenCompression) {
  struct Case {
    const char* option;
    const char* kind;
  };
  // Without an option the chunks are stored uncompressed, which the bag format calls "none".
  const Case cases[] = {{"", "none"}, {"--lz4", "lz4"}, {"--bz2", "bz2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Each pass writes into the same folder, so the counts below depend on the new run replacing
    // the bag of the one before.
    ASSERT_EQ(runMakeSampleData(std::string("sample --seconds 20 ") + c.option), 0)
        << telvor_test::readTextFile("out.txt");
    const std::string bag = "sample/R1_sample.bag";
    // Counting all three kinds also proves that the chosen one is used throughout: a single chunk
    // of another kind fails the zero check. More than one chunk is required of the chosen kind.
    for (const char* kind : {"none", "lz4", "bz2"}) {
      if (std::string(kind) == c.kind)
        EXPECT_GT(chunksCompressedAs(bag, kind), 1);
      else
        EXPECT_EQ(chunksCompressedAs(bag, kind), 0) << kind;
    }
    std::string error;
    // The loader must read each compression as well, and the number of poses must not depend on
    // it.
    sp<quor::BagMaps> maps = quor::BagMaps::create(bag, &error);
    ASSERT_TRUE(maps) << error;
    EXPECT_EQ(maps->trackedPoses.size(), 400u);
  }
}

// Over ten seconds, the sample's light rates and a robot's usual ones.
TEST(SampleData, RecordsTheSensorsAtTheChosenRates) {
  struct Case {
    const char* rates;
    // Message counts per topic over the ten seconds, apart from the two side lengths, which are in
    // cells. For example 500 on /tf means 50 per second, and 150 scans mean 15 per second.
    int tf, scans, scanMatched, semantic, costmaps, highResSide, lowResSide;
    int lidarClouds, voxelGrids, camera, depthImages, candidatePaths;
  };
  // The zeros in the "sample" row stand for kinds that are recorded only at the usual rates.
  const Case cases[] = {{"sample", 500, 150, 50, 0, 20, 100, 80, 0, 0, 0, 0, 0},
                        {"usual", 1000, 150, 100, 50, 50, 150, 120, 100, 10, 50, 20, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rates);
    ASSERT_EQ(runMakeSampleData(std::string("sample --seconds 10 --rates ") + c.rates), 0)
        << telvor_test::readTextFile("out.txt");
    std::string error;
    sp<quor::BagMaps> maps = quor::BagMaps::create("sample/R1_sample.bag", &error);
    ASSERT_TRUE(maps) << error;
    // A topic that was never recorded has no entry in the list, so it counts as 0 and can be
    // compared with the table like the others.
    const auto count = [&](const std::string& topic) {
      const quor::TopicInfo* info = topicInfo(*maps, topic);
      return info ? int(info->messageCount) : 0;
    };
    EXPECT_EQ(count("/tf"), c.tf);
    EXPECT_EQ(count("/horizontal_laser_2d/scan"), c.scans);
    EXPECT_EQ(count("/scan_matched_points2"), c.scanMatched);
    EXPECT_EQ(count("/semantic_points"), c.semantic);
    EXPECT_EQ(count("/costmap/high_res"), c.costmaps);
    EXPECT_EQ(count("/costmap/low_res"), c.costmaps);
    // Odometry is the same in both sets, 50 per second, and so has no column in the table.
    EXPECT_EQ(count("/odom"), 500);
    EXPECT_EQ(count("/horizontal_laser_2d/points2"), c.lidarClouds);
    EXPECT_EQ(count("/voxel_grid/5cm/1hz"), c.voxelGrids);
    EXPECT_EQ(count("/voxel_grid/1cm/1hz"), c.voxelGrids);
    EXPECT_EQ(count("/rgb_cameras/front/compressed"), c.camera);
    for (const char* camera : {"downward", "forward", "upward"})
      EXPECT_EQ(count(std::string("/depth_camera/") + camera + "/image"), c.depthImages) << camera;
    EXPECT_EQ(count("/planning/dwa_candidate_paths"), c.candidatePaths);
    EXPECT_EQ(count("/planning/dwa_candidate_filtered_paths"), c.candidatePaths);
    // These runs record local maps as costmaps, so neither obstacle grid topic may appear beside
    // them.
    EXPECT_EQ(count("/maps/1cm") + count("/maps/5cm"), 0);
    const quor::NaviFrame& last = maps->naviFrames().frame(maps->naviFrames().size() - 1);
    ASSERT_TRUE(last.highResCostmap && last.lowResCostmap);
    EXPECT_EQ(last.highResCostmap.load()->metadata.width, c.highResSide);
    EXPECT_EQ(last.lowResCostmap.load()->metadata.height, c.lowResSide);
    // Semantic points hold every beam's hit, four times the scan-matched ones.
    if (c.semantic > 0) {
      // A null handle must stop the test here, before the next line loads both clouds. The factor
      // 3 there leaves room below the expected four.
      ASSERT_TRUE(last.semanticPoints && last.scanMatchedPoints);
      EXPECT_GT(last.semanticPoints.load()->width, 3 * last.scanMatchedPoints.load()->width);
    }
  }
}

// Any non-zero value counts as occupied, whatever its bits say.
int occupiedCells(const quor_msgs::VoxelGridMsg& grid) {
  return int(std::count_if(grid.data.begin(), grid.data.end(), [](uint16_t c) { return c != 0; }));
}

// Counts two-byte pixels in which either byte is set, so the result does not depend on the byte
// order. The bound i + 1 keeps the second read inside the data, even for an odd size or an empty
// image.
int nonZeroPixels(const sensor_msgs::Image& image) {
  int count = 0;
  for (size_t i = 0; i + 1 < image.data.size(); i += 2)
    count += image.data[i] != 0 || image.data[i + 1] != 0;
  return count;
}

// Over four seconds at usual rates every large kind the frames keep comes
// out of the bag decoded and plausible; each kind of local map in a
// recording of its own, since the frames show one kind per bag.
TEST(SampleData, UsualRatesBringEveryLargeKindIntoTheFrames) {
  struct Case {
    const char* localMaps;
    int highResSide, lowResSide;
  };
  // Both grid variants must give frames of the same shape, so they share their numbers. 320 cells
  // of 0.01 m make a high resolution grid 3.2 m wide.
  const Case cases[] = {{"costmaps", 150, 120}, {"grids", 320, 120}, {"1hz-grids", 320, 120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.localMaps);
    ASSERT_EQ(runMakeSampleData(std::string("sample --seconds 4 --rates usual --local-maps ") +
                                c.localMaps),
              0)
        << telvor_test::readTextFile("out.txt");
    std::string error;
    sp<quor::BagMaps> maps = quor::BagMaps::create("sample/R1_sample.bag", &error);
    ASSERT_TRUE(maps) << error;
    EXPECT_TRUE(maps->incompatibleTopics.empty());
    ASSERT_FALSE(maps->naviFrames().empty());
    const quor::NaviFrame& last = maps->naviFrames().frame(maps->naviFrames().size() - 1);

    if (std::string(c.localMaps) == "costmaps") {
      ASSERT_TRUE(last.highResCostmap && last.lowResCostmap);
      // The pair that was not recorded must stay unset; the other branch checks the same the other
      // way round.
      EXPECT_FALSE(last.highResObstacleGrid || last.lowResObstacleGrid);
      EXPECT_EQ(last.highResCostmap.load()->metadata.width, c.highResSide);
      EXPECT_EQ(last.lowResCostmap.load()->metadata.width, c.lowResSide);
    } else {
      ASSERT_TRUE(last.highResObstacleGrid && last.lowResObstacleGrid);
      EXPECT_FALSE(last.highResCostmap || last.lowResCostmap);
      const auto high = last.highResObstacleGrid.load();
      EXPECT_EQ(high->info.width, uint32_t(c.highResSide));
      EXPECT_FLOAT_EQ(high->info.resolution, 0.01f);
      EXPECT_EQ(high->data.size(), size_t(c.highResSide) * size_t(c.highResSide));
      const auto low = last.lowResObstacleGrid.load();
      EXPECT_EQ(low->info.height, uint32_t(c.lowResSide));
      // The 6 m around the robot reach the walls of the corridor or room.
      EXPECT_GT(std::count(low->data.begin(), low->data.end(), 100), c.lowResSide);
      // In an occupancy grid 0 is free and 100 occupied. With 120 cells a side, more than 7200 of
      // the 14400 must be free, and the check above wants more than 120 occupied.
      EXPECT_GT(std::count(low->data.begin(), low->data.end(), 0), c.lowResSide * c.lowResSide / 2);
    }

    ASSERT_TRUE(last.voxelGrid5cm && last.voxelGrid1cm);
    const auto coarse = last.voxelGrid5cm.load();
    EXPECT_EQ(coarse->width, 160);
    EXPECT_GT(occupiedCells(*coarse), 160);
    const auto fine = last.voxelGrid1cm.load();
    EXPECT_EQ(fine->width, 320);
    EXPECT_EQ(fine->data.size(), 320u * 320u);

    ASSERT_TRUE(last.frontCameraImage);
    const auto camera = last.frontCameraImage.load();
    EXPECT_EQ(camera->format, "jpeg");
    // Qt returns a null image of size 0 x 0 when decoding fails, so the size check also proves
    // that the JPEG data is intact.
    const QImage picture = QImage::fromData(camera->data.data(), int(camera->data.size()), "JPG");
    EXPECT_EQ(picture.size(), QSize(640, 480));

    // The list holds the addresses of the three members, so one loop body serves all the depth
    // cameras and the frame id in the trace tells which one failed.
    for (const auto* depth :
         {&last.downwardDepthImage, &last.forwardDepthImage, &last.upwardDepthImage}) {
      ASSERT_TRUE(*depth);
      const auto image = depth->load();
      SCOPED_TRACE(image->header.frame_id);
      EXPECT_EQ(image->encoding, "16UC1");
      // Only the product is compared, so an image may be 160 x 120 or turned to 120 x 160.
      EXPECT_EQ(image->width * image->height, 160u * 120u);
      ASSERT_EQ(image->data.size(), 2u * 160u * 120u);
      // A depth of 0 means no measurement, so more than half of the 19200 pixels must hold a real
      // distance.
      EXPECT_GT(nonZeroPixels(*image), 160 * 120 / 2);
    }

    ASSERT_TRUE(last.dwaCandidatePaths && last.dwaCandidateFilteredPaths);
    const auto candidates = last.dwaCandidatePaths.load();
    // With 31 candidates, index 15 is the middle one, with 15 on either side. The count is
    // asserted because that index is used below.
    ASSERT_EQ(candidates->markers.size(), 31u);
    EXPECT_EQ(candidates->markers[0].header.frame_id, "base_link");
    EXPECT_EQ(candidates->markers[0].points.size(), 16u);
    // The straight candidate runs ahead, along base_link's +y.
    EXPECT_GT(candidates->markers[15].points.back().y, 0.2);
    EXPECT_NEAR(candidates->markers[15].points.back().x, 0.0, 1e-9);
    // Filtering can only remove candidates, so the number may shrink but not grow.
    EXPECT_LE(last.dwaCandidateFilteredPaths.load()->markers.size(), 31u);

    // The lidar's clouds join the scans' frames; they are received 0.325 ms
    // into their tenth of a second, the scans 0.3 ms into their fifteenth.
    EXPECT_EQ(maps->lidarFrames.count(), 60 + 40);
    int clouds = 0;
    for (const LidarFrame& frame : maps->lidarFrames.frames()) {
      // The remainder is the part of the stamp below one millisecond, in nanoseconds. Tenths of a
      // second are whole milliseconds, so clouds leave 325000. Fifteenths leave about 0, 666666 or
      // 333333, which with the scans' 300000 never gives 325000.
      if (frame.stamp.nsec % 1000000 != 325000)
        continue;
      ++clouds;
      const auto cloud = frame.cloud.load();
      ASSERT_TRUE(cloud);
      EXPECT_EQ(cloud->header.frame_id, "laser");
      EXPECT_EQ(cloud->point_step, 20u);
      EXPECT_GT(frame.pointCount, 500u);
    }
    // Without this total, the checks in the loop would pass unnoticed if no stamp matched.
    EXPECT_EQ(clouds, 40);
  }
}

TEST(SampleData, RefusesBadArgumentsAndAFolderItCannotMake) {
  struct Case {
    const char* why;
    const char* arguments;
    // The expected exit code: 2 for arguments the program refuses, 1 when they are valid but the
    // folder cannot be made.
    int status;
  };
  // A regular file with this name makes "file/out" impossible to create, since a path cannot lead
  // through a file.
  telvor_test::writeTextFile("file", "");
  const Case cases[] = {{"no folder", "", 2},
                        {"unknown option", "out --fast", 2},
                        {"seconds not a number", "out --seconds ten", 2},
                        {"no seconds", "out --seconds 0", 2},
                        {"map too small", "out --map-size 100x100", 2},
                        {"map size not WxH", "out --map-size 1000", 2},
                        {"two compressions", "out --lz4 --bz2", 2},
                        {"unknown rates", "out --rates fast", 2},
                        {"no rates", "out --rates", 2},
                        {"unknown local maps", "out --local-maps big", 2},
                        {"no local maps", "out --local-maps", 2},
                        {"folder under a file", "file/out", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const int status = runMakeSampleData(c.arguments);
    // The helper returns a wait status and not the exit code, so a normal exit must be confirmed
    // before the code is taken out of it.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status) << telvor_test::readTextFile("out.txt");
  }
  // Relies on the folder case being last in the table, because out.txt holds the output of the
  // latest run. rfind with position 0 tests for a prefix, which leaves the system's reason after
  // the colon open.
  EXPECT_EQ(
      telvor_test::readTextFile("out.txt").rfind("make_sample_data: cannot make file/out: ", 0),
      0u);
}

}  // namespace
