/*
 * Converts six option enumerations to and from text through one constant table each, in which a
 * row's position is the enumerator's number. Templates in the unnamed namespace do the work: one
 * scans the key texts, two look a row up by number through a shared range check, and one collects
 * the rows that have a display text. The exported functions only bind an enumeration to its table
 * and, for reading, to its fallback. Rows must stay in step with the enumerators in
 * option_enums.h: a row inserted or moved shifts the meaning of those after it.
 */
#include "core/option_enums.h"

#include <cstddef>
#include <cstring>

namespace {

// One row per value, indexed by the value; an empty display text marks a
// value the preferences dialog does not offer.
struct Names {
  const char* key;
  const char* display;
};

constexpr const char* kUnknownText = "[unknown]";

// The empty display text only keeps "none" out of the offered list; its key still reads and writes
// like the others.
constexpr Names kStaticMapStyleNames[] = {
    {"none", ""},
    {"grayscale", "Grayscale static"},
    {"webColor", "Web static"},
    {"webColorRaw", "Web static prefer raw"},
    {"inflated", "Inflated static"},
    {"inflatedCombined", "Inflated combined"},
    {"inflatedRaw", "Inflated raw"},
};

constexpr Names kSecondaryTargetRuleNames[] = {
    {"none", ""},
    {"normal", "Normal"},
    {"givenRoute", "Given Route"},
};

// "none" has a display text here, so the dialog offers three values, starting with value 0.
constexpr Names kPrePlacedFootprintKindNames[] = {
    {"none", "None"},
    {"lowRes", "Low resolution (5cm)"},
    {"highRes", "High resolution (2cm)"},
};

// Values run left to right and then down, so "jolva" at the start of the second line is 4 and
// "tazzo" is 12.
constexpr Names kFootprintKindNames[] = {
    {"none", ""},       {"fremo", "Fremo"}, {"gaddo", "Gaddo"}, {"hulta", "Hulta"},
    {"jolva", "Jolva"}, {"kasto", "Kasto"}, {"lumby", "Lumby"}, {"merro", "Merro"},
    {"nolta", "Nolta"}, {"pirra", "Pirra"}, {"rasko", "Rasko"}, {"sulvo", "Sulvo"},
    {"tazzo", "Tazzo"},
};

constexpr Names kFootprintSourceNames[] = {
    {"none", ""},
    {"snInBagFileName", "From SN in bag file name"},
    {"explicitSn", "From explicit SN (UID):"},
    {"explicitKind", "Explicit Kind:"},
};

constexpr Names kFovKindNames[] = {
    {"none", "None"},
    {"normal", "Normal"},
    {"expanded", "Expanded"},
    {"newExpanded", "NewExpanded"},
    {"simplified", "Simplified"},
    {"smallEar", "SmallEar"},
    {"earless", "Earless"},
    {"wrench", "Wrench"},
};

// Binding the table by reference lets N be deduced, so the scan covers exactly its rows. For
// "webColor", rows 0 and 1 differ and row 2 matches, giving StaticMapStyle::webColor; the longer
// "webColorRaw" is no match, as whole strings are compared.
template <class E, size_t N>
E fromText(const Names (&names)[N], const char* text, E fallback) {
  // strcmp requires a non-null string, so null must leave before the loop.
  if (!text)
    return fallback;
  for (size_t i = 0; i < N; ++i) {
    if (std::strcmp(names[i].key, text) == 0)
      return static_cast<E>(i);
  }
  return fallback;
}

// The range check shared by both value-to-text directions. FovKind has 8 rows, so 7 gives the
// "wrench" row, while 8 or -1, possible through a cast, gives null.
template <class E, size_t N>
const Names* row(const Names (&names)[N], E value) {
  const int index = static_cast<int>(value);
  return index >= 0 && static_cast<size_t>(index) < N ? &names[index] : nullptr;
}

template <class E, size_t N>
const char* keyText(const Names (&names)[N], E value) {
  const Names* found = row(names, value);
  return found ? found->key : kUnknownText;
}

// An empty result has two causes that callers can't tell apart: a row without display text, or no
// row.
template <class E, size_t N>
const char* displayText(const Names (&names)[N], E value) {
  const Names* found = row(names, value);
  return found ? found->display : "";
}

// E appears only in the result, so callers have to name it. Table order becomes list order.
template <class E, size_t N>
std::vector<E> offered(const Names (&names)[N]) {
  std::vector<E> values;
  for (size_t i = 0; i < N; ++i) {
    if (names[i].display[0] != '\0')
      values.push_back(static_cast<E>(i));
  }
  return values;
}

}  // namespace

StaticMapStyle staticMapStyleFromText(const char* text) {
  return fromText(kStaticMapStyleNames, text, StaticMapStyle::none);
}
SecondaryTargetRule secondaryTargetRuleFromText(const char* text) {
  return fromText(kSecondaryTargetRuleNames, text, SecondaryTargetRule::none);
}
PrePlacedFootprintKind prePlacedFootprintKindFromText(const char* text) {
  return fromText(kPrePlacedFootprintKindNames, text, PrePlacedFootprintKind::none);
}
// Only unmatched text becomes fremo; the key "none" is a row of its own and still reads as none.
FootprintKind footprintKindFromText(const char* text) {
  return fromText(kFootprintKindNames, text, FootprintKind::fremo);
}
FootprintSource footprintSourceFromText(const char* text) {
  return fromText(kFootprintSourceNames, text, FootprintSource::snInBagFileName);
}
FovKind fovKindFromText(const char* text) {
  return fromText(kFovKindNames, text, FovKind::none);
}

const char* staticMapStyleText(StaticMapStyle value) {
  return keyText(kStaticMapStyleNames, value);
}
const char* secondaryTargetRuleText(SecondaryTargetRule value) {
  return keyText(kSecondaryTargetRuleNames, value);
}
const char* prePlacedFootprintKindText(PrePlacedFootprintKind value) {
  return keyText(kPrePlacedFootprintKindNames, value);
}
const char* footprintKindText(FootprintKind value) {
  return keyText(kFootprintKindNames, value);
}
const char* footprintSourceText(FootprintSource value) {
  return keyText(kFootprintSourceNames, value);
}
const char* fovKindText(FovKind value) {
  return keyText(kFovKindNames, value);
}

const char* staticMapStyleDisplayText(StaticMapStyle value) {
  return displayText(kStaticMapStyleNames, value);
}
const char* secondaryTargetRuleDisplayText(SecondaryTargetRule value) {
  return displayText(kSecondaryTargetRuleNames, value);
}
const char* prePlacedFootprintKindDisplayText(PrePlacedFootprintKind value) {
  return displayText(kPrePlacedFootprintKindNames, value);
}
const char* footprintKindDisplayText(FootprintKind value) {
  return displayText(kFootprintKindNames, value);
}
const char* footprintSourceDisplayText(FootprintSource value) {
  return displayText(kFootprintSourceNames, value);
}
const char* fovKindDisplayText(FovKind value) {
  return displayText(kFovKindNames, value);
}

// Builds a fresh vector on every call, here the values 1 to 6.
std::vector<StaticMapStyle> offeredStaticMapStyles() {
  return offered<StaticMapStyle>(kStaticMapStyleNames);
}
std::vector<SecondaryTargetRule> offeredSecondaryTargetRules() {
  return offered<SecondaryTargetRule>(kSecondaryTargetRuleNames);
}
std::vector<PrePlacedFootprintKind> offeredPrePlacedFootprintKinds() {
  return offered<PrePlacedFootprintKind>(kPrePlacedFootprintKindNames);
}
std::vector<FootprintKind> offeredFootprintKinds() {
  return offered<FootprintKind>(kFootprintKindNames);
}
std::vector<FootprintSource> offeredFootprintSources() {
  return offered<FootprintSource>(kFootprintSourceNames);
}
std::vector<FovKind> offeredFovKinds() {
  return offered<FovKind>(kFovKindNames);
}
