/*
 * Turns a kind, a serial number or a message's float list into a robot outline and keeps what is
 * derived from it in step. A new polygon takes one path: it is stored, the dimensions and digest
 * are recomputed, robotFootprintChanged goes out, and then the field of view is rebuilt and
 * announced. The choice by source reduces to a kind, which indexes a fixed table of polygons. The
 * description is written beside this path, and its summary must come last because it prints the
 * derived values.
 */
#include "core/robot_dimension.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/fov_builders.h"
#include "core/shown_part.h"
#include "tools/robot_id.h"
#include "v2x/footprint.h"
#include "v2x/footprint_codec.h"

namespace {

using kivo::Point2;

// One entry for none and twelve for the robot models; it is both the table size and the bound that
// builtInFootprint checks.
constexpr int kFootprintKindCount = 13;

// The outlines of the robot models, measured on the robots and fixed since:
// fremo's sides are not exact mirror images and rasko's arcs are rounded to
// five decimals, as the robots themselves store them.
const std::array<std::vector<Point2>, kFootprintKindCount>& builtInFootprints() {
  // The position in this table is the numeric value of the FootprintKind, so entries must stay in
  // the order of the enumeration. A missing entry would still compile and leave an empty polygon
  // at the end. Each outline runs counter-clockwise with x to the right and y up, and its first
  // vertex is not repeated at the end. Some models differ very little: sulvo is hulta with the two
  // foremost vertices at y 0.429 instead of 0.379.
  static const std::array<std::vector<Point2>, kFootprintKindCount> kFootprints = {{
      // none: no polygon
      {},
      // fremo, 28 vertices
      {{0.248f, 0.108f},   {0.24f, 0.174f},    {0.231f, 0.207f},   {0.211f, 0.236f},
       {0.185f, 0.256f},   {0.157f, 0.266f},   {0.092f, 0.273f},   {-0.092f, 0.273f},
       {-0.158f, 0.266f},  {-0.186f, 0.256f},  {-0.212f, 0.236f},  {-0.232f, 0.207f},
       {-0.241f, 0.174f},  {-0.248f, 0.108f},  {-0.248f, -0.108f}, {-0.241f, -0.174f},
       {-0.232f, -0.207f}, {-0.212f, -0.236f}, {-0.186f, -0.256f}, {-0.158f, -0.266f},
       {-0.092f, -0.273f}, {0.092f, -0.273f},  {0.157f, -0.266f},  {0.185f, -0.256f},
       {0.211f, -0.236f},  {0.231f, -0.207f},  {0.24f, -0.174f},   {0.248f, -0.108f}},
      // gaddo, 19 vertices
      {{0.0f, -0.215f},
       {0.0826f, -0.2f},
       {0.152f, -0.152f},
       {0.2f, -0.082f},
       {0.215f, 0.0f},
       {0.2f, 0.082f},
       {0.152f, 0.152f},
       {0.082f, 0.2f},
       {0.04f, 0.21f},
       {0.04f, 0.215f},
       {-0.04f, 0.215f},
       {-0.04f, 0.21f},
       {-0.082f, 0.2f},
       {-0.152f, 0.152f},
       {-0.2f, 0.082f},
       {-0.215f, 0.0f},
       {-0.2f, -0.082f},
       {-0.152f, -0.152f},
       {-0.0826f, -0.2f}},
      // hulta, 19 vertices
      {{0.0f, -0.369f},
       {0.14f, -0.366f},
       {0.2f, -0.346f},
       {0.24f, -0.296f},
       {0.25f, -0.196f},
       {0.25f, 0.226f},
       {0.24f, 0.296f},
       {0.18f, 0.356f},
       {0.15f, 0.361f},
       {0.14f, 0.379f},
       {-0.14f, 0.379f},
       {-0.15f, 0.361f},
       {-0.18f, 0.356f},
       {-0.24f, 0.296f},
       {-0.25f, 0.226f},
       {-0.25f, -0.196f},
       {-0.24f, -0.296f},
       {-0.2f, -0.346f},
       {-0.14f, -0.366f}},
      // jolva, 19 vertices
      {{0.0f, -0.273f},
       {0.14f, -0.27f},
       {0.2f, -0.25f},
       {0.24f, -0.2f},
       {0.25f, -0.1f},
       {0.25f, 0.13f},
       {0.24f, 0.2f},
       {0.18f, 0.26f},
       {0.15f, 0.265f},
       {0.14f, 0.283f},
       {-0.14f, 0.283f},
       {-0.15f, 0.265f},
       {-0.18f, 0.26f},
       {-0.24f, 0.2f},
       {-0.25f, 0.13f},
       {-0.25f, -0.1f},
       {-0.24f, -0.2f},
       {-0.2f, -0.25f},
       {-0.14f, -0.27f}},
      // kasto, 20 vertices
      {{0.13f, -0.25f},    {0.203f, -0.228f},  {0.235f, -0.178f},  {0.245f, -0.077f},
       {0.248f, 0.029f},   {0.243f, 0.163f},   {0.235f, 0.217f},   {0.207f, 0.26f},
       {0.17f, 0.291f},    {0.122f, 0.324f},   {-0.122f, 0.324f},  {-0.17f, 0.291f},
       {-0.207f, 0.26f},   {-0.235f, 0.217f},  {-0.243f, 0.163f},  {-0.248f, 0.029f},
       {-0.245f, -0.077f}, {-0.235f, -0.178f}, {-0.203f, -0.228f}, {-0.13f, -0.25f}},
      // lumby, 6 vertices
      {{0.25f, -0.6f},
       {0.25f, 0.6f},
       {0.1575f, 0.745f},
       {-0.1575f, 0.745f},
       {-0.25f, 0.6f},
       {-0.25f, -0.6f}},
      // merro, 5 vertices
      {{0.0f, -0.5f}, {0.325f, -0.5f}, {0.325f, 0.5f}, {-0.325f, 0.5f}, {-0.325f, -0.5f}},
      // nolta, 5 vertices
      {{0.0f, -0.325f}, {0.225f, -0.325f}, {0.225f, 0.325f}, {-0.225f, 0.325f}, {-0.225f, -0.325f}},
      // pirra, 6 vertices
      {{0.0f, -0.385f},
       {0.265f, -0.33f},
       {0.265f, 0.33f},
       {0.0f, 0.385f},
       {-0.265f, 0.33f},
       {-0.265f, -0.33f}},
      // rasko, 30 vertices
      {{0.263f, 0.0f},         {0.263f, 0.06237f},     {0.263f, 0.12202f},
       {0.24271f, 0.17634f},   {0.20074f, 0.22294f},   {0.15f, 0.25981f},
       {0.09271f, 0.28532f},   {0.03136f, 0.29836f},   {-0.03136f, 0.29836f},
       {-0.09271f, 0.28532f},  {-0.15f, 0.25981f},     {-0.20074f, 0.22294f},
       {-0.24271f, 0.17634f},  {-0.263f, 0.12202f},    {-0.263f, 0.06237f},
       {-0.263f, 0.0f},        {-0.263f, -0.06237f},   {-0.263f, -0.12202f},
       {-0.24271f, -0.17634f}, {-0.20074f, -0.22294f}, {-0.15f, -0.25981f},
       {-0.09271f, -0.28532f}, {-0.03136f, -0.29836f}, {0.03136f, -0.29836f},
       {0.09271f, -0.28532f},  {0.15f, -0.25981f},     {0.20074f, -0.22294f},
       {0.24271f, -0.17634f},  {0.263f, -0.12202f},    {0.263f, -0.06237f}},
      // sulvo, 19 vertices
      {{0.0f, -0.369f},
       {0.14f, -0.366f},
       {0.2f, -0.346f},
       {0.24f, -0.296f},
       {0.25f, -0.196f},
       {0.25f, 0.226f},
       {0.24f, 0.296f},
       {0.18f, 0.356f},
       {0.15f, 0.361f},
       {0.14f, 0.429f},
       {-0.14f, 0.429f},
       {-0.15f, 0.361f},
       {-0.18f, 0.356f},
       {-0.24f, 0.296f},
       {-0.25f, 0.226f},
       {-0.25f, -0.196f},
       {-0.24f, -0.296f},
       {-0.2f, -0.346f},
       {-0.14f, -0.366f}},
      // tazzo, 15 vertices
      {{0.0f, -0.369f},
       {0.14f, -0.366f},
       {0.2f, -0.346f},
       {0.343f, -0.196f},
       {0.343f, 0.226f},
       {0.18f, 0.356f},
       {0.15f, 0.361f},
       {0.14f, 0.379f},
       {-0.14f, 0.379f},
       {-0.15f, 0.361f},
       {-0.18f, 0.356f},
       {-0.343f, 0.226f},
       {-0.343f, -0.196f},
       {-0.2f, -0.346f},
       {-0.14f, -0.366f}},
  }};
  return kFootprints;
}

// Site data: robots whose serial numbers do not follow the prefix rule.
// Looked up before the prefixes; may be empty.
struct SerialEntry {
  // Must end in a null character, as its length is taken with strlen.
  const char* serial;
  FootprintKind kind;
};
// The size is part of the type and has to grow with each entry added. At zero the lookup loop has
// no passes and the prefixes alone decide.
constexpr std::array<SerialEntry, 0> kExactSerials{};

bool startsWith(const StringSlice& text, const char* prefix) {
  const size_t length = std::strlen(prefix);
  // The lengths are compared first so that memcmp never reads past the slice. The sign is tested
  // before the cast because a negative length would turn into a huge size_t and pass the
  // comparison.
  return text.length() >= 0 && size_t(text.length()) >= length &&
         std::memcmp(text.data(), prefix, length) == 0;
}

QString fromUtf8(const StringSlice& text) {
  return QString::fromUtf8(text.data(), text.length());
}

}  // namespace

// The reference points to static storage, so it stays valid after the call, also for the empty
// result.
const std::vector<Point2>& builtInFootprint(FootprintKind kind) {
  static const std::vector<Point2> kNone;
  // An enumeration can hold a value outside its named ones, for example one cast from a stored
  // number, so the index is checked before the table is read.
  const int index = static_cast<int>(kind);
  if (index < 0 || index >= kFootprintKindCount) {
    return kNone;
  }
  return builtInFootprints()[size_t(index)];
}

FootprintKind footprintKindFromSerial(const StringSlice& serial) {
  for (const SerialEntry& entry : kExactSerials) {
    // Equal lengths make this a match of the whole serial, not of its beginning, and keep memcmp
    // within both texts.
    if (serial.length() == int32_t(std::strlen(entry.serial)) &&
        std::memcmp(serial.data(), entry.serial, size_t(serial.length())) == 0) {
      return entry.kind;
    }
  }
  // No prefix here begins another, so the order of these tests does not affect the result. "2305"
  // gives hulta, while "2" is too short for any of them and "a7" fails the byte-wise test for "A";
  // both end at fremo.
  if (startsWith(serial, "13")) {
    return FootprintKind::hulta;
  }
  if (startsWith(serial, "21") || startsWith(serial, "22")) {
    return FootprintKind::jolva;
  }
  if (startsWith(serial, "23")) {
    return FootprintKind::hulta;
  }
  if (startsWith(serial, "88")) {
    return FootprintKind::kasto;
  }
  if (startsWith(serial, "A")) {
    return FootprintKind::gaddo;
  }
  return FootprintKind::fremo;
}

RobotDimension::RobotDimension() {
  // The kind starts as none, so this call gets past the check for an unchanged kind and fills the
  // polygon, dimensions and digest. The field of view is still none at that point and is only
  // emptied; the step below builds the normal one from the finished footprint.
  setFootprintKind(FootprintKind::fremo);
  if (_fovKind != FovKind::normal) {
    _fovKind = FovKind::normal;
    updateFov();
  }
}

RobotDimension::~RobotDimension() = default;

void RobotDimension::setFootprintKind(FootprintKind kind) {
  // Kinds are compared, not polygons: after setFootprint has replaced the outline, asking for the
  // kind already stored leaves the replacement in place.
  if (kind == _kind) {
    return;
  }
  // Looked up before anything is stored, so a kind without a polygon, out-of-range values
  // included, leaves the old kind and outline together.
  const std::vector<Point2>& polygon = builtInFootprint(kind);
  // none has no polygon: a request for it changes nothing.
  if (polygon.empty()) {
    return;
  }
  _kind = kind;
  _footprint = polygon;
  // The derived values come before the signal so that directly connected slots read dimensions and
  // a digest belonging to the new polygon. The field of view they see is still the old one; it
  // follows with robotFovChanged.
  _updateDerivedValues();
  emit robotFootprintChanged(this);
  updateFov();
}

void RobotDimension::setFootprint(const std::vector<Point2>& points) {
  _footprint = points;
  _updateDerivedValues();
  emit robotFootprintChanged(this);
  updateFov();
}

bool RobotDimension::setFootprintFromRobotModel(const std::vector<float>* values) {
  // Six floats are three points, the smallest polygon. The null test must stay first, since the
  // others read the list.
  if (!values || values->size() % 2 != 0 || values->size() < 6) {
    return false;
  }
  const size_t total = values->size() / 2;
  // A list of 10,000 floats holds 5,000 points, of which the first 4,096 are kept and the
  // description gains the note about the count.
  const size_t taken = std::min(total, kMaxFootprintPoints);
  std::vector<Point2> polygon;
  polygon.reserve(taken);
  for (size_t i = 0; i < taken; ++i) {
    polygon.push_back({(*values)[2 * i], (*values)[2 * i + 1]});
  }
  _description = QStringLiteral("Use footprint from `/robot_model` topic.");
  if (taken < total) {
    _description += QStringLiteral(" Footprint points: %1.").arg(firstShownText(taken, total));
  }
  // Set before setFootprint, which leaves the kind alone, so that slots already see none. It also
  // means that a later request for any built-in kind differs from the stored one and takes effect.
  _kind = FootprintKind::none;
  setFootprint(polygon);
  // Only now do the dimensions and digest reflect the message's polygon; slots called from
  // setFootprint see the description without its summary.
  appendDimensionSummary();
  return true;
}

void RobotDimension::applyFootprintSource(FootprintSource source, const StringSlice& bagFileName,
                                          const QString& explicitSn, FootprintKind explicitKind) {
  // Cleared for every source, so the default branch ends up with the summary alone.
  _description.clear();
  switch (source) {
    case FootprintSource::snInBagFileName: {
      if (bagFileName.length() <= 0) {
        _description += QStringLiteral("No bag file name specified, use footprint: fremo.");
        setFootprintKind(FootprintKind::fremo);
        break;
      }
      const StringSlice id = quor::robotIdFromBagFileName(bagFileName);
      if (id.length() <= 0) {
        _description =
            QStringLiteral(
                "No robot SN(UID) extracted from bag file name: %1, use footprint: fremo.")
                .arg(fromUtf8(bagFileName));
        setFootprintKind(FootprintKind::fremo);
        break;
      }
      const FootprintKind kind = footprintKindFromSerial(id);
      _description =
          QStringLiteral("Robot SN(UID): %1 extracted from bag file name, and use footprint: %2.")
              .arg(fromUtf8(id), QString::fromUtf8(footprintKindText(kind)));
      // When the kind is already the current one this emits nothing, yet the description has been
      // rewritten.
      setFootprintKind(kind);
      break;
    }
    case FootprintSource::explicitSn: {
      // The serial rules compare bytes, hence the conversion. An empty entry matches no prefix and
      // selects fremo.
      const QByteArray serial = explicitSn.toUtf8();
      const FootprintKind kind =
          footprintKindFromSerial(StringSlice(serial.constData(), serial.size()));
      // Both texts go into one arg call, which replaces the markers in a single pass: a "%1" typed
      // into the serial number stays as typed.
      _description = QStringLiteral("Use footprint: %1 determined from explicit SN(UID): %2.")
                         .arg(QString::fromUtf8(footprintKindText(kind)), explicitSn);
      setFootprintKind(kind);
      break;
    }
    case FootprintSource::explicitKind:
      _description = QStringLiteral("Use explicit footprint: %1.")
                         .arg(QString::fromUtf8(footprintKindText(explicitKind)));
      setFootprintKind(explicitKind);
      break;
    default:
      break;
  }
  appendDimensionSummary();
}

void RobotDimension::setFovKind(FovKind kind) {
  if (kind == _fovKind) {
    return;
  }
  _fovKind = kind;
  updateFov();
}

void RobotDimension::updateFov() {
  using Builder = bool (*)(const Point2*, int, std::vector<Point2>*, bool*);
  // Has no entry for none, so a kind's builder sits at its value minus one. The order must follow
  // FovKind up to wrench, the bound tested below.
  static const Builder kBuilders[] = {buildNormalFov,     buildExpandedFov, buildNewExpandedFov,
                                      buildSimplifiedFov, buildSmallEarFov, buildEarlessFov,
                                      buildWrenchFov};
  const int kind = static_cast<int>(_fovKind);
  if (kind < 0 || kind > static_cast<int>(FovKind::wrench)) {
    return;
  }
  // Handled apart from the builders, because the subtraction below would give none an index before
  // the start of the table.
  if (_fovKind == FovKind::none) {
    _fov.clear();
  } else {
    kBuilders[kind - 1](_footprint.data(), int(_footprint.size()), &_fov, &_fillUnknown);
  }
  // Nothing is compared with the previous polygon, so listeners are told of each rebuild, even one
  // with an equal result.
  emit robotFovChanged(this);
}

void RobotDimension::appendDimensionSummary() {
  // The summary is formatted by itself and then appended, so percent signs in the description,
  // from a file name for instance, are never taken for markers. A length of 0.5 prints as 0.5000.
  _description +=
      QStringLiteral(
          "\nWidth: %1\nDepth: %2\nInscribed radius: %3\nCircumscribed radius: %4\nAxis to "
          "front: %5\nAxis to back: %6\nDigest: %7")
          .arg(double(_dimensions.extentX), 0, 'f', 4)
          .arg(double(_dimensions.extentY), 0, 'f', 4)
          .arg(double(_dimensions.inscribedRadius), 0, 'f', 4)
          .arg(double(_dimensions.circumscribedRadius), 0, 'f', 4)
          .arg(double(_dimensions.maxY), 0, 'f', 4)
          .arg(double(_dimensions.minusMinY), 0, 'f', 4)
          .arg(QString::fromStdString(_digest));
}

// Reads _footprint, so callers assign the polygon first and emit afterwards.
void RobotDimension::_updateDerivedValues() {
  // A polygon that does not hold the origin keeps the previous dimensions.
  quor::calcFootprintDimensions(_footprint, &_dimensions);
  // Holds nothing but the points, so the kind and the description do not enter the digest.
  Footprint footprint;
  footprint.setPoints(_footprint.data(), int32_t(_footprint.size()));
  _digest = calcFootprintDigest(footprint);
}
