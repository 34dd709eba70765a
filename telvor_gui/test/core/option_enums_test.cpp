/*
 * Checks how six option enumerations convert to and from their key texts, which display text each
 * value has, and which values are offered for choice. cases() builds one row per enumeration,
 * holding the expected texts next to adapters that call the real functions. Three tests walk
 * through those rows: one over the valid values, one over values outside the range, one over texts
 * that are not keys. The last test calls the typed functions directly, to tell a real "none" from
 * a fallback.
 */
#include "core/option_enums.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Every enumeration seen through int, so one table covers all six.
struct EnumCase {
  const char* name;
  // Position i must hold the key of the enumerator with value i. A new enumerator therefore needs
  // its key and its display text at the same position in both vectors.
  std::vector<const char*> keys;  // indexed by value
  // An empty display text marks a value that has a key but must not be offered.
  std::vector<const char*> displays;
  // The value expected for a text that is no key. It is 1 rather than 0 for FootprintKind and
  // FootprintSource, so there bad input ends at a usable value and not at none.
  int fallback;
  // Plain function pointers are enough, since the lambdas in the table capture nothing.
  int (*fromText)(const char*);
  const char* (*text)(int);
  const char* (*display)(int);
  std::vector<int> offered;
};

template <class E>
std::vector<int> asInts(const std::vector<E>& values) {
  std::vector<int> ints;
  for (E value : values)
    ints.push_back(static_cast<int>(value));
  return ints;
}

// Value 0 is offered just where its display text is "None", as for PrePlacedFootprintKind and
// FovKind. The other four rows give it an empty text, so their offered lists start at 1.
std::vector<EnumCase> cases() {
  return {
      {"StaticMapStyle",
       {"none", "grayscale", "webColor", "webColorRaw", "inflated", "inflatedCombined",
        "inflatedRaw"},
       {"", "Grayscale static", "Web static", "Web static prefer raw", "Inflated static",
        "Inflated combined", "Inflated raw"},
       0,
       [](const char* t) { return static_cast<int>(staticMapStyleFromText(t)); },
       [](int v) { return staticMapStyleText(static_cast<StaticMapStyle>(v)); },
       [](int v) { return staticMapStyleDisplayText(static_cast<StaticMapStyle>(v)); },
       asInts(offeredStaticMapStyles())},
      {"SecondaryTargetRule",
       {"none", "normal", "givenRoute"},
       {"", "Normal", "Given Route"},
       0,
       [](const char* t) { return static_cast<int>(secondaryTargetRuleFromText(t)); },
       [](int v) { return secondaryTargetRuleText(static_cast<SecondaryTargetRule>(v)); },
       [](int v) { return secondaryTargetRuleDisplayText(static_cast<SecondaryTargetRule>(v)); },
       asInts(offeredSecondaryTargetRules())},
      {"PrePlacedFootprintKind",
       {"none", "lowRes", "highRes"},
       {"None", "Low resolution (5cm)", "High resolution (2cm)"},
       0,
       [](const char* t) { return static_cast<int>(prePlacedFootprintKindFromText(t)); },
       [](int v) { return prePlacedFootprintKindText(static_cast<PrePlacedFootprintKind>(v)); },
       [](int v) {
         return prePlacedFootprintKindDisplayText(static_cast<PrePlacedFootprintKind>(v));
       },
       asInts(offeredPrePlacedFootprintKinds())},
      {"FootprintKind",
       {"none", "fremo", "gaddo", "hulta", "jolva", "kasto", "lumby", "merro", "nolta", "pirra",
        "rasko", "sulvo", "tazzo"},
       {"", "Fremo", "Gaddo", "Hulta", "Jolva", "Kasto", "Lumby", "Merro", "Nolta", "Pirra",
        "Rasko", "Sulvo", "Tazzo"},
       1,
       [](const char* t) { return static_cast<int>(footprintKindFromText(t)); },
       [](int v) { return footprintKindText(static_cast<FootprintKind>(v)); },
       [](int v) { return footprintKindDisplayText(static_cast<FootprintKind>(v)); },
       asInts(offeredFootprintKinds())},
      {"FootprintSource",
       {"none", "snInBagFileName", "explicitSn", "explicitKind"},
       {"", "From SN in bag file name", "From explicit SN (UID):", "Explicit Kind:"},
       1,
       [](const char* t) { return static_cast<int>(footprintSourceFromText(t)); },
       [](int v) { return footprintSourceText(static_cast<FootprintSource>(v)); },
       [](int v) { return footprintSourceDisplayText(static_cast<FootprintSource>(v)); },
       asInts(offeredFootprintSources())},
      {"FovKind",
       {"none", "normal", "expanded", "newExpanded", "simplified", "smallEar", "earless", "wrench"},
       {"None", "Normal", "Expanded", "NewExpanded", "Simplified", "SmallEar", "Earless", "Wrench"},
       0,
       [](const char* t) { return static_cast<int>(fovKindFromText(t)); },
       [](int v) { return fovKindText(static_cast<FovKind>(v)); },
       [](int v) { return fovKindDisplayText(static_cast<FovKind>(v)); },
       asInts(offeredFovKinds())},
  };
}

TEST(OptionEnums, EveryValueHasItsTextsAndSurvivesTextAndBack) {
  for (const EnumCase& c : cases()) {
    SCOPED_TRACE(c.name);
    std::vector<int> expectedOffered;
    // The loop is bounded by keys but also indexes displays, so both vectors of a row must have
    // the same length.
    for (int v = 0; v < static_cast<int>(c.keys.size()); ++v) {
      SCOPED_TRACE(v);
      EXPECT_STREQ(c.text(v), c.keys[v]);
      EXPECT_STREQ(c.display(v), c.displays[v]);
      EXPECT_EQ(c.fromText(c.keys[v]), v);
      EXPECT_EQ(c.fromText(c.text(v)), v);
      // Collects the offered values in ascending order. StaticMapStyle gives 1 to 6, FovKind gives
      // 0 to 7.
      if (c.displays[v][0] != '\0')
        expectedOffered.push_back(v);
    }
    // Comparing whole vectors also fixes the order of the offered values, not just which ones
    // there are.
    EXPECT_EQ(c.offered, expectedOffered);
  }
}

TEST(OptionEnums, ValuesJustOutsideGiveUnknownWhichReadsAsTheFallback) {
  for (const EnumCase& c : cases()) {
    SCOPED_TRACE(c.name);
    // One below the first value, one past the last, and one far away. For StaticMapStyle with its
    // seven keys these are -1, 7 and 1000.
    for (int v : {-1, static_cast<int>(c.keys.size()), 1000}) {
      SCOPED_TRACE(v);
      EXPECT_STREQ(c.text(v), "[unknown]");
      EXPECT_STREQ(c.display(v), "");
      // An invalid value does not survive the way to text and back: FootprintKind 13 becomes
      // "[unknown]" and is read as 1.
      EXPECT_EQ(c.fromText(c.text(v)), c.fallback);
    }
  }
}

TEST(OptionEnums, OtherTextsGiveTheFallback) {
  for (const EnumCase& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::string lastKey = c.keys.back();
    // Turns "wrench" into "Wrench". The arithmetic needs a last key that starts with a lower-case
    // ASCII letter.
    const std::string upper =
        std::string(1, static_cast<char>(lastKey[0] - 'a' + 'A')) + lastKey.substr(1);
    // The trailing space shows that texts are not trimmed, and the shortened key below that a
    // prefix is no match.
    const std::string longer = lastKey + " ";
    const std::string shorter = lastKey.substr(0, lastKey.size() - 1);
    // The cast gives the null pointer the type of the other elements, without which the list's
    // element type could not be deduced. The last key is used throughout because its value differs
    // from the fallback, so a wrong match would show.
    for (const char* text : {"", "[unknown]", upper.c_str(), longer.c_str(), shorter.c_str(),
                             c.displays.back(), static_cast<const char*>(nullptr)}) {
      SCOPED_TRACE(text ? text : "(null)");
      EXPECT_EQ(c.fromText(text), c.fallback);
    }
  }
}

TEST(OptionEnums, FootprintKindNoneIsAKeyButDisplayTextsAreNot) {
  EXPECT_EQ(footprintKindFromText("none"), FootprintKind::none);
  EXPECT_EQ(footprintKindFromText("Fremo"), FootprintKind::fremo);
  // This line carries the proof. "Fremo" above would give fremo by the fallback as well as by a
  // match, but "Tazzo" gives fremo only if display texts are not accepted.
  EXPECT_EQ(footprintKindFromText("Tazzo"), FootprintKind::fremo);
  EXPECT_EQ(fovKindFromText("NewExpanded"), FovKind::none);
  EXPECT_EQ(footprintSourceFromText("none"), FootprintSource::none);
}

}  // namespace
