/*
 * Checks quaternion construction, conversion to and from roll, pitch and yaw, inversion,
 * multiplication and vector rotation, in double precision and partly in float. Angles are in
 * radians and components are ordered x, y, z, w. Several tests build a rotation with makeWithRPY
 * and observe it through toRPY or rotate, so a mistake in that one function can fail them
 * together.
 */
#include "geometry/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using kivo::Quaternion;
using kivo::Quaterniond;
using kivo::Vec3;
using kivo::Vec3d;

constexpr double kPi = 3.141592653589793;

TEST(Quaternion, ConstructorsAndIdentity) {
  EXPECT_EQ(Quaternion(), Quaternion(0, 0, 0, 1));
  EXPECT_EQ(Quaterniond(), Quaterniond(0, 0, 0, 1));
  EXPECT_EQ(Quaternion::zero(), Quaternion(0, 0, 0, 0));
  Quaternion q;
  q.setRPY(0, 0, 0);
  EXPECT_EQ(q, Quaternion());
}

TEST(Quaternion, RollPitchYawRoundTrip) {
  struct Case {
    const char* why;
    double roll, pitch, yaw;
  };
  // Pitch stays inside ±pi/2, and roll and yaw inside ±pi. Outside these ranges another triple
  // describes the same rotation, and the angles could not be relied on to come back as they went
  // in.
  const Case cases[] = {
      {"yaw only", 0, 0, 1.2},    {"negative yaw", 0, 0, -2.5},  {"roll only", 0.7, 0, 0},
      {"pitch only", 0, -0.4, 0}, {"all three", 0.3, -0.2, 2.9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Vec3d rpy = Quaterniond::makeWithRPY(c.roll, c.pitch, c.yaw).toRPY();
    EXPECT_NEAR(rpy.x, c.roll, 1e-12);
    EXPECT_NEAR(rpy.y, c.pitch, 1e-12);
    EXPECT_NEAR(rpy.z, c.yaw, 1e-12);
    const Vec3 rpyF =
        Quaternion::makeWithRPY(Vec3{float(c.roll), float(c.pitch), float(c.yaw)}).toRPY();
    EXPECT_NEAR(rpyF.x, c.roll, 1e-5);
    EXPECT_NEAR(rpyF.y, c.pitch, 1e-5);
    EXPECT_NEAR(rpyF.z, c.yaw, 1e-5);
  }
}

TEST(Quaternion, YawFormulaMatchesHalfAngles) {
  const Quaterniond q = Quaterniond::makeWithRPY(0, 0, kPi / 2);
  // A turn by t about z is (0, 0, sin(t / 2), cos(t / 2)), so 90 degrees gives the sine and cosine
  // of 45.
  EXPECT_NEAR(q.z, std::sin(kPi / 4), 1e-15);
  EXPECT_NEAR(q.w, std::cos(kPi / 4), 1e-15);
  EXPECT_EQ(q.x, 0);
  EXPECT_EQ(q.y, 0);
}

TEST(Quaternion, PitchClampsAtGimbalLockToTheFloatHalfPi) {
  // s = 2 (w y - x z) at or past ±1.
  const Quaternion up(0, 0.75f, 0, 0.75f);  // s = 1.125
  EXPECT_EQ(up.toRPY().y, 1.5707964f);
  const Quaternion down(0, -0.75f, 0, 0.75f);
  EXPECT_EQ(down.toRPY().y, -1.5707964f);
  const Quaterniond upD(0, 0.75, 0, 0.75);
  // The double version also returns the float nearest to pi/2, widened to double. That is about
  // 4.4e-8 above pi/2, so clamping to the double value would fail here.
  EXPECT_EQ(upD.toRPY().y, 1.5707963705062866);
  EXPECT_NE(upD.toRPY().y, kPi / 2);
  const Quaterniond downD(0, -0.75, 0, 0.75);
  EXPECT_EQ(downD.toRPY().y, -1.5707963705062866);
}

TEST(Quaternion, InverseFlipsTheSignOfW) {
  const Quaternion q(0.1f, -0.2f, 0.3f, 0.9f);
  // Negating w gives the conjugate times -1. q and -q rotate alike, but for a unit q the product q
  // * q.inverse() is (0, 0, 0, -1), which does not compare equal to the identity.
  EXPECT_EQ(q.inverse(), Quaternion(0.1f, -0.2f, 0.3f, -0.9f));
  // As a rotation it undoes q.
  const Quaterniond r = Quaterniond::makeWithRPY(0.4, -0.3, 1.1);
  const Vec3d v{1, 2, 3};
  const Vec3d back = r.inverse().rotate(r.rotate(v));
  EXPECT_NEAR(back.x, 1, 1e-12);
  EXPECT_NEAR(back.y, 2, 1e-12);
  EXPECT_NEAR(back.z, 3, 1e-12);
}

TEST(Quaternion, ProductComposesRotations) {
  const Quaterniond a = Quaterniond::makeWithRPY(0, 0, 0.5);
  const Quaterniond b = Quaterniond::makeWithRPY(0, 0, 0.25);
  const Quaterniond ab = a * b;
  // Turns about one axis add up in either order, so this sum cannot show a swapped product; the
  // basis products below can.
  EXPECT_NEAR(ab.toRPY().z, 0.75, 1e-12);
  // Hamilton product on the basis: i * j = k, j * i = -k.
  const Quaterniond i(1, 0, 0, 0);
  const Quaterniond j(0, 1, 0, 0);
  EXPECT_EQ(i * j, Quaterniond(0, 0, 1, 0));
  EXPECT_EQ(j * i, Quaterniond(0, 0, -1, 0));
  Quaterniond c = i;
  c *= j;
  EXPECT_EQ(c, i * j);
}

TEST(Quaternion, RotateTurnsVectorsAboutTheAxes) {
  struct Case {
    const char* why;
    double roll, pitch, yaw;
    Vec3d in, out;
  };
  // The last row pins the order: roll takes y to z, which yaw then leaves alone. Yaw first would
  // take y to -x, which roll would leave there.
  const Case cases[] = {
      {"yaw 90 turns x to y", 0, 0, kPi / 2, {1, 0, 0}, {0, 1, 0}},
      {"roll 90 turns y to z", kPi / 2, 0, 0, {0, 1, 0}, {0, 0, 1}},
      {"pitch 90 turns z to x", 0, kPi / 2, 0, {0, 0, 1}, {1, 0, 0}},
      {"roll then yaw", kPi / 2, 0, kPi / 2, {0, 1, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Vec3d r = Quaterniond::makeWithRPY(c.roll, c.pitch, c.yaw).rotate(c.in);
    EXPECT_NEAR(r.x, c.out.x, 1e-12);
    EXPECT_NEAR(r.y, c.out.y, 1e-12);
    EXPECT_NEAR(r.z, c.out.z, 1e-12);
    const Vec3 rf = Quaternion::makeWithRPY(float(c.roll), float(c.pitch), float(c.yaw))
                        .rotate(Vec3{float(c.in.x), float(c.in.y), float(c.in.z)});
    EXPECT_NEAR(rf.x, c.out.x, 1e-6);
    EXPECT_NEAR(rf.y, c.out.y, 1e-6);
    EXPECT_NEAR(rf.z, c.out.z, 1e-6);
  }
}

}  // namespace
