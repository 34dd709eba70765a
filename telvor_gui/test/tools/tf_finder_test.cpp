#include "tools/tf_finder.h"

#include <geometry_msgs/Transform.h>
#include <gtest/gtest.h>
#include <ros/time.h>
#include <tf2/buffer_core.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "support/bulk_bags.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "tools/lidar_bag_records.h"

namespace {

using telvor_test::layoutIdOf;
using telvor_test::planarTransform;
using telvor_test::serializedBody;
using telvor_test::TestBagReader;
using telvor_test::TestBagWriter;

const telvor_test::LayoutId kTf = layoutIdOf<tf2_msgs::TFMessage>();

// The laser fixed 0.2 m ahead of base_link, turned a quarter turn; the
// robot at (1, 2) at 10 s and at (3, 2) at 20 s.
void writeLaserChain(TestBagWriter& writer) {
  writer.write("/tf_static", kTf,
               serializedBody(planarTransform("base_link", "laser", 0.2, 0.0, M_PI / 2)));
  writer.write("/tf", kTf, serializedBody(planarTransform("map", "base_link", 1.0, 2.0, 0, 10)));
  writer.write("/tf", kTf, serializedBody(planarTransform("map", "base_link", 3.0, 2.0, 0, 20)));
}

// One transform of `child` in `parent`, stamped (sec, nsec) as written
// (ros::Time's constructor would carry nanoseconds past a second).
geometry_msgs::TransformStamped transformAt(const std::string& parent, const std::string& child,
                                            uint32_t sec, uint32_t nsec = 0, double x = 1.0) {
  geometry_msgs::TransformStamped transform;
  transform.header.frame_id = parent;
  transform.header.stamp.sec = sec;
  transform.header.stamp.nsec = nsec;
  transform.child_frame_id = child;
  transform.transform.translation.x = x;
  transform.transform.rotation.w = 1.0;
  return transform;
}

std::vector<uint8_t> tfBody(const std::vector<geometry_msgs::TransformStamped>& transforms) {
  tf2_msgs::TFMessage message;
  message.transforms = transforms;
  return serializedBody(message);
}

class TfFinderTest : public testing::Test {
 protected:
  // Offers every record of the bag at `path` to the finder.
  void fill(const std::string& path) {
    TestBagReader reader(path);
    for (const rosbag::MessageInstance& record : reader.records()) {
      finder.addMessage(record);
    }
  }

  TfFinder finder;
};

TEST_F(TfFinderTest, ChainsStaticAndTimedTransforms) {
  {
    TestBagWriter writer("tf.bag");
    writeLaserChain(writer);
  }
  fill("tf.bag");

  geometry_msgs::Transform transform;
  ASSERT_TRUE(finder.lookupTransform(ros::Time(15, 0), "laser", "map", transform));
  EXPECT_NEAR(transform.translation.x, 2.2, 1e-9);
  EXPECT_NEAR(transform.translation.y, 2.0, 1e-9);
  EXPECT_NEAR(transform.rotation.z, std::sin(M_PI / 4), 1e-9);
  EXPECT_NEAR(transform.rotation.w, std::cos(M_PI / 4), 1e-9);

  // Time zero: the latest time both frames are known.
  Transform3f latest;
  ASSERT_TRUE(finder.lookupTransform3f(ros::Time(), "laser", "map", latest));
  EXPECT_FLOAT_EQ(latest.translation.x, 3.2f);
  EXPECT_FLOAT_EQ(latest.translation.y, 2.0f);
  EXPECT_FLOAT_EQ(latest.translation.z, 0.0f);
  EXPECT_FLOAT_EQ(latest.rotation.z, float(std::sin(M_PI / 4)));
  EXPECT_FLOAT_EQ(latest.rotation.w, float(std::cos(M_PI / 4)));

  finder.clear();
  EXPECT_FALSE(finder.lookupTransform3f(ros::Time(), "laser", "map", latest));
}

TEST_F(TfFinderTest, StaticTransformsHoldAtAnyTimeTimedOnesOnlyInTheirRange) {
  {
    TestBagWriter writer("tf.bag");
    writer.write("/tf_static", kTf,
                 serializedBody(planarTransform("s_parent", "s_child", 1, 0, 0, 10)));
    writer.write("/tf", kTf, serializedBody(planarTransform("d_parent", "d_child", 1, 0, 0, 10)));
  }
  fill("tf.bag");

  geometry_msgs::Transform transform;
  EXPECT_TRUE(finder.lookupTransform(ros::Time(500, 0), "s_child", "s_parent", transform));
  EXPECT_TRUE(finder.lookupTransform(ros::Time(10, 0), "d_child", "d_parent", transform));
  EXPECT_FALSE(finder.lookupTransform(ros::Time(500, 0), "d_child", "d_parent", transform));
}

TEST_F(TfFinderTest, IgnoresOtherTopicsTypesAndShortRecords) {
  telvor_test::LayoutId otherMd5 = kTf;
  otherMd5.md5 = "00000000000000000000000000000000";
  const std::vector<uint8_t> body = serializedBody(planarTransform("map", "base_link", 1, 2, 0));
  std::vector<uint8_t> shortBody = body;
  shortBody.resize(body.size() - 3);
  {
    TestBagWriter writer("tf.bag");
    writer.write("/tf", otherMd5, body);
    writer.write("/tf_other", kTf, body);
    writer.write("/TF", kTf, body);
    writer.write("/tf", kTf, shortBody);
  }
  fill("tf.bag");

  geometry_msgs::Transform untouched;
  untouched.translation.x = 7;
  EXPECT_FALSE(finder.lookupTransform(ros::Time(), "base_link", "map", untouched));
  EXPECT_EQ(untouched.translation.x, 7);
}

// A record cut short anywhere in its second transform adds nothing, not
// even its first, whole transform: the record is not what was recorded.
TEST_F(TfFinderTest, ARecordCutShortInItsSecondTransformAddsNoneOfIt) {
  const std::vector<uint8_t> whole =
      tfBody({transformAt("map", "odom", 10), transformAt("odom", "base_link", 10)});
  // The count and the first transform, as a message of that one.
  const size_t secondStart = tfBody({transformAt("map", "odom", 10)}).size();
  {
    TestBagWriter writer("tf.bag");
    for (const size_t cut : {whole.size() - 1, secondStart + 12, secondStart + 3}) {
      writer.write("/tf", kTf, std::vector<uint8_t>(whole.begin(), whole.begin() + cut));
    }
  }
  fill("tf.bag");

  geometry_msgs::Transform transform;
  EXPECT_EQ(finder.frameCount(), 0u);
  EXPECT_FALSE(finder.lookupTransform(ros::Time(10, 0), "odom", "map", transform));
  EXPECT_FALSE(finder.hasFrame("odom"));
}

TEST_F(TfFinderTest, UnconnectedFramesFailAndLeaveTheOutput) {
  {
    TestBagWriter writer("tf.bag");
    writer.write("/tf", kTf, serializedBody(planarTransform("map", "odom", 1, 0, 0, 1)));
    writer.write("/tf", kTf, serializedBody(planarTransform("base_link", "laser", 1, 0, 0, 1)));
  }
  fill("tf.bag");

  Transform3f out;
  out.translation = {5, 6, 7};
  EXPECT_FALSE(finder.lookupTransform3f(ros::Time(1, 0), "laser", "map", out));
  EXPECT_FALSE(finder.lookupTransform3f(ros::Time(1, 0), "nowhere", "map", out));
  EXPECT_FALSE(finder.lookupTransform3f(ros::Time(1, 0), "", "map", out));
  EXPECT_EQ(out.translation, (kivo::Vec3T<float>{5, 6, 7}));
  EXPECT_EQ(out.rotation, kivo::QuaternionT<float>());
}

// Look-ups of one frame at many times (a cloud's points) answer as single
// look-ups do: an unknown or unconnected frame fails at every time, and a
// time with a transform is found after times that failed. A frame the
// buffer lacks costs no raised tf2 error, a held one at most its first.
TEST_F(TfFinderTest, LookupsOfOneFrameAtManyTimesAnswerAsSingleLookups) {
  {
    TestBagWriter writer("tf.bag");
    writeLaserChain(writer);
    writer.write("/tf", kTf, serializedBody(planarTransform("odom", "wheel", 1.0, 0.0, 0, 10)));
  }
  fill("tf.bag");

  const std::vector<ros::Time> times = {ros::Time(5, 0),  ros::Time(15, 0), ros::Time(25, 0),
                                        ros::Time(12, 0), ros::Time(12, 0), ros::Time(30, 0),
                                        ros::Time(20, 0)};
  const struct {
    const char* source;
    const char* target;
    int found;      // how many of the times have a transform
    size_t caught;  // the tf2 errors the series raises and catches
  } cases[] = {
      {"laser", "map", 4, 1}, {"base_link", "map", 4, 1}, {"map", "map", 7, 0},
      {"wheel", "map", 0, 1}, {"nowhere", "map", 0, 0},   {"/laser", "map", 0, 0},
      {"", "map", 0, 0},      {"laser", "nowhere", 0, 0}, {"station", "station", 7, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " into " + c.target);
    FrameTransformLookup lookup(finder, c.source, c.target);
    int found = 0;
    size_t caught = 0;
    for (const ros::Time& time : times) {
      SCOPED_TRACE(time.toSec());
      Transform3f single;
      single.translation = {5, 6, 7};
      Transform3f series = single;
      const bool expected = finder.lookupTransform3f(time, c.source, c.target, single);
      const size_t caughtBefore = finder.failedLookups();
      EXPECT_EQ(lookup.lookup(time, series), expected);
      caught += finder.failedLookups() - caughtBefore;
      EXPECT_EQ(series.translation, single.translation);
      EXPECT_EQ(series.rotation, single.rotation);
      found += expected ? 1 : 0;
    }
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(caught, c.caught);
  }

  // A cloud's worth of point times, 20 ms apart from 9.5 s to 29.48 s:
  // before, within and after the recorded transforms.
  const struct {
    const char* source;
    int found;
    size_t caught;
  } clouds[] = {{"nowhere", 0, 0}, {"laser", 501, 1}};
  for (const auto& c : clouds) {
    SCOPED_TRACE(c.source);
    FrameTransformLookup lookup(finder, c.source, "map");
    const size_t caughtBefore = finder.failedLookups();
    int found = 0;
    for (uint64_t i = 0; i < 1000; ++i) {
      ros::Time time;
      time.fromNSec(9'500'000'000 + 20'000'000 * i);
      Transform3f out;
      found += lookup.lookup(time, out) ? 1 : 0;
    }
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(finder.failedLookups() - caughtBefore, c.caught);
  }

  finder.clear();
  EXPECT_EQ(finder.failedLookups(), 0u);
}

// tf2 builds the text of a failed look-up with a ros::Duration of the time
// asked less the time it holds, which throws past 68 years: such look-ups
// answer as any failed one does, and leave the buffer answering.
TEST_F(TfFinderTest, LookupsTooFarFromTheHeldTimesAnswerNoTransform) {
  {
    TestBagWriter writer("tf.bag");
    writer.write("/tf", kTf,
                 tfBody({transformAt("map", "odom", 1700000000),
                         transformAt("map", "base_link", 4000000000u)}));
    writer.write("/tf", kTf,
                 tfBody({transformAt("map", "odom", 1700000001),
                         transformAt("map", "base_link", 4000000001u)}));
  }
  fill("tf.bag");

  const struct {
    const char* source;
    const char* target;
    ros::Time time;
    bool found;
  } cases[] = {
      {"odom", "map", ros::Time(4000000000u, 0), false},
      {"odom", "map", ros::Time(4294967295u, 999999999), false},
      {"base_link", "map", ros::Time(1700000000, 0), false},
      {"base_link", "map", ros::Time(1, 0), false},
      {"base_link", "odom", ros::Time(), false},
      {"base_link", "odom", ros::Time(4000000000u, 0), false},
      {"odom", "map", ros::Time(1700000000, 500000000), true},
      {"base_link", "map", ros::Time(4000000000u, 500000000), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " into " + c.target + " at " + std::to_string(c.time.sec));
    geometry_msgs::Transform transform;
    EXPECT_EQ(finder.lookupTransform(c.time, c.source, c.target, transform), c.found);
    Transform3f single;
    EXPECT_EQ(finder.lookupTransform3f(c.time, c.source, c.target, single), c.found);
    EXPECT_EQ(finder.canTransform(c.time, c.source, c.target), c.found);
    FrameTransformLookup series(finder, c.source, c.target);
    Transform3f out;
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(series.lookup(c.time, out), c.found);
    }
  }
}

// tf2 adds one day to a timed transform's stamp as a ros::Time, which
// throws past the last second ROS time holds: such a transform is left out
// and counted before it reaches tf2, and adds no frame. Static transforms
// hold at any stamp.
TEST_F(TfFinderTest, TimedTransformsStampedInTheLastDayOfRosTimeAreLeftOutAndCounted) {
  constexpr uint32_t kLastKept = 4294967295u - 86400;
  {
    TestBagWriter writer("tf.bag");
    writer.write("/tf", kTf,
                 tfBody({transformAt("map", "kept", kLastKept, 999999999, 1.0),
                         transformAt("map", "first_late", kLastKept + 1, 0, 2.0),
                         transformAt("map", "last", 4294967295u, 999999999, 3.0),
                         transformAt("map", "carried", kLastKept, 1000000000, 4.0)}));
    writer.write("/tf_static", kTf,
                 tfBody({transformAt("map", "fixed", 4294967295u, 999999999, 6.0)}));
  }
  fill("tf.bag");

  EXPECT_EQ(finder.leftOutTransforms(false), 3u);
  EXPECT_EQ(finder.leftOutTransforms(true), 0u);
  EXPECT_EQ(finder.leftOutText("/tf"), "3 transforms stamped later than tf2 can keep");
  EXPECT_EQ(finder.leftOutText("/tf_static"), "");
  // map, kept and fixed: the transforms left out name no frame.
  EXPECT_EQ(finder.frameCount(), 3u);
  for (const char* frame : {"first_late", "last", "carried"}) {
    SCOPED_TRACE(frame);
    EXPECT_FALSE(finder.hasFrame(frame));
  }
  geometry_msgs::Transform transform;
  ASSERT_TRUE(finder.lookupTransform(ros::Time(kLastKept, 999999999), "kept", "map", transform));
  EXPECT_EQ(transform.translation.x, 1.0);
  ASSERT_TRUE(finder.lookupTransform(ros::Time(4294967295u, 999999999), "fixed", "map", transform));
  EXPECT_EQ(transform.translation.x, 6.0);
}

// Frames past the bound leave out only transforms tf2 would have kept: one
// it refuses for what it holds adds no frame, past the bound or not, and
// takes no room.
TEST_F(TfFinderTest, TransformsTf2RefusesAreNeitherLeftOutNorGivenRoom) {
  const uint32_t bound = uint32_t(TfFinder::kMaxFrames);
  const auto refusedTo = [](uint32_t child) {
    const std::string name = telvor_test::childFrameName(child);
    std::vector<geometry_msgs::TransformStamped> refused = {
        transformAt("", name, 10), transformAt("/", name, 10), transformAt(name, "", 10),
        transformAt(name, "/" + name, 10),
        transformAt("map", name, 10, 0, std::numeric_limits<double>::quiet_NaN())};
    refused.push_back(transformAt("map", name, 10));
    refused.back().transform.rotation.w = 0.5;
    return refused;
  };
  {
    TestBagWriter writer("tf.bag");
    // "map" and bound - 2 children: one frame of room left.
    writer.writeAt(ros::Time(10, 0), "/tf", kTf, telvor_test::tfTreeBody(0, bound - 2, 10));
    std::vector<geometry_msgs::TransformStamped> transforms = refusedTo(bound - 2);
    transforms.push_back(transformAt("map", telvor_test::childFrameName(bound - 1), 10));
    for (const geometry_msgs::TransformStamped& refused : refusedTo(bound)) {
      transforms.push_back(refused);
    }
    transforms.push_back(transformAt("map", telvor_test::childFrameName(bound), 10));
    writer.writeAt(ros::Time(11, 0), "/tf", kTf, tfBody(transforms));
  }
  fill("tf.bag");

  EXPECT_EQ(finder.frameCount(), TfFinder::kMaxFrames);
  EXPECT_EQ(finder.leftOutTransforms(false), 1u);
  EXPECT_EQ(finder.leftOutText("/tf"), "1 transform to frames past the first 10000");
  geometry_msgs::Transform transform;
  EXPECT_TRUE(finder.lookupTransform(ros::Time(10, 0), telvor_test::childFrameName(bound - 1),
                                     "map", transform));
  EXPECT_FALSE(finder.hasFrame(telvor_test::childFrameName(bound - 2)));
  EXPECT_FALSE(finder.hasFrame(telvor_test::childFrameName(bound)));
}

// The finder knows which transforms tf2 refuses for what they hold without
// asking it: the two agree on the edges of each rule.
TEST_F(TfFinderTest, RefusesForTheirContentExactlyTheTransformsTf2Refuses) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const auto rotated = [](double x, double y, double z, double w) {
    geometry_msgs::TransformStamped transform = transformAt("map", "child", 10);
    transform.transform.rotation.x = x;
    transform.transform.rotation.y = y;
    transform.transform.rotation.z = z;
    transform.transform.rotation.w = w;
    return transform;
  };
  const auto translated = [](double x, double y, double z) {
    geometry_msgs::TransformStamped transform = transformAt("map", "child", 10);
    transform.transform.translation.x = x;
    transform.transform.translation.y = y;
    transform.transform.translation.z = z;
    return transform;
  };
  const struct {
    const char* why;
    geometry_msgs::TransformStamped transform;
  } cases[] = {
      {"plain", transformAt("map", "child", 10)},
      {"slashed names", transformAt("/map", "/child", 10)},
      {"twice slashed parent", transformAt("//map", "child", 10)},
      {"no parent", transformAt("", "child", 10)},
      {"slash parent", transformAt("/", "child", 10)},
      {"no child", transformAt("map", "", 10)},
      {"slash child", transformAt("map", "/", 10)},
      {"to itself", transformAt("/child", "child", 10)},
      {"NaN x", translated(nan, 0, 0)},
      {"NaN z", translated(0, 0, nan)},
      {"infinite y", translated(0, inf, 0)},
      {"NaN rotation", rotated(0, 0, nan, 1)},
      {"infinite rotation", rotated(inf, 0, 0, 1)},
      {"zero rotation", rotated(0, 0, 0, 0)},
      {"half turn about z", rotated(0, 0, 1, 0)},
      {"squared norm 1.0099", rotated(0, 0, 0, std::sqrt(1.0099))},
      {"squared norm 1.0101", rotated(0, 0, 0, std::sqrt(1.0101))},
      {"squared norm 0.9901", rotated(0, 0, 0, std::sqrt(0.9901))},
      {"squared norm 0.9899", rotated(0, 0, 0, std::sqrt(0.9899))},
      {"spread over four, squared norm 0.9999", rotated(0.5, 0.5, 0.5, std::sqrt(0.2499))},
  };
  {
    TestBagWriter writer("tf.bag");
    for (const auto& c : cases) {
      writer.write("/tf", kTf, tfBody({c.transform}));
    }
  }
  TestBagReader reader("tf.bag");
  ASSERT_EQ(reader.records().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].why);
    tf2::BufferCore plain;
    const bool taken = plain.setTransform(cases[i].transform, "default_authority", false);
    finder.clear();
    finder.addMessage(reader.records()[i]);
    EXPECT_EQ(finder.frameCount(), taken ? 2u : 0u);
  }
}

TEST_F(TfFinderTest, TreeIsCutAtTheFrameBoundAndWhatIsLeftOutIsCounted) {
  const uint32_t bound = uint32_t(TfFinder::kMaxFrames);
  {
    TestBagWriter writer("tf.bag");
    // "map" and its first bound - 1 children fill the tree; three more
    // children find no room.
    writer.writeAt(ros::Time(10, 0), "/tf", kTf, telvor_test::tfTreeBody(0, bound + 2, 10));
    // Between frames already known: taken, "/map" being "map" to tf2. To or
    // from a frame not known: left out.
    writer.writeAt(
        ros::Time(20, 0), "/tf", kTf,
        telvor_test::tfMessageBody({{"map", telvor_test::childFrameName(5), 5, 0, 0},
                                    {"map", telvor_test::childFrameName(bound), 1, 0, 0},
                                    {"/map", telvor_test::childFrameName(6), 6, 0, 0},
                                    {"elsewhere", telvor_test::childFrameName(7), 0, 0, 0}},
                                   20, 0));
    writer.writeAt(
        ros::Time(21, 0), "/tf_static", kTf,
        telvor_test::tfMessageBody({{telvor_test::childFrameName(5), "laser", 0, 0, 0}}, 21, 0));
  }
  fill("tf.bag");

  EXPECT_EQ(finder.frameCount(), TfFinder::kMaxFrames);
  EXPECT_EQ(finder.leftOutTransforms(false), 5u);
  EXPECT_EQ(finder.leftOutTransforms(true), 1u);
  EXPECT_EQ(finder.leftOutText("/tf"), "5 transforms to frames past the first 10000");
  EXPECT_EQ(finder.leftOutText("/tf_static"), "1 transform to frames past the first 10000");
  EXPECT_EQ(finder.leftOutText("/other"), "");

  struct Case {
    uint32_t child;
    ros::Time time;
    bool found;
    double x;
  };
  const Case cases[] = {
      {bound - 2, ros::Time(10, 0), true, 0.001 * double((bound - 2) % 1000)},
      {bound - 1, ros::Time(10, 0), false, 0},
      {bound, ros::Time(20, 0), false, 0},
      {5, ros::Time(20, 0), true, 5},
      {6, ros::Time(20, 0), true, 6},
      {7, ros::Time(20, 0), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.child);
    geometry_msgs::Transform found;
    ASSERT_EQ(finder.lookupTransform(c.time, telvor_test::childFrameName(c.child), "map", found),
              c.found);
    if (c.found) {
      EXPECT_DOUBLE_EQ(found.translation.x, c.x);
    }
  }
  geometry_msgs::Transform found;
  EXPECT_FALSE(finder.lookupTransform(ros::Time(21, 0), "laser", "map", found));

  finder.clear();
  EXPECT_EQ(finder.frameCount(), 0u);
  EXPECT_EQ(finder.leftOutText("/tf"), "");
  fill("tf.bag");
  EXPECT_EQ(finder.leftOutTransforms(false), 5u);
}

}  // namespace
