// A three-component double vector for the host's own arithmetic: positions, directions,
// colours.
#pragma once

#include <cmath>

namespace horizel::host {

// Plain value type: the operators take their operands by value and return new vectors, so an
// expression such as a + b * s changes neither a nor b.
struct Vec3 {
  double x = 0, y = 0, z = 0;

  constexpr Vec3() = default;
  constexpr Vec3(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
  // Reads three doubles from v. It is explicit so that a raw pointer does not silently turn into a
  // vector.
  explicit Vec3(const double v[3]) : x(v[0]), y(v[1]), z(v[2]) {}

  void store(double out[3]) const {
    out[0] = x;
    out[1] = y;
    out[2] = z;
  }
  // An index other than 0 or 1 reads z.
  double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  friend constexpr Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend constexpr Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend constexpr Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
  friend constexpr Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
  friend constexpr Vec3 operator*(double s, Vec3 a) { return a * s; }
  friend constexpr Vec3 operator/(Vec3 a, double s) { return {a.x / s, a.y / s, a.z / s}; }
  // Component-wise product, for colours.
  friend constexpr Vec3 operator*(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  Vec3 &operator+=(Vec3 b) { return *this = *this + b; }
  Vec3 &operator*=(double s) { return *this = *this * s; }
  // Exact comparison of each component, with no tolerance.
  friend constexpr bool operator==(Vec3 a, Vec3 b) = default;
};

constexpr double dot(Vec3 a, Vec3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Order matters: (1,0,0) with (0,1,0) gives (0,0,1), and swapping the two flips the sign.
constexpr Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(Vec3 a) {
  return std::sqrt(dot(a, a));
}
// A zero vector comes back as zero instead of being divided by its length; (0,3,4) gives
// (0,0.6,0.8).
inline Vec3 normalized(Vec3 a) {
  double l = length(a);
  return l > 0 ? a / l : Vec3{};
}
// Plain mean with equal weights: (0.3,0.6,0.9) gives 0.6.
constexpr double luminance(Vec3 c) {
  return (c.x + c.y + c.z) / 3.0;
}

constexpr double kPi = 3.14159265358979323846;
constexpr double radians(double degrees) {
  return degrees * kPi / 180.0;
}

}  // namespace horizel::host
