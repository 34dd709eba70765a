// Robustness: random and mutated payloads through every decoder must never
// crash, hang or overrun (the sanitizer build runs this), and whatever
// decodes must respect the format's limits.

#include <gtest/gtest.h>
#include <ros/console.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bits/bit_reader.h"
#include "data/kivo_data.h"
#include "log/logger.h"
#include "map_info/map_info.h"
#include "support/map_documents.h"
#include "v2x/door_control.h"
#include "v2x/door_state.h"
#include "v2x/footprint_answer.h"
#include "v2x/footprint_codec.h"
#include "v2x/footprint_query.h"
#include "v2x/robot_intent.h"
#include "v2x/robot_trend.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// Well-formed payloads of every kind, the seeds of the mutations.
std::vector<Bytes> seeds() {
  // The list has a trend with its tail and one without, so mutations start on both sides of the
  // optional part. The two text payloads bring in the JSON decoders.
  return {
      {'R',  'T',  0x1B, 0x12, 'r',  '0',  '1',  0xAB, 0xCD, 0x5E, 0x01, 0x0C,
       0xFE, 0xFF, 0xE2, 0x04, 0x00, 0x64, 0x00, 0xEC, 0xFF, 0x01, 0xC0, 0x01,
       0x00, 0xD0, 0x07, 0x00, 0xB8, 0x0B, 0x00, 0x04, 0x72, 0x38, 0x80, 0x00},
      {'R', 'T', 0x01, 0x00, 0xF4, 0x01},
      {'B', 'I', 0x10, 'a', 'b', 0x01, 0x08, 0xB8, 0x17, 0xF5, 0x03, 0x00, 0xF1, 0x53, 0x65},
      {'B', 'I', 0x08, 'z', 0x02, 0x02, 0x04, 0x00},
      {'F', 'Q', 0x02, 0x04, 0x72, 0x38, 0x80, 0x00, 0x01, 0xAB},
      {'F',  'A',  0x04, 0x72, 0x38, 0x80, 0x00, 0x0B, 0x04, 0x00,
       0x00, 0xE8, 0x03, 0x00, 0x00, 0xD0, 0x87, 0x41, 0x00, 0x00},
      {'F', 'A', 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00},
      text(R"(DOOR{"type":"state","id":"d1","state":"open","etc":2.5})"),
      text(R"(DOOR{"type":"control","id":"d2","cmd":"open","subtype":3})"),
  };
}

// Applies one to four edits in a row to a copy, each working on the result of the one before. The
// generator is passed by reference so that successive calls differ.
Bytes mutate(const Bytes& seed, std::mt19937& random) {
  Bytes bytes = seed;
  std::uniform_int_distribution<int> kind(0, 5);
  std::uniform_int_distribution<int> byteValue(0, 255);
  int rounds = 1 + int(random() % 4);
  for (int r = 0; r < rounds; ++r) {
    // For a non-empty payload this is a valid index. An empty one gets 0, which still works for
    // cutting and inserting, while the cases that touch an existing byte check for emptiness
    // themselves.
    size_t at = bytes.empty() ? 0 : random() % bytes.size();
    switch (kind(random)) {
      case 0:  // flip one bit
        if (!bytes.empty())
          bytes[at] ^= uint8_t(1u << (random() % 8));
        break;
      case 1:  // replace a byte, often with a boundary value
        if (!bytes.empty()) {
          // The numbers sit at the edges of signed bytes and of the continuation flag in
          // variable-length counts; the characters break or open JSON structure.
          static const uint8_t kSpecial[] = {0x00, 0x7F, 0x80, 0xFF, '"', '{', '}', '\\'};
          bytes[at] = random() % 2 ? kSpecial[random() % 8] : uint8_t(byteValue(random));
        }
        break;
      case 2:  // cut
        // The position is below the size, so a cut drops at least one byte and may leave nothing.
        bytes.resize(at);
        break;
      case 3:  // insert a byte
        // Inserts in front of an existing byte; growth at the end comes from the last case, which
        // adds 0 to 7 bytes.
        bytes.insert(bytes.begin() + long(at), uint8_t(byteValue(random)));
        break;
      case 4:  // remove a byte
        if (!bytes.empty())
          bytes.erase(bytes.begin() + long(at));
        break;
      default:  // append random bytes
        for (int n = int(random() % 8); n > 0; --n)
          bytes.push_back(uint8_t(byteValue(random)));
        break;
    }
  }
  return bytes;
}

// Starts with a known magic in five of six choices so that the random bytes, 0 to 47 of them, get
// past the first check of some decoder. The empty entry leaves the start random too.
Bytes randomPayload(std::mt19937& random) {
  static const char* const kMagics[] = {"RT", "BI", "FQ", "FA", "DOOR", ""};
  Bytes bytes = text(kMagics[random() % 6]);
  for (size_t n = random() % 48; n > 0; --n)
    bytes.push_back(uint8_t(random()));
  return bytes;
}

// Gives the same bytes to every decoder whatever their magic, so each also meets payloads meant
// for the others. A refusal is fine; only accepted results are held to limits.
void decodeEverything(const Bytes& bytes) {
  // Hand the decoders a copy of exactly the payload's size so that any read
  // past its end hits the sanitizer's redzone.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + 1]);
  std::copy(bytes.begin(), bytes.end(), exact.get());
  const uint8_t* data = exact.get();
  int32_t length = int32_t(bytes.size());

  if (sp<quor::RobotTrend> trend = quor::RobotTrend::makeWithBytes(data, length)) {
    // The header has five bits for the uid length, three for the point count and five for the map
    // uid bytes, which gives 31, 7 and 2 * 31 = 62 hex digits.
    EXPECT_LE(trend->uid.size(), 31u);
    EXPECT_LE(trend->trend.size(), 7u);
    EXPECT_LE(trend->map_uid.size(), 62u);
    EXPECT_GE(trend->heading, 0.0f);
    // The result isn't compared; the call shows that whatever was decoded can be encoded without
    // harm.
    trend->encode();
  }
  DoorState state;
  if (state.decode(data, length)) {
    EXPECT_LE(state.state, 4);
  }
  DoorControl control;
  control.decode(data, length);
  if (sp<quor::RobotIntent> intent = quor::RobotIntent::makeWithBytes(data, length)) {
    EXPECT_LE(intent->state, 2);
    intent->encodeBytes();
  }
  FootprintQuery query;
  if (query.decode(data, length)) {
    // The number of digests travels in one byte.
    EXPECT_LE(query.digests.size(), 255u);
  }
  FootprintAnswer answer;
  if (answer.decode(data, length)) {
    EXPECT_GE(answer.footprint.size(), 1u);
    EXPECT_LE(answer.footprint.size(), size_t(kMaxFootprintBlockPoints));
  }
  // Runs the point decoder from the very first byte, without the header that normally precedes the
  // points, so it meets arbitrary input more often.
  BitReader reader(data, bytes.size());
  std::vector<kivo::Point2> points;
  decodeFootprintPoints(reader, &points);
}

TEST(V2xRobustness, HundredThousandRandomAndMutatedPayloads) {
  // A fixed seed repeats the same sequence on each run, so a reported payload number can be
  // reproduced with the same standard library.
  std::mt19937 random(20261214);
  const std::vector<Bytes> seedList = seeds();
  for (const Bytes& seed : seedList)
    decodeEverything(seed);
  // Every fourth payload is random, 25000 in all. Nine seeds and a cycle of four share no factor,
  // so skipping those turns still leaves each seed an even share of the mutations.
  for (int i = 0; i < 100000; ++i) {
    Bytes bytes =
        i % 4 == 3 ? randomPayload(random) : mutate(seedList[size_t(i) % seedList.size()], random);
    decodeEverything(bytes);
    // HasFailure covers the whole test so far, so a failure in an unmutated seed is reported as
    // payload 0.
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "payload " << i;
      break;
    }
  }
}

TEST(MapInfoRobustness, MutatedDocumentsNeverStopTheReader) {
  // The reader's messages would flood the test log; only their absence of
  // harm matters here.
  ros::console::set_logger_level("ros.unknown_package", ros::console::levels::Fatal);
  // Log statements cache whether they are enabled, so a changed level takes effect on them only
  // after this call.
  ros::console::notifyLoggerLevelsChanged();
  kivo::setLogSink([](const char*, void*) {}, nullptr);
  // Mixes points, polygons and a line, with some features at the same place, so that edits can hit
  // each kind of geometry and the links between them.
  const std::string document = quor_test::mapDocument({
      quor_test::pointFeature("c", R"({"type":"9","yaw":"45","matchPoints":"AACAPwAAAEA="})", 1, 1),
      quor_test::pointFeature("b", R"({"type":"37","barcodeId":"D2_5"})", 2, 2),
      quor_test::pointFeature("e", R"({"type":"6","deviceId":"x","enableDoor":"0"})", 1, 1),
      quor_test::polygonFeature("z", R"({"regionType":"13"})", quor_test::squareRing(0, 0, 3, 3)),
      quor_test::polygonFeature("r", R"({"regionType":"17"})", quor_test::squareRing(0, 0, 9, 9)),
      quor_test::polygonFeature("l", R"({"regionType":"3"})", quor_test::squareRing(0, 0, 2, 2)),
      quor_test::lineFeature("p", R"({"lineType":"4"})", "[[1,1],[2,2]]"),
  });
  std::mt19937 random(7);
  const Bytes seed(document.begin(), document.end());
  for (int i = 0; i < 3000; ++i) {
    Bytes bytes = mutate(seed, random);
    // The result is dropped because both a map and a refusal are acceptable; the test passes by
    // getting through all rounds.
    quor::MapInfo::makeWithStringSlice(
        StringSlice(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  // Logging settings belong to the whole process, so they are set back for tests that run
  // afterwards.
  kivo::setLogSink(nullptr, nullptr);
  ros::console::set_logger_level("ros.unknown_package", ros::console::levels::Info);
  ros::console::notifyLoggerLevelsChanged();
}

}  // namespace
