// Three doubles for positions, directions, normals and RGB colours (x, y, z = r, g, b).
#pragma once

#include <cmath>

namespace horizel {

struct Vector3d {
  double x = 0, y = 0, z = 0;

  constexpr Vector3d() = default;
  constexpr Vector3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
  // From the host's three-double arrays (LWDVector).
  static constexpr Vector3d from(const double *v) { return {v[0], v[1], v[2]}; }
  constexpr double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  void store(double *v) const {
    v[0] = x;
    v[1] = y;
    v[2] = z;
  }

  constexpr Vector3d operator+(const Vector3d &b) const { return {x + b.x, y + b.y, z + b.z}; }
  constexpr Vector3d operator-(const Vector3d &b) const { return {x - b.x, y - b.y, z - b.z}; }
  constexpr Vector3d operator-() const { return {-x, -y, -z}; }
  constexpr Vector3d operator*(double s) const { return {s * x, s * y, s * z}; }
  constexpr Vector3d operator/(double s) const { return {x / s, y / s, z / s}; }
  Vector3d &operator+=(const Vector3d &b) {
    x += b.x;
    y += b.y;
    z += b.z;
    return *this;
  }

  // Becomes unit length; the zero vector stays zero (no tolerance). Returns the new value.
  Vector3d normalize();
};

constexpr Vector3d operator*(double s, const Vector3d &a) {
  return a * s;
}

// Component-wise product, for colours.
constexpr Vector3d mul(const Vector3d &a, const Vector3d &b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}

// Summed z, y, x: the order matters for bit-exact results.
constexpr double dot(const Vector3d &a, const Vector3d &b) {
  return a.z * b.z + a.y * b.y + a.x * b.x;
}

inline double length(const Vector3d &a) {
  return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

constexpr Vector3d cross(const Vector3d &a, const Vector3d &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline Vector3d normalized(const Vector3d &a) {
  const double len = length(a);
  if (len == 0.0) return {};
  return a / len;
}

inline Vector3d Vector3d::normalize() {
  *this = normalized(*this);
  return *this;
}

// Mirror of `a` about the plane with normal `n`; both are normalised first, so the result is
// unit length for non-zero inputs whichever side `n` faces.
inline Vector3d reflect(const Vector3d &a, const Vector3d &n) {
  const Vector3d A = normalized(a), M = normalized(n);
  return A - 2.0 * dot(A, M) * M;
}

// Refracted direction of `a` through the surface with normal `n` (on the incoming side);
// eta is incoming index / far index. Total internal reflection gives the zero vector.
inline Vector3d refract(const Vector3d &a, const Vector3d &n, double eta) {
  const Vector3d A = normalized(a), M = normalized(n);
  const double d = dot(A, M);
  const double k = 1.0 - eta * eta * (1.0 - d * d);
  if (k < 0.0) return {};
  return eta * A - (eta * d + std::sqrt(k)) * M;
}

}  // namespace horizel
