#pragma once
// `kivo::QuaternionT`: a rotation quaternion (x, y, z, w), w last, in float
// (`kivo::Quaternion`) and double (`kivo::Quaterniond`); both forms use the
// same formulas in their own precision. Angles are radians; roll, pitch and
// yaw are rotations about the fixed x, y and z axes, applied in that order.
// Nothing here normalises: the operations take the quaternion as a unit
// quaternion as it stands.

#include <cmath>
#include <type_traits>

#include "geometry/vec3.h"

namespace kivo {

template <class T>
struct QuaternionT {
  static_assert(std::is_floating_point<T>::value, "float or double");

  T x = 0;
  T y = 0;
  T z = 0;
  T w = 1;

  // The identity (0, 0, 0, 1).
  constexpr QuaternionT() = default;
  constexpr QuaternionT(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}
  // All four components 0 (no rotation; a marker for "not set").
  static constexpr QuaternionT zero() { return {0, 0, 0, 0}; }

  static QuaternionT makeWithRPY(T roll, T pitch, T yaw) {
    QuaternionT q;
    q.setRPY(roll, pitch, yaw);
    return q;
  }
  static QuaternionT makeWithRPY(const Vec3T<T>& rpy) { return makeWithRPY(rpy.x, rpy.y, rpy.z); }

  void setRPY(T roll, T pitch, T yaw) {
    const T half = T(0.5);
    const T cr = std::cos(roll * half);
    const T sr = std::sin(roll * half);
    const T cp = std::cos(pitch * half);
    const T sp = std::sin(pitch * half);
    const T cy = std::cos(yaw * half);
    const T sy = std::sin(yaw * half);
    x = sr * cp * cy - cr * sp * sy;
    y = cr * sp * cy + sr * cp * sy;
    z = cr * cp * sy - sr * sp * cy;
    w = cr * cp * cy + sr * sp * sy;
  }
  void setRPY(const Vec3T<T>& rpy) { setRPY(rpy.x, rpy.y, rpy.z); }

  // (roll, pitch, yaw). At or past gimbal lock (|2 (w y - x z)| >= 1) the
  // pitch is ±π/2 as a float (1.5707964f; 1.5707963705062866 in the double
  // form, the same float value widened), signed like 2 (w y - x z).
  Vec3T<T> toRPY() const {
    Vec3T<T> rpy;
    rpy.x = std::atan2(T(2) * (w * x + y * z), T(1) - T(2) * (x * x + y * y));
    const T s = T(2) * (w * y - x * z);
    if (std::fabs(s) >= T(1))
      rpy.y = std::copysign(halfPiClamp(), s);
    else
      rpy.y = std::asin(s);
    rpy.z = std::atan2(T(2) * (w * z + x * y), T(1) - T(2) * (y * y + z * z));
    return rpy;
  }

  // (x, y, z, -w): w changes sign. For a unit quaternion this is minus the
  // conjugate, which is the same rotation as the conjugate: the inverse
  // rotation.
  constexpr QuaternionT inverse() const { return {x, y, z, -w}; }

  // this * other (Hamilton product).
  QuaternionT& operator*=(const QuaternionT& other) {
    *this = *this * other;
    return *this;
  }
  friend QuaternionT operator*(const QuaternionT& a, const QuaternionT& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
  }

  // v rotated by this quaternion, through its rotation matrix.
  Vec3T<T> rotate(const Vec3T<T>& v) const {
    const T two = T(2);
    return {(T(1) - two * y * y - two * z * z) * v.x + (two * x * y - two * w * z) * v.y +
                (two * x * z + two * w * y) * v.z,
            (two * x * y + two * w * z) * v.x + (T(1) - two * x * x - two * z * z) * v.y +
                (two * y * z - two * w * x) * v.z,
            (two * x * z - two * w * y) * v.x + (two * y * z + two * w * x) * v.y +
                (T(1) - two * x * x - two * y * y) * v.z};
  }

  friend constexpr bool operator==(const QuaternionT& a, const QuaternionT& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
  }
  friend constexpr bool operator!=(const QuaternionT& a, const QuaternionT& b) { return !(a == b); }

 private:
  static constexpr T halfPiClamp() {
    if constexpr (std::is_same<T, float>::value)
      return 1.5707964f;
    else
      return T(1.5707963705062866);
  }
};

using Quaternion = QuaternionT<float>;
using Quaterniond = QuaternionT<double>;

}  // namespace kivo
