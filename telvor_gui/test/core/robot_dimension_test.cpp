/*
 * Checks RobotDimension, which holds a robot's footprint polygon, the measures and digest derived
 * from it, a field of view polygon and a description text. A footprint comes from a built-in kind,
 * a robot model list, a raw polygon or a chosen source, and the field of view is rebuilt after it.
 * SignalLog records the order of the change signals, which shows both that updates happen in
 * sequence and that ignored input fires nothing. summary() rebuilds the measured part of the
 * description from the object itself. Tests attach the log after their preparation, so it holds
 * just the steps under test.
 */
#include "core/robot_dimension.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using kivo::Point2;
using Polygon = std::vector<Point2>;

// Records the signals of a dimension in the order they fire.
class SignalLog {
 public:
  // The connections hold a pointer to this log and last as long as the dimension does. Declare the
  // log after the dimension and change nothing on the dimension once the log is gone.
  explicit SignalLog(RobotDimension* dimension) {
    QObject::connect(dimension, &RobotDimension::robotFootprintChanged,
                     [this, dimension](RobotDimension* sender) {
                       EXPECT_EQ(sender, dimension);
                       names << "footprint";
                     });
    QObject::connect(dimension, &RobotDimension::robotFovChanged,
                     [this, dimension](RobotDimension* sender) {
                       EXPECT_EQ(sender, dimension);
                       names << "fov";
                     });
  }
  QStringList names;
};

QString summary(const RobotDimension& dimension) {
  // Width is the extent along x and depth the extent along y. Front is the greatest y and back the
  // negated least y, so the robot faces towards positive y.
  const quor::FootprintDimensions& d = dimension.dimensions();
  return QStringLiteral(
             "\nWidth: %1\nDepth: %2\nInscribed radius: %3\nCircumscribed radius: %4\nAxis "
             "to front: %5\nAxis to back: %6\nDigest: %7")
      .arg(double(d.extentX), 0, 'f', 4)
      .arg(double(d.extentY), 0, 'f', 4)
      .arg(double(d.inscribedRadius), 0, 'f', 4)
      .arg(double(d.circumscribedRadius), 0, 'f', 4)
      .arg(double(d.maxY), 0, 'f', 4)
      .arg(double(d.minusMinY), 0, 'f', 4)
      .arg(QString::fromStdString(dimension.digest()));
}

bool isDigest(const std::string& digest) {
  // Eight hexadecimal digits in lower case. An upper-case digit or a missing leading zero would
  // fail.
  return digest.size() == 8 && digest.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(RobotDimension, StartsWithFremoAndTheNormalFieldOfView) {
  RobotDimension dimension;
  EXPECT_EQ(dimension.kind(), FootprintKind::fremo);
  EXPECT_EQ(dimension.footprint().size(), 28u);
  EXPECT_EQ(dimension.fovKind(), FovKind::normal);
  // Stops the test on an empty polygon, for which front() and back() below would be undefined.
  ASSERT_EQ(dimension.fov().size(), 9u);
  // The ring is closed by repeating its first point, so nine points are eight corners.
  EXPECT_EQ(dimension.fov().front(), dimension.fov().back());
  EXPECT_FALSE(dimension.fillUnknown());
  // The description stays empty until a source or a robot model list has been applied; choosing a
  // kind does not write it.
  EXPECT_TRUE(dimension.description().isEmpty());
  EXPECT_TRUE(isDigest(dimension.digest()));
  // Written as greatest x minus least x in float, the same operation on the same values, so exact
  // equality can be asked for.
  EXPECT_EQ(dimension.dimensions().extentX, 0.248f - -0.248f);
  EXPECT_EQ(dimension.dimensions().maxY, 0.273f);
  EXPECT_EQ(dimension.dimensions().minusMinY, 0.273f);
}

TEST(RobotDimension, LoadsEveryBuiltInFootprint) {
  struct Case {
    FootprintKind kind;
    size_t vertices;
    Point2 first;
    // Measured from the polygon: the width along x, then the reach along positive and negative y
    // from the axis. For lumby, whose first vertex lies at y = -0.6, the reach to the back is 0.6.
    float width;
    float axisToFront;
    float axisToBack;
  };
  const Case cases[] = {
      {FootprintKind::fremo, 28, {0.248f, 0.108f}, 0.496f, 0.273f, 0.273f},
      {FootprintKind::gaddo, 19, {0, -0.215f}, 0.43f, 0.215f, 0.215f},
      {FootprintKind::hulta, 19, {0, -0.369f}, 0.5f, 0.379f, 0.369f},
      {FootprintKind::jolva, 19, {0, -0.273f}, 0.5f, 0.283f, 0.273f},
      {FootprintKind::kasto, 20, {0.13f, -0.25f}, 0.496f, 0.324f, 0.25f},
      {FootprintKind::lumby, 6, {0.25f, -0.6f}, 0.5f, 0.745f, 0.6f},
      {FootprintKind::merro, 5, {0, -0.5f}, 0.65f, 0.5f, 0.5f},
      {FootprintKind::nolta, 5, {0, -0.325f}, 0.45f, 0.325f, 0.325f},
      {FootprintKind::pirra, 6, {0, -0.385f}, 0.53f, 0.385f, 0.385f},
      {FootprintKind::rasko, 30, {0.263f, 0}, 0.526f, 0.29836f, 0.29836f},
      {FootprintKind::sulvo, 19, {0, -0.369f}, 0.5f, 0.429f, 0.369f},
      {FootprintKind::tazzo, 15, {0, -0.369f}, 0.686f, 0.379f, 0.369f},
  };
  std::vector<std::string> digests;
  for (const Case& c : cases) {
    SCOPED_TRACE(footprintKindText(c.kind));
    RobotDimension dimension;
    // Start from another kind so that fremo changes too.
    dimension.setFootprintKind(c.kind == FootprintKind::merro ? FootprintKind::nolta
                                                              : FootprintKind::merro);
    // Attached after the preparing change above, whose signals would otherwise be recorded too.
    SignalLog log(&dimension);
    dimension.setFootprintKind(c.kind);
    // The footprint is announced first, then the field of view that is rebuilt from it.
    EXPECT_EQ(log.names, QStringList({"footprint", "fov"}));
    EXPECT_EQ(dimension.kind(), c.kind);
    ASSERT_EQ(dimension.footprint().size(), c.vertices);
    EXPECT_EQ(dimension.footprint().front(), c.first);
    // Compared with a small tolerance, since an extent is a difference of floats and need not
    // equal the decimal literal exactly.
    EXPECT_FLOAT_EQ(dimension.dimensions().extentX, c.width);
    EXPECT_FLOAT_EQ(dimension.dimensions().maxY, c.axisToFront);
    EXPECT_FLOAT_EQ(dimension.dimensions().minusMinY, c.axisToBack);
    EXPECT_TRUE(isDigest(dimension.digest()));
    digests.push_back(dimension.digest());
    EXPECT_EQ(dimension.fov().size(), 9u) << "the normal field of view follows";
    EXPECT_TRUE(dimension.description().isEmpty());
  }
  // hulta and tazzo differ only in some vertices; every digest differs.
  std::sort(digests.begin(), digests.end());
  // Sorting has put equal digests side by side, so std::unique returns the end only if there was
  // no duplicate.
  EXPECT_EQ(std::unique(digests.begin(), digests.end()), digests.end());
}

TEST(RobotDimension, IgnoresTheCurrentKindNoneAndKindsOutsideTheTable) {
  RobotDimension dimension;
  const Polygon before = dimension.footprint();
  SignalLog log(&dimension);
  // The current kind, none, one past the last kind (tazzo is 12), and one below the first. Each
  // must leave the polygon as it is and fire nothing.
  for (FootprintKind kind : {FootprintKind::fremo, FootprintKind::none,
                             static_cast<FootprintKind>(13), static_cast<FootprintKind>(-1)}) {
    dimension.setFootprintKind(kind);
  }
  EXPECT_TRUE(log.names.isEmpty());
  EXPECT_EQ(dimension.kind(), FootprintKind::fremo);
  EXPECT_EQ(dimension.footprint(), before);
}

TEST(RobotDimension, TakesTheFootprintOfARobotModelList) {
  RobotDimension dimension;
  dimension.applyFootprintSource(FootprintSource::explicitKind, StringSlice(), QString(),
                                 FootprintKind::gaddo);
  // Taking gaddo from a source gives a description that is not empty, so the check below can tell
  // whether a refused list has changed it.
  const QString gaddoDescription = dimension.description();
  SignalLog log(&dimension);

  // Seven values leave an x without its y, and four values make only two corners. A null pointer
  // is refused in the same way.
  const std::vector<float> seven = {-1, -1, 1, -1, 0, 1, 2};
  const std::vector<float> four = {-1, -1, 1, -1};
  for (const std::vector<float>* values :
       {static_cast<const std::vector<float>*>(nullptr), &seven, &four}) {
    EXPECT_FALSE(dimension.setFootprintFromRobotModel(values));
  }
  EXPECT_TRUE(log.names.isEmpty());
  EXPECT_EQ(dimension.kind(), FootprintKind::gaddo);
  EXPECT_EQ(dimension.description(), gaddoDescription);

  // Three corners are the least that is accepted.
  const std::vector<float> triangle = {-1, -1, 1, -1, 0, 1};
  EXPECT_TRUE(dimension.setFootprintFromRobotModel(&triangle));
  EXPECT_EQ(log.names, QStringList({"footprint", "fov"}));
  // A polygon from the robot model belongs to no built-in kind, so the kind becomes none.
  EXPECT_EQ(dimension.kind(), FootprintKind::none);
  EXPECT_EQ(dimension.footprint(), (Polygon{{-1, -1}, {1, -1}, {0, 1}}));
  // The radii are measured from the origin. The side from (1, -1) to (0, 1) lies on 2x + y = 1, at
  // a distance of 1 / sqrt(5) = 0.4472, and the farthest corner lies at sqrt(2) = 1.4142.
  EXPECT_EQ(dimension.description(),
            QStringLiteral("Use footprint from `/robot_model` topic.\nWidth: 2.0000\nDepth: "
                           "2.0000\nInscribed radius: 0.4472\nCircumscribed radius: "
                           "1.4142\nAxis to front: 1.0000\nAxis to back: 1.0000\nDigest: ") +
                QString::fromStdString(dimension.digest()));
}

// A robot model's list longer than a footprint ever is: its first corners
// are taken, and the description says how many of how many.
TEST(RobotDimension, TakesTheFirstCornersOfAVeryLongRobotModelList) {
  const size_t bound = RobotDimension::kMaxFootprintPoints;
  const struct {
    const char* why;
    size_t corners;
    // The text expected right after the first sentence. It spells out 4096 and 4097, so a change
    // of kMaxFootprintPoints has to be repeated here.
    const char* said;
  } cases[] = {
      {"at the bound", bound, ""},
      {"one past it", bound + 1, " Footprint points: first 4096 of 4097 shown."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<float> values;
    for (size_t i = 0; i < c.corners; ++i) {
      // Spreads the corners evenly over the unit circle, so neighbours differ and the last corner
      // kept can be recognised.
      const double angle = 2.0 * M_PI * double(i) / double(c.corners);
      values.push_back(float(std::cos(angle)));
      values.push_back(float(std::sin(angle)));
    }
    RobotDimension dimension;
    ASSERT_TRUE(dimension.setFootprintFromRobotModel(&values));
    ASSERT_EQ(dimension.footprint().size(), bound);
    // Corner i has its x at values[2 * i]. The last one kept is corner bound - 1, so its x is at 2
    // * bound - 2, which shows that the list is cut and not thinned out.
    EXPECT_EQ(dimension.footprint().back().x, values[2 * bound - 2]);
    // The prefix runs on to "Width: ", so at the bound it also proves that no note was inserted.
    EXPECT_TRUE(dimension.description().startsWith(
        QStringLiteral("Use footprint from `/robot_model` topic.") + c.said + "\nWidth: "))
        << dimension.description().toStdString();
  }
}

TEST(RobotDimension, KeepsTheDimensionsOfAPolygonAwayFromTheOrigin) {
  RobotDimension dimension;
  const quor::FootprintDimensions fremo = dimension.dimensions();
  const std::string fremoDigest = dimension.digest();
  SignalLog log(&dimension);
  // The origin lies outside this triangle. The measures then stay those of fremo, while the
  // polygon, its digest and the field of view all change.
  dimension.setFootprint({{1, 1}, {2, 1}, {2, 2}});
  EXPECT_EQ(log.names, QStringList({"footprint", "fov"}));
  // A raw polygon leaves the kind alone, unlike a robot model list, which sets it to none.
  EXPECT_EQ(dimension.kind(), FootprintKind::fremo);
  EXPECT_EQ(dimension.dimensions().extentX, fremo.extentX);
  EXPECT_EQ(dimension.dimensions().inscribedRadius, fremo.inscribedRadius);
  EXPECT_NE(dimension.digest(), fremoDigest);
  // The x of 2 is the greatest x of the new triangle; fremo reaches only 0.248.
  EXPECT_EQ(dimension.fov().front(), (Point2{2, 0})) << "built from the new polygon";
}

TEST(RobotDimension, ChoosesTheFootprintBySource) {
  struct Case {
    const char* why;
    FootprintSource source;
    const char* bagFileName;
    QString explicitSn;
    // It is tazzo in every row, so a source that wrongly looked at it would stand out in the
    // result.
    FootprintKind explicitKind;
    FootprintKind kind;
    QString description;
  };
  // The serial in a bag name is the part before the underscore, so "_2023-01-01.bag" has none and
  // falls back to fremo. The serial "A%1" must appear in the description unchanged: text put in
  // for one placeholder must not be taken for another.
  const Case cases[] = {
      {"no bag", FootprintSource::snInBagFileName, "", "", FootprintKind::tazzo,
       FootprintKind::fremo, "No bag file name specified, use footprint: fremo."},
      {"bag name without an id", FootprintSource::snInBagFileName, "_2023-01-01.bag", "",
       FootprintKind::tazzo, FootprintKind::fremo,
       "No robot SN(UID) extracted from bag file name: _2023-01-01.bag, use footprint: fremo."},
      {"id in the bag name", FootprintSource::snInBagFileName, "130045_2023-01-01.bag", "",
       FootprintKind::tazzo, FootprintKind::hulta,
       "Robot SN(UID): 130045 extracted from bag file name, and use footprint: hulta."},
      {"explicit serial", FootprintSource::explicitSn, "130045_x.bag", "880012",
       FootprintKind::tazzo, FootprintKind::kasto,
       "Use footprint: kasto determined from explicit SN(UID): 880012."},
      {"empty explicit serial", FootprintSource::explicitSn, "", "", FootprintKind::tazzo,
       FootprintKind::fremo, "Use footprint: fremo determined from explicit SN(UID): ."},
      {"explicit serial with a placeholder", FootprintSource::explicitSn, "", "A%1",
       FootprintKind::tazzo, FootprintKind::gaddo,
       "Use footprint: gaddo determined from explicit SN(UID): A%1."},
      {"explicit kind", FootprintSource::explicitKind, "130045_x.bag", "880012",
       FootprintKind::tazzo, FootprintKind::tazzo, "Use explicit footprint: tazzo."},
      {"no source", FootprintSource::none, "130045_x.bag", "880012", FootprintKind::tazzo,
       FootprintKind::lumby, ""},
      {"unknown source", static_cast<FootprintSource>(7), "", "", FootprintKind::tazzo,
       FootprintKind::lumby, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RobotDimension dimension;
    // No source in the table leads to lumby. The rows that expect it therefore show that an absent
    // or unknown source leaves the kind untouched.
    dimension.setFootprintKind(FootprintKind::lumby);
    dimension.applyFootprintSource(c.source, StringSlice(c.bagFileName), c.explicitSn,
                                   c.explicitKind);
    EXPECT_EQ(dimension.kind(), c.kind);
    // Joined with + instead of arg(), so that the "%1" in one of the rows stays plain text.
    EXPECT_EQ(dimension.description(), c.description + summary(dimension));
  }
}

TEST(RobotDimension, WritesTheSummaryWithFourDecimals) {
  RobotDimension dimension;
  dimension.applyFootprintSource(FootprintSource::explicitKind, StringSlice(), QString(),
                                 FootprintKind::merro);
  // Written out as numbers, because summary() only repeats what the object reports. The inscribed
  // radius is half the width, 0.65 / 2 = 0.325, and the circumscribed one is sqrt(0.325^2 + 0.5^2)
  // = 0.5963.
  EXPECT_EQ(
      dimension.description(),
      QStringLiteral("Use explicit footprint: merro.\nWidth: 0.6500\nDepth: 1.0000\nInscribed "
                     "radius: 0.3250\nCircumscribed radius: 0.5963\nAxis to front: "
                     "0.5000\nAxis to back: 0.5000\nDigest: ") +
          QString::fromStdString(dimension.digest()));

  // The same kind again rewrites the description but fires nothing.
  SignalLog log(&dimension);
  dimension.applyFootprintSource(FootprintSource::none, StringSlice(), QString(),
                                 FootprintKind::none);
  // Without a source the introducing sentence is dropped, so the text starts with the line break.
  // The measures are still those of merro, as none does not replace the footprint.
  EXPECT_TRUE(dimension.description().startsWith("\nWidth: 0.6500\n"));
  dimension.applyFootprintSource(FootprintSource::explicitKind, StringSlice(), QString(),
                                 FootprintKind::merro);
  EXPECT_TRUE(dimension.description().startsWith("Use explicit footprint: merro.\nWidth: "));
  EXPECT_TRUE(log.names.isEmpty());
}

TEST(RobotDimension, DerivesTheKindFromTheSerialNumber) {
  struct Case {
    const char* serial;
    FootprintKind kind;
  };
  // The leading characters decide. "13" is enough for hulta while "1" is not, "B88" shows that 88
  // must stand at the start, and "a7" that case counts. Whatever matches nothing, the empty serial
  // included, becomes fremo.
  const Case cases[] = {
      {"130", FootprintKind::hulta}, {"13", FootprintKind::hulta},  {"210", FootprintKind::jolva},
      {"221", FootprintKind::jolva}, {"230", FootprintKind::hulta}, {"880", FootprintKind::kasto},
      {"A7", FootprintKind::gaddo},  {"A", FootprintKind::gaddo},   {"a7", FootprintKind::fremo},
      {"1", FootprintKind::fremo},   {"8", FootprintKind::fremo},   {"", FootprintKind::fremo},
      {"24", FootprintKind::fremo},  {"31", FootprintKind::fremo},  {"B88", FootprintKind::fremo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    EXPECT_EQ(footprintKindFromSerial(StringSlice(c.serial)), c.kind);
  }
}

TEST(RobotDimension, RebuildsTheFieldOfViewByKind) {
  RobotDimension dimension;
  SignalLog log(&dimension);
  dimension.setFovKind(FovKind::simplified);
  EXPECT_EQ(dimension.fov().size(), 13u);
  // Together with the polygon this kind switches on the flag, which is off for the normal field of
  // view.
  EXPECT_TRUE(dimension.fillUnknown());
  dimension.setFovKind(FovKind::simplified);
  EXPECT_EQ(log.names, QStringList({"fov"})) << "the same kind again does nothing";

  dimension.setFovKind(FovKind::none);
  // None empties the polygon, and this counts as a change: the signal fires although there is
  // nothing left to show.
  EXPECT_TRUE(dimension.fov().empty());
  EXPECT_TRUE(dimension.fillUnknown()) << "none keeps the flag";
  EXPECT_EQ(log.names, QStringList({"fov", "fov"}));

  dimension.setFovKind(FovKind::wrench);
  // Kept as a copy, so that it can be compared after the later changes to the dimension.
  const Polygon wrench = dimension.fov();
  ASSERT_EQ(wrench.size(), 11u);
  // Beyond the last kind, wrench, which is 7. The number is stored as the current kind, but no
  // polygon is built for it.
  dimension.setFovKind(static_cast<FovKind>(9));
  EXPECT_EQ(dimension.fovKind(), static_cast<FovKind>(9));
  EXPECT_EQ(log.names, QStringList({"fov", "fov", "fov"})) << "kind 9 emits nothing";
  dimension.setFootprintKind(FootprintKind::tazzo);
  // A change of footprint otherwise fires both signals. With kind 9 nothing is rebuilt, so the
  // second one does not come.
  EXPECT_EQ(log.names, QStringList({"fov", "fov", "fov", "footprint"}));
  // The polygon is still the one built from fremo's footprint, although the footprint is now that
  // of tazzo.
  EXPECT_EQ(dimension.fov(), wrench) << "kind 9 leaves the polygon as it was";
}

}  // namespace
