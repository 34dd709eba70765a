// Opening the V2X message list on a long recording: 30,000 inbound
// payloads, each in a navigation frame of its own, cycling through every
// payload kind (trends, door states and commands, intents, footprint
// queries and answers, undecodable bytes). The bag is written and loaded
// once; each iteration builds the dialog's whole tree. Target: at most 1 s
// per opening on a Release build. Stamps are shown in local time: run it
// without TZ, as users do, and with TZ=UTC to see what the local-time
// look-ups cost.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QTreeWidget>

#include <geometry_msgs/PoseStamped.h>
#include <quor_msgs/uint8_array.h>
#include <ros/time.h>

#include "core/data_center.h"
#include "data/kivo_data.h"
#include "pages/v2x_message_list_dialog.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "support/wire_writer.h"
#include "tools/bag_maps.h"
#include "v2x/door_control.h"
#include "v2x/door_state.h"
#include "v2x/footprint_answer.h"
#include "v2x/footprint_query.h"
#include "v2x/robot_intent.h"
#include "v2x/robot_trend.h"

namespace {

constexpr int kPayloadCount = 30000;

using Bytes = std::vector<uint8_t>;

// One payload of each kind, as peers send them.
std::vector<Bytes> payloadKinds() {
  std::vector<Bytes> kinds;
  sp<quor::RobotTrend> trend = quor::RobotTrend::make();
  trend->setUid("robot-17");
  trend->setMapUid("a1b2c3d4");
  trend->setFootprintDigest("0badf00d");
  trend->radius = 0.45f;
  trend->trend = {{10.0f, 4.0f}, {10.2f, 4.0f}, {10.4f, 4.1f}};
  trend->path = {{10.0f, 4.0f}, {12.0f, 4.0f}, {14.0f, 6.0f}};
  const sp<KivoData> trendData = trend->encode();
  kinds.emplace_back(trendData->bytes(), trendData->bytes() + trendData->length());
  DoorState doorState;
  doorState.id = "door-3";
  doorState.state = int32_t(DoorStateValue::open);
  doorState.etc = 4.5f;
  kinds.push_back(*doorState.encode());
  DoorControl doorControl;
  doorControl.id = "door-3";
  doorControl.cmd = "close";
  kinds.push_back(*doorControl.encode());
  sp<quor::RobotIntent> intent = quor::RobotIntent::make();
  intent->setUid("robot-17");
  intent->state = uint8_t(RobotIntentState::waitingForOccupiedDestination);
  intent->destination_x = 20.0f;
  intent->destination_y = -4.0f;
  intent->start_time = ros::Time(1700000000);
  kinds.push_back(*intent->encodeBytes());
  FootprintQuery query;
  query.setDigests({"0badf00d", "12345678", "cafebabe"});
  kinds.push_back(*query.encode());
  FootprintAnswer answer;
  answer.setDigest("0badf00d");
  answer.setFootprint({{-0.3f, -0.4f}, {0.3f, -0.4f}, {0.3f, 0.5f}, {-0.3f, 0.5f}});
  kinds.push_back(*answer.encode());
  kinds.push_back({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});
  return kinds;
}

std::string writeBag() {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("v2x_message_list_bench_" + std::to_string(getpid()) + ".bag"))
                               .string();
  geometry_msgs::PoseStamped pose;
  pose.header.frame_id = "map";
  pose.pose.orientation.w = 1.0;
  const std::vector<Bytes> kinds = payloadKinds();
  telvor_test::TestBagWriter writer(path);
  writer.write("/tracked_pose", telvor_test::layoutIdOf<geometry_msgs::PoseStamped>(),
               telvor_test::serializedBody(pose));
  const telvor_test::LayoutId layout = telvor_test::layoutIdOf<quor_msgs::UInt8Array>();
  for (int i = 0; i < kPayloadCount; ++i) {
    const Bytes& bytes = kinds[size_t(i) % kinds.size()];
    writer.writeAt(ros::Time(2.0 + 0.05 * i), "/v2x/inbound", layout,
                   telvor_test::WireWriter().count(uint32_t(bytes.size())).bytes(bytes).data());
  }
  writer.close();
  return path;
}

void BM_OpenInboundList(benchmark::State& state) {
  const std::string path = writeBag();
  std::string error;
  sp<quor::BagMaps> bag = quor::BagMaps::create(path, &error);
  std::filesystem::remove(path);
  if (!bag) {
    state.SkipWithError(("the bag did not load: " + error).c_str());
    return;
  }
  DataCenter model(std::filesystem::absolute("no_telvor_ros.so").string());
  model.setBagMaps(bag);
  int listed = 0;
  for (auto _ : state) {
    auto dialog =
        std::make_unique<V2xMessageListDialog>(&model, V2xMessageListDialog::kInbound, nullptr);
    listed = dialog->findChild<QTreeWidget*>("treeWidget")->topLevelItem(0)->childCount();
    // Closing is not part of opening.
    state.PauseTiming();
    dialog.reset();
    state.ResumeTiming();
  }
  if (listed != kPayloadCount) {
    state.SkipWithError("not every payload was listed");
  }
  state.SetItemsProcessed(state.iterations() * listed);
}
BENCHMARK(BM_OpenInboundList)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
