/*
 * Checks how DoorState and DoorControl turn door messages into bytes and back. A message is the
 * four letters DOOR followed directly by one JSON object, whose type member tells a state from a
 * control. door() builds such bytes from JSON text and the two decode helpers pass them on. The
 * encoding test goes the other way and feeds one result back into the decoder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "v2x/door_control.h"
#include "v2x/door_state.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes door(const std::string& json) {
  Bytes bytes = {'D', 'O', 'O', 'R'};
  bytes.insert(bytes.end(), json.begin(), json.end());
  return bytes;
}

bool decodeState(const Bytes& bytes, DoorState* state) {
  return state->decode(bytes.data(), int32_t(bytes.size()));
}

bool decodeControl(const Bytes& bytes, DoorControl* control) {
  return control->decode(bytes.data(), int32_t(bytes.size()));
}

TEST(DoorState, DecodesStatesAndTheOpenEstimate) {
  struct Case {
    const char* json;
    int32_t state;
    float etc;
  };
  // The texts open, close, opening and closing map to 1 to 4 and must match in case; other text
  // such as "ajar" or "Open" gives 0 and still decodes. An etc may be an integer or a real, the
  // order of members and unknown members do not matter, and blanks around the object are accepted.
  const Case cases[] = {
      {R"({"type":"state","id":"d1","state":"open","etc":2.5})", 1, 2.5f},
      {R"({"type":"state","id":"d1","state":"open","etc":3})", 1, 3.0f},
      {R"({"type":"state","id":"d1","state":"close"})", 2, 0.0f},
      {R"({"type":"state","id":"d1","state":"opening","extra":[1]})", 3, 0.0f},
      {R"( {"state":"closing","id":"d1","type":"state"} )", 4, 0.0f},
      {R"({"type":"state","id":"d1","state":"ajar"})", 0, 0.0f},
      {R"({"type":"state","id":"d1","state":"Open"})", 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    DoorState state;
    ASSERT_TRUE(decodeState(door(c.json), &state));
    EXPECT_EQ(state.id, "d1");
    EXPECT_EQ(state.state, c.state);
    EXPECT_EQ(state.etc, c.etc);
  }
}

TEST(DoorState, RefusesEverythingElse) {
  struct Case {
    const char* why;
    Bytes bytes;
  };
  // The NUL is appended as a separate string because a literal passed as const char* would end at
  // it. An open door needs a numeric etc, whereas a closed one decodes without it.
  const Case cases[] = {
      {"open without etc", door(R"({"type":"state","id":"d1","state":"open"})")},
      {"open with a text etc", door(R"({"type":"state","id":"d1","state":"open","etc":"2"})")},
      {"a control message", door(R"({"type":"control","id":"d1","cmd":"open","subtype":1})")},
      {"a state that is no text", door(R"({"type":"state","id":"d1","state":1})")},
      {"no id", door(R"({"type":"state","state":"close"})")},
      {"a terminating NUL",
       door(std::string(R"({"type":"state","id":"d1","state":"close"})") + std::string(1, '\0'))},
      {"text after the JSON", door(R"({"type":"state","id":"d1","state":"close"}x)")},
      {"broken JSON", door(R"({"type":"state",)")},
      {"a bare string", door(R"("state")")},
      {"nothing after the magic", door("")},
      {"wrong magic", Bytes{'D', 'O', 'O', 'X', '{', '}'}},
      {"short", Bytes{'D', 'O', 'O'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DoorState state;
    EXPECT_FALSE(decodeState(c.bytes, &state));
  }
  DoorState state;
  // The length is positive here, so it is the null pointer that must be refused.
  EXPECT_FALSE(state.decode(nullptr, 40));
}

TEST(DoorControl, DecodesCommandsWithOptionalSubtype) {
  DoorControl control;
  ASSERT_TRUE(
      decodeControl(door(R"({"type":"control","id":"d2","cmd":"open","subtype":3})"), &control));
  EXPECT_EQ(control.id, "d2");
  EXPECT_EQ(control.cmd, "open");
  EXPECT_EQ(control.subtype, 3);

  DoorControl plain;
  // Starting at 9 shows that decode writes 0 when subtype is absent, rather than leaving the old
  // value.
  plain.subtype = 9;
  ASSERT_TRUE(decodeControl(door(R"({"type":"control","id":"d2","cmd":"close"})"), &plain));
  EXPECT_EQ(plain.subtype, 0);
  ASSERT_TRUE(
      decodeControl(door(R"({"type":"control","id":"d2","cmd":"close","subtype":1.5})"), &plain));
  EXPECT_EQ(plain.subtype, 0) << "a real is no integer subtype";

  // A state message is no control, but its subtype is still read.
  DoorControl other;
  EXPECT_FALSE(decodeControl(door(R"({"type":"state","id":"d1","state":"close","cmd":"x",
      "subtype":4})"),
                             &other));
  EXPECT_EQ(other.subtype, 4);
  // The id d1 of the refused message is not taken over.
  EXPECT_TRUE(other.id.empty());
  EXPECT_FALSE(decodeControl(door(R"({"type":"control","id":"d2"})"), &other));
  EXPECT_FALSE(decodeControl(door("[1,2]"), &other));
}

TEST(DoorMessages, EncodeCompactJsonInMemberOrder) {
  DoorState open;
  open.id = "d1";
  open.state = 1;
  open.etc = 2.5f;
  Bytes bytes = *open.encode();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            R"(DOOR{"type":"state","id":"d1","state":"open","etc":2.5})");
  DoorState back;
  ASSERT_TRUE(decodeState(bytes, &back));
  EXPECT_EQ(back.etc, 2.5f);

  DoorState odd;
  odd.id = "d9";
  // 7 has no name, so the state text comes out empty, and etc is left out.
  odd.state = 7;
  bytes = *odd.encode();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            R"(DOOR{"type":"state","id":"d9","state":""})");

  DoorControl control;
  control.id = "d2";
  control.cmd = "open";
  control.subtype = 2;
  bytes = *control.encode();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            R"(DOOR{"type":"control","id":"d2","cmd":"open","subtype":2})");

  DoorState bad;
  // The byte FF never occurs in UTF-8, so the JSON cannot be built and encode returns a result
  // that tests false.
  bad.id = "\xff";
  EXPECT_FALSE(bad.encode()) << "jansson refuses text that is not UTF-8";
}

}  // namespace
