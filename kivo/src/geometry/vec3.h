#pragma once
// `kivo::Vec3T`: three components x, y, z, in float (`kivo::Vec3`) and double
// (`kivo::Vec3d`). Also carries (roll, pitch, yaw) in radians as (x, y, z).

namespace kivo {

template <class T>
struct Vec3T {
  T x = 0;
  T y = 0;
  T z = 0;
};

template <class T>
constexpr Vec3T<T> operator+(const Vec3T<T>& a, const Vec3T<T>& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
template <class T>
constexpr Vec3T<T> operator-(const Vec3T<T>& a, const Vec3T<T>& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
template <class T>
constexpr Vec3T<T> operator*(const Vec3T<T>& a, T s) {
  return {a.x * s, a.y * s, a.z * s};
}
template <class T>
constexpr bool operator==(const Vec3T<T>& a, const Vec3T<T>& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}
template <class T>
constexpr bool operator!=(const Vec3T<T>& a, const Vec3T<T>& b) {
  return !(a == b);
}

using Vec3 = Vec3T<float>;
using Vec3d = Vec3T<double>;

}  // namespace kivo
