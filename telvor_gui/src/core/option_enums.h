#pragma once
// The enumerations of the option records. Each value has a key text, the
// stable spelling the settings file and messages use, and most have a
// display text, the entry under which the preferences dialog offers it.
//
// Text to value compares the key texts exactly (byte for byte, case
// sensitive); any other text, the empty text and null included, gives the
// enumeration's fallback value. Value to text gives the key text, and
// "[unknown]" for a value outside the enumeration, which therefore reads
// back as the fallback. Display texts are never key texts: "Fremo" reads as
// the fallback, not as fremo.
//
// All texts are static; the functions may be called from any thread.

#include <vector>

// How the map view draws the static map. Fallback: none.
enum class StaticMapStyle : int {
  none = 0,
  grayscale = 1,
  webColor = 2,
  webColorRaw = 3,
  inflated = 4,
  inflatedCombined = 5,
  inflatedRaw = 6,
};

// Target rule of the second planning stage. Fallback: none.
enum class SecondaryTargetRule : int {
  none = 0,
  normal = 1,
  givenRoute = 2,
};

// Which pre-placed footprint table the map view shows. Fallback: none.
enum class PrePlacedFootprintKind : int {
  none = 0,
  lowRes = 1,
  highRes = 2,
};

// The robot model whose footprint is used. Fallback: fremo.
enum class FootprintKind : int {
  none = 0,
  fremo = 1,
  gaddo = 2,
  hulta = 3,
  jolva = 4,
  kasto = 5,
  lumby = 6,
  merro = 7,
  nolta = 8,
  pirra = 9,
  rasko = 10,
  sulvo = 11,
  tazzo = 12,
};

// How the footprint kind is chosen. Fallback: snInBagFileName.
enum class FootprintSource : int {
  none = 0,
  snInBagFileName = 1,
  explicitSn = 2,
  explicitKind = 3,
};

// Shape of the robot's field of view. Fallback: none.
enum class FovKind : int {
  none = 0,
  normal = 1,
  expanded = 2,
  newExpanded = 3,
  simplified = 4,
  smallEar = 5,
  earless = 6,
  wrench = 7,
};

// Text to value; `text` is the UTF-8 form of the stored string.
StaticMapStyle staticMapStyleFromText(const char* text);
SecondaryTargetRule secondaryTargetRuleFromText(const char* text);
PrePlacedFootprintKind prePlacedFootprintKindFromText(const char* text);
FootprintKind footprintKindFromText(const char* text);
FootprintSource footprintSourceFromText(const char* text);
FovKind fovKindFromText(const char* text);

// Value to key text.
const char* staticMapStyleText(StaticMapStyle value);
const char* secondaryTargetRuleText(SecondaryTargetRule value);
const char* prePlacedFootprintKindText(PrePlacedFootprintKind value);
const char* footprintKindText(FootprintKind value);
const char* footprintSourceText(FootprintSource value);
const char* fovKindText(FovKind value);

// Value to display text; the empty text for a value the preferences dialog
// does not offer (and for one outside the enumeration).
const char* staticMapStyleDisplayText(StaticMapStyle value);
const char* secondaryTargetRuleDisplayText(SecondaryTargetRule value);
const char* prePlacedFootprintKindDisplayText(PrePlacedFootprintKind value);
const char* footprintKindDisplayText(FootprintKind value);
const char* footprintSourceDisplayText(FootprintSource value);
const char* fovKindDisplayText(FovKind value);

// The values the preferences dialog offers, in the order it lists them.
// (The nearby-robot page offers footprint kinds fremo to merro only, by key
// text.)
std::vector<StaticMapStyle> offeredStaticMapStyles();
std::vector<SecondaryTargetRule> offeredSecondaryTargetRules();
std::vector<PrePlacedFootprintKind> offeredPrePlacedFootprintKinds();
std::vector<FootprintKind> offeredFootprintKinds();
std::vector<FootprintSource> offeredFootprintSources();
std::vector<FovKind> offeredFovKinds();
