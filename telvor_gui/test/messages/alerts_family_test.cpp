/*
 * Writes alert messages in their current and older wire layouts to bag files and checks what the
 * reader makes of them. A record carries a layout identity and raw bytes; the reader goes by that
 * identity, converts to the current message type and reports a result and a format number. The
 * message pointer and format are passed from one read to the next, so the tests also cover what a
 * later record does to the state an earlier one left.
 */
#include "messages/alerts_reader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "support/test_bag.h"
#include "support/wire_writer.h"

namespace telvor_gui {
namespace {

using telvor_test::BagCompression;
using telvor_test::LayoutId;
using telvor_test::layoutIdOf;
using telvor_test::TestBagReader;
using telvor_test::TestBagWriter;
using telvor_test::WireWriter;

// One alert of the older layouts: code, level, msg.
WireWriter& alertV1(WireWriter& w, int32_t code, int32_t level, const std::string& msg) {
  // The order of the calls is the field order on the wire, and these layouts have no app_only flag
  // at the end.
  return w.i32(code).i32(level).string(msg);
}

// One record to write and the outcome of reading it: result 1 means a message was stored, 2 that
// the layout was not accepted, with format 1 alongside.
struct Record {
  const char* why;
  LayoutId layout;
  std::vector<uint8_t> body;
  int expectedResult;
  MessageFormat expectedFormat;
};

std::vector<Record> alertsRecords() {
  WireWriter latest;
  latest.time(10, 20).string("two alerts").count(2);
  latest.i32(101).i32(2).string("bumper").boolean(true);
  latest.i32(102).i32(3).string("lidar").boolean(false);
  WireWriter v1;
  v1.count(0);
  WireWriter v2;
  v2.time(30, 40).count(1);
  alertV1(v2, 201, 1, "low battery");
  WireWriter v3;
  v3.time(50, 60).string("v3 text").count(2);
  alertV1(v3, 301, 4, "e-stop");
  alertV1(v3, -5, 0, "");
  // The last three records carry a body that the latest layout could decode, so only the MD5 can
  // turn them away: it must match in full length and in letter case.
  std::string md5 = layoutIdOf<quor_msgs::Alerts>().md5;
  std::string upper = md5;
  for (char& ch : upper) {
    ch = char(std::toupper(static_cast<unsigned char>(ch)));
  }
  // Order matters: the test looks up the first four results by index, and the refused records
  // follow stored ones, so there is a message to clear.
  return {
      {"latest", layoutIdOf<quor_msgs::Alerts>(), latest.data(), 1, 5},
      {"old v1", layoutIdOf<AlertsV1>(), v1.data(), 1, 2},
      {"old v2", layoutIdOf<AlertsV2>(), v2.data(), 1, 3},
      {"old v3", layoutIdOf<AlertsV3>(), v3.data(), 1, 4},
      {"unknown MD5",
       {"quor_msgs/Alerts", "0123456789abcdef0123456789abcdef", ""},
       latest.data(),
       2,
       1},
      {"upper-case MD5", {"quor_msgs/Alerts", upper, ""}, latest.data(), 2, 1},
      {"31-character MD5", {"quor_msgs/Alerts", md5.substr(0, 31), ""}, latest.data(), 2, 1},
  };
}

class AlertsFamily : public testing::TestWithParam<BagCompression> {};

// Every layout on one topic of one bag, read in order through the reader:
// each record replaces what the previous one stored.
TEST_P(AlertsFamily, ReadsEveryLayoutIntoTheStoredForm) {
  const std::vector<Record> records = alertsRecords();
  {
    // The inner scope destroys the writer before the reader opens the same bag.
    TestBagWriter writer("alerts.bag", GetParam(), 128);
    for (const Record& r : records) {
      writer.write("/alerts", r.layout, r.body);
    }
  }
  TestBagReader reader("alerts.bag");
  ASSERT_EQ(reader.records().size(), records.size());

  quor_msgs::AlertsConstPtr alerts;
  MessageFormat format = kMessageFormatNone;
  std::vector<quor_msgs::AlertsConstPtr> stored;
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(records[i].why);
    EXPECT_EQ(AlertsReader::read(reader.records()[i], alerts, format), records[i].expectedResult);
    EXPECT_EQ(format, records[i].expectedFormat);
    // A refused record must leave the pointer null, even though the read of the v3 record just
    // before had filled it.
    EXPECT_EQ(bool(alerts), records[i].expectedResult == kFamilyReadStored);
    // Holding each pointer keeps its message alive after the next read replaces it.
    stored.push_back(alerts);
  }

  const quor_msgs::Alerts& latest = *stored[0];
  EXPECT_EQ(latest.stamp, ros::Time(10, 20));
  EXPECT_EQ(latest.text, "two alerts");
  ASSERT_EQ(latest.alerts.size(), 2u);
  EXPECT_EQ(latest.alerts[0].code, 101);
  EXPECT_EQ(latest.alerts[0].level, 2);
  EXPECT_EQ(latest.alerts[0].msg, "bumper");
  EXPECT_TRUE(latest.alerts[0].app_only);
  EXPECT_FALSE(latest.alerts[1].app_only);

  const quor_msgs::Alerts& v1 = *stored[1];
  // V1 carries only the list, so the stamp and text take their empty values.
  EXPECT_EQ(v1.stamp, ros::Time(0, 0));
  EXPECT_TRUE(v1.text.empty());
  EXPECT_TRUE(v1.alerts.empty());

  const quor_msgs::Alerts& v2 = *stored[2];
  EXPECT_EQ(v2.stamp, ros::Time(30, 40));
  EXPECT_TRUE(v2.text.empty());
  ASSERT_EQ(v2.alerts.size(), 1u);
  EXPECT_EQ(v2.alerts[0].code, 201);
  EXPECT_EQ(v2.alerts[0].msg, "low battery");

  const quor_msgs::Alerts& v3 = *stored[3];
  EXPECT_EQ(v3.stamp, ros::Time(50, 60));
  EXPECT_EQ(v3.text, "v3 text");
  ASSERT_EQ(v3.alerts.size(), 2u);
  EXPECT_EQ(v3.alerts[0].code, 301);
  EXPECT_EQ(v3.alerts[0].level, 4);
  EXPECT_EQ(v3.alerts[0].msg, "e-stop");
  EXPECT_EQ(v3.alerts[1].code, -5);
  for (const quor_msgs::AlertItem& item : v3.alerts) {
    EXPECT_FALSE(item.app_only);
  }
}

INSTANTIATE_TEST_SUITE_P(Compressions, AlertsFamily, telvor_test::kAllBagCompressions,
                         telvor_test::bagCompressionName);

TEST(AlertsReader, TriesLatestThenOldestToNewest) {
  using Order = std::vector<std::pair<std::string, MessageFormat>>;
  // The numbers are the formats reported on a match: 5 is tried first, then 2, 3 and 4.
  EXPECT_EQ(AlertsReader::layoutOrder(), (Order{{"quor_msgs/Alerts", 5},
                                                {"telvor_gui/AlertsV1", 2},
                                                {"telvor_gui/AlertsV2", 3},
                                                {"telvor_gui/AlertsV3", 4}}));
}

// A short record raises the stream overrun and leaves the earlier message.
TEST(AlertsReader, ShortRecordRaisesOverrunAndStoresNothing) {
  WireWriter v3;
  v3.time(1, 2).string("t").count(1);
  alertV1(v3, 1, 2, "abc");
  {
    TestBagWriter writer("short.bag");
    // This record decodes, which gives the failing one a message and a format to leave alone.
    writer.write("/alerts", layoutIdOf<AlertsV1>(), WireWriter().count(0).data());
    writer.write("/alerts", layoutIdOf<AlertsV3>(), v3.truncated(1));
  }
  TestBagReader reader("short.bag");
  quor_msgs::AlertsConstPtr alerts;
  MessageFormat format = kMessageFormatNone;
  ASSERT_EQ(AlertsReader::read(reader.records()[0], alerts, format), kFamilyReadStored);
  quor_msgs::AlertsConstPtr before = alerts;
  EXPECT_THROW(AlertsReader::read(reader.records()[1], alerts, format),
               ros::serialization::StreamOverrunException);
  // Comparing pointers shows that the very same message object remains, not merely an equal one.
  EXPECT_EQ(alerts, before);
  EXPECT_EQ(format, kAlertsFormatV1);
}

TEST(AlertsFormatText, LabelsEveryValue) {
  // The values 6 and -1 lie just outside the known range of 0 to 5, one on either side.
  const std::pair<MessageFormat, const char*> cases[] = {
      {0, "none"},   {1, "incompatible"}, {2, "old v1"},    {3, "old v2"},
      {4, "old v3"}, {5, "latest"},       {6, "[unknown]"}, {-1, "[unknown]"}};
  for (const auto& [format, text] : cases) {
    SCOPED_TRACE(format);
    StringSlice label = alertsFormatText(format);
    EXPECT_EQ(label.toStdString(), text);
    EXPECT_TRUE(label.nulTerminated());
    EXPECT_EQ(label.owner(), nullptr);
  }
}

}  // namespace
}  // namespace telvor_gui
