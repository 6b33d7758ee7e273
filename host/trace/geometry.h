// The scene's objects as Embree geometry: spheres, boxes, quads and triangle meshes, each
// an instance of its own object-space shape so that keyed motion only moves transforms.
#pragma once

#include <memory>
#include <vector>

#include "host/scene/scene.h"
#include "host/scene/vec3.h"

namespace horizel::host {

// An object's placement at one time: world = position + linear · object.
struct ObjectTransform {
  Vec3 position;
  Vec3 columns[3];      // right·sx, up·sy, forward·sz
  Vec3 inverseRows[3];  // rows of the inverse of the linear part
  Vec3 toObject(Vec3 p) const {
    Vec3 d = p - position;
    return {dot(inverseRows[0], d), dot(inverseRows[1], d), dot(inverseRows[2], d)};
  }
  // A normal from object space to world space (the inverse transpose), normalised.
  Vec3 normalToWorld(Vec3 n) const {
    return normalized(inverseRows[0] * n.x + inverseRows[1] * n.y + inverseRows[2] * n.z);
  }
};
ObjectTransform objectTransformAt(const ItemTransform &xf, double time);

struct GeometryHit {
  double t = 0;       // distance along the unit direction
  size_t object = 0;  // index into Scene::objects
  Vec3 position;      // world
  Vec3 objectPosition;
  Vec3 normal;  // world geometric normal, unit length, not oriented to the ray
};

class Geometry {
 public:
  // Builds the object-space shapes of every object and places them at `time`. Throws
  // std::runtime_error when Embree cannot be started.
  explicit Geometry(const Scene &scene, double time = 0);
  ~Geometry();
  Geometry(const Geometry &) = delete;
  Geometry &operator=(const Geometry &) = delete;

  // Moves every object to where it is at `time`. Not to be called while rays are traced.
  void setTime(double time);

  // The nearest hit with tnear < t < tfar along a unit direction; false when none. Every ray
  // is accepted: one that Embree cannot trace (not finite, or starting beyond reach()) misses.
  bool intersect(Vec3 origin, Vec3 dir, double tnear, double tfar, GeometryHit &hit) const;
  // True when anything lies between tnear and tfar (false for a ray that cannot be traced).
  bool occluded(Vec3 origin, Vec3 dir, double tnear, double tfar) const;

  // How far from the world origin (in each coordinate) a ray may start and still be traced,
  // at the current time: within Embree's range in world space and in every object's space.
  double reach() const { return reach_; }
  // Whether an object takes part at the current time; one whose transform cannot be inverted
  // within Embree's range (a scale near zero, a place beyond reach) is left out.
  bool traceable(size_t object) const { return traceable_[object]; }

  const ObjectTransform &transform(size_t object) const { return transforms_[object]; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  const Scene &scene_;
  std::vector<ObjectTransform> transforms_;
  std::vector<bool> traceable_;
  double reach_ = 0;
};

// The triangles of a shape in object space (boxes and quads; meshes as loaded). A box is
// centred on its origin with `size` as its extents; a quad lies in its XZ plane, facing +Y.
Mesh shapeMesh(const Object &object);

}  // namespace horizel::host
