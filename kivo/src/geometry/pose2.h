#pragma once
// `kivo::Pose2T`: a planar pose, position x, y (metres) and heading theta
// (radians, counter-clockwise from +x; called yaw in the map frame).
// `kivo::Pose2` is the float form used throughout the system; `kivo::Pose2d`
// the double form. The heading is stored as given, never normalised.

namespace kivo {

template <class T>
struct Pose2T {
  T x = 0;
  T y = 0;
  T theta = 0;
};

template <class T>
constexpr bool operator==(const Pose2T<T>& a, const Pose2T<T>& b) {
  return a.x == b.x && a.y == b.y && a.theta == b.theta;
}
template <class T>
constexpr bool operator!=(const Pose2T<T>& a, const Pose2T<T>& b) {
  return !(a == b);
}

using Pose2 = Pose2T<float>;
using Pose2d = Pose2T<double>;

}  // namespace kivo
