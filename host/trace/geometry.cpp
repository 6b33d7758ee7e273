#include "host/trace/geometry.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace horizel::host {

namespace {

// Embree asserts that ray origins and directions stay within about 1.8e18 in every space it
// traces in; this bound leaves room for float rounding and for its own inverse transforms.
constexpr double kEmbreeRange = 1e18;
// An object scaled below this cannot be inverted within that range; it is too small to see.
constexpr double kMinScale = 1e-12;

double maxAbs(Vec3 v) {
  return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
}

bool finite(Vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// How far from the world origin a ray may start and stay within Embree's range in the
// object's space; not positive when the object cannot be traced at all.
double objectReach(const ObjectTransform &t) {
  double scale = kEmbreeRange;
  for (const Vec3 &c : t.columns) {
    if (!finite(c)) return 0;
    scale = std::min(scale, length(c));
  }
  if (scale < kMinScale || !finite(t.position)) return 0;
  // The largest row sum of the inverse bounds how much it stretches any coordinate.
  double stretch = 0;
  for (const Vec3 &r : t.inverseRows)
    stretch = std::max(stretch, std::fabs(r.x) + std::fabs(r.y) + std::fabs(r.z));
  if (!std::isfinite(stretch)) return 0;
  // A world point p lands in object space at inverse · (p - position), so |p| + |position| has to
  // stay within the range divided by the stretch. An unrotated object at x = 100 scaled by 0.5 has
  // a stretch of 2 and a reach of 5e17 - 100.
  return kEmbreeRange / std::max(stretch, 1.0) - maxAbs(t.position);
}

}  // namespace

ObjectTransform objectTransformAt(const ItemTransform &xf, double time) {
  ItemFrame f = frameOf(xf, time);
  Vec3 s = xf.scale.at(time);
  ObjectTransform t;
  t.position = f.position;
  t.columns[0] = f.right * s.x;
  t.columns[1] = f.up * s.y;
  t.columns[2] = f.forward * s.z;
  // The rotation is orthonormal, so the inverse of rotation·scale is scale⁻¹·rotationᵀ.
  auto inv = [](double v) { return v != 0 ? 1.0 / v : 0.0; };
  t.inverseRows[0] = f.right * inv(s.x);
  t.inverseRows[1] = f.up * inv(s.y);
  t.inverseRows[2] = f.forward * inv(s.z);
  return t;
}

Mesh shapeMesh(const Object &object) {
  Mesh m;
  switch (object.shape) {
    case Shape::Box: {
      Vec3 h = object.size * 0.5;
      // The bits of i pick the signs of x, y and z: corner 5 is (+x, -y, +z).
      for (int i = 0; i < 8; ++i)
        m.vertices.push_back({(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
      // Two triangles per face, wound outwards.
      const uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                    {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
      // Each quad is cut from its first to its third corner: {0, 2, 3, 1} becomes 0, 2, 3 and 0,
      // 3, 1.
      for (auto &f : faces)
        m.triangles.insert(m.triangles.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
      break;
    }
    case Shape::Quad: {
      double hx = object.size.x * 0.5, hz = object.size.z * 0.5;
      m.vertices = {{-hx, 0, -hz}, {hx, 0, -hz}, {hx, 0, hz}, {-hx, 0, hz}};
      m.triangles = {0, 2, 1, 0, 3, 2};
      break;
    }
    case Shape::Mesh:
      m = object.mesh;
      break;
    case Shape::Sphere:
      break;
  }
  return m;
}

namespace {

// The one Embree device of the process, made on first use and never released. It builds on
// the calling thread only ("threads=1"), which it asks of its task scheduler for as long as
// it lives; releasing it lifts that, and the scheduler then starts a worker for every core,
// aborting the program when a process limit (ulimit -u) refuses one. Kept, no thread of the
// scheduler's is ever started.
RTCDevice embreeDevice() {
  static const RTCDevice device = rtcNewDevice("threads=1");
  if (!device) throw std::runtime_error("cannot start Embree");
  return device;
}

}  // namespace

struct Geometry::Impl {
  RTCDevice device = nullptr;
  RTCScene scene = nullptr;
  std::vector<RTCScene> shapes;
  std::vector<RTCGeometry> instances;
  std::vector<Mesh> meshes;  // object space, for normals; empty for spheres
  std::vector<bool> sphere;
  std::vector<double> radius;

  ~Impl() {
    for (RTCScene s : shapes) rtcReleaseScene(s);
    if (scene) rtcReleaseScene(scene);
  }
};

Geometry::Geometry(const Scene &scene, double time)
    : impl_(std::make_unique<Impl>()), scene_(scene) {
  Impl &im = *impl_;
  im.device = embreeDevice();
  im.scene = rtcNewScene(im.device);
  for (const Object &obj : scene.objects) {
    RTCScene shape = rtcNewScene(im.device);
    bool isSphere = obj.shape == Shape::Sphere;
    Mesh mesh = isSphere ? Mesh{} : shapeMesh(obj);
    if (isSphere) {
      RTCGeometry g = rtcNewGeometry(im.device, RTC_GEOMETRY_TYPE_SPHERE_POINT);
      auto *v = static_cast<float *>(rtcSetNewGeometryBuffer(
          g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT4, 4 * sizeof(float), 1));
      v[0] = v[1] = v[2] = 0;
      v[3] = float(obj.radius);
      rtcCommitGeometry(g);
      rtcAttachGeometry(shape, g);
      rtcReleaseGeometry(g);
    } else if (!mesh.triangles.empty()) {
      RTCGeometry g = rtcNewGeometry(im.device, RTC_GEOMETRY_TYPE_TRIANGLE);
      auto *v = static_cast<float *>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0,
                                                             RTC_FORMAT_FLOAT3, 3 * sizeof(float),
                                                             mesh.vertices.size()));
      for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        v[3 * i] = float(mesh.vertices[i].x);
        v[3 * i + 1] = float(mesh.vertices[i].y);
        v[3 * i + 2] = float(mesh.vertices[i].z);
      }
      auto *idx = static_cast<unsigned *>(
          rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                  3 * sizeof(unsigned), mesh.triangles.size() / 3));
      for (size_t i = 0; i < mesh.triangles.size(); ++i) idx[i] = mesh.triangles[i];
      rtcCommitGeometry(g);
      rtcAttachGeometry(shape, g);
      rtcReleaseGeometry(g);
    }
    rtcCommitScene(shape);
    RTCGeometry inst = rtcNewGeometry(im.device, RTC_GEOMETRY_TYPE_INSTANCE);
    rtcSetGeometryInstancedScene(inst, shape);
    rtcAttachGeometryByID(im.scene, inst, unsigned(im.instances.size()));
    im.shapes.push_back(shape);
    im.instances.push_back(inst);
    im.meshes.push_back(std::move(mesh));
    im.sphere.push_back(isSphere);
    im.radius.push_back(obj.radius);
  }
  transforms_.resize(scene.objects.size());
  traceable_.resize(scene.objects.size());
  setTime(time);
}

Geometry::~Geometry() {
  for (RTCGeometry g : impl_->instances) rtcReleaseGeometry(g);
}

void Geometry::setTime(double time) {
  Impl &im = *impl_;
  reach_ = kEmbreeRange;
  for (size_t i = 0; i < scene_.objects.size(); ++i) {
    transforms_[i] = objectTransformAt(scene_.objects[i].xf, time);
    const ObjectTransform &t = transforms_[i];
    double reach = objectReach(t);
    // An object that leaves less than one unit of reach is switched off on its own; counting it
    // would shrink `reach_` for the whole scene and turn away rays that could hit the others.
    traceable_[i] = reach >= 1;
    if (!traceable_[i]) {
      rtcDisableGeometry(im.instances[i]);
      rtcCommitGeometry(im.instances[i]);
      continue;
    }
    reach_ = std::min(reach_, reach);
    rtcEnableGeometry(im.instances[i]);
    float m[12];
    for (int c = 0; c < 3; ++c) {
      // Column-major: three axis columns, then the position, so the y of column 2 is m[7].
      m[3 * c] = float(t.columns[c].x);
      m[3 * c + 1] = float(t.columns[c].y);
      m[3 * c + 2] = float(t.columns[c].z);
    }
    m[9] = float(t.position.x);
    m[10] = float(t.position.y);
    m[11] = float(t.position.z);
    rtcSetGeometryTransform(im.instances[i], 0, RTC_FORMAT_FLOAT3X4_COLUMN_MAJOR, m);
    rtcCommitGeometry(im.instances[i]);
  }
  rtcCommitScene(im.scene);
}

namespace {
// Whether Embree may be handed the ray: a finite, non-zero direction, an origin within
// `reach` and a sane interval, which `fillRay` then writes.
// Every ray passes here: each comparison is false for a NaN and (the bounds being finite) for
// an infinity, so one test a coordinate refuses those too.
bool traceableRay(Vec3 o, Vec3 d, double tnear, double tfar, double reach) {
  if (!(std::fabs(o.x) <= reach && std::fabs(o.y) <= reach && std::fabs(o.z) <= reach))
    return false;
  if (!(std::fabs(d.x) <= kEmbreeRange && std::fabs(d.y) <= kEmbreeRange &&
        std::fabs(d.z) <= kEmbreeRange) ||
      d == Vec3{})
    return false;
  return std::isfinite(tnear) && !std::isnan(tfar) && tfar > std::max(tnear, 0.0);
}

void fillRay(RTCRay &r, Vec3 o, Vec3 d, double tnear, double tfar) {
  r.org_x = float(o.x);
  r.org_y = float(o.y);
  r.org_z = float(o.z);
  r.dir_x = float(d.x);
  r.dir_y = float(d.y);
  r.dir_z = float(d.z);
  r.tnear = float(std::max(tnear, 0.0));
  // Converting a double beyond float's range is undefined, so distances that large become
  // infinity.
  r.tfar = tfar >= double(std::numeric_limits<float>::max())
               ? std::numeric_limits<float>::infinity()
               : float(tfar);
  r.time = 0;
  r.mask = 0xffffffffu;
  r.id = 0;
  r.flags = 0;
}
}  // namespace

bool Geometry::intersect(Vec3 origin, Vec3 dir, double tnear, double tfar, GeometryHit &hit) const {
  if (transforms_.empty() || !traceableRay(origin, dir, tnear, tfar, reach_)) return false;
  RTCIntersectContext ctx;
  rtcInitIntersectContext(&ctx);
  RTCRayHit rh;
  fillRay(rh.ray, origin, dir, tnear, tfar);
  // Embree leaves these IDs alone on a miss, so the invalid value is what tells a miss from a hit
  // afterwards.
  rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
  rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
  rtcIntersect1(impl_->scene, &ctx, &rh);
  if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID) return false;
  size_t obj = rh.hit.instID[0];
  const ObjectTransform &t = transforms_[obj];
  // Embree shortens `tfar` to the hit. It counts in lengths of `dir`, so a `dir` of length 2 that
  // meets a surface 10 units away gives 5.
  hit.t = rh.ray.tfar;
  hit.object = obj;
  hit.position = origin + dir * hit.t;
  hit.objectPosition = t.toObject(hit.position);
  Vec3 n;
  if (impl_->sphere[obj]) {
    // The sphere is centred on the object's origin, so the hit point itself is the outward
    // direction.
    n = hit.objectPosition;
  } else {
    const Mesh &m = impl_->meshes[obj];
    const uint32_t *tri = &m.triangles[size_t(rh.hit.primID) * 3];
    Vec3 a = m.vertices[tri[0]], b = m.vertices[tri[1]], c = m.vertices[tri[2]];
    // The face normal follows the triangle's winding and is taken from the double-precision
    // vertices rather than Embree's float copy.
    n = cross(b - a, c - a);
  }
  hit.normal = t.normalToWorld(n);
  return true;
}

bool Geometry::occluded(Vec3 origin, Vec3 dir, double tnear, double tfar) const {
  if (transforms_.empty() || !traceableRay(origin, dir, tnear, tfar, reach_)) return false;
  RTCIntersectContext ctx;
  rtcInitIntersectContext(&ctx);
  RTCRay r;
  fillRay(r, origin, dir, tnear, tfar);
  rtcOccluded1(impl_->scene, &ctx, &r);
  // Embree marks an occluded ray by setting `tfar` to minus infinity; otherwise it keeps its
  // positive value.
  return r.tfar < 0;
}

}  // namespace horizel::host
