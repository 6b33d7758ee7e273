// The ray tree of `horizel render SCENE` traced with Embree alone, for a yardstick of how
// many rays a second a thread can trace when nothing but the rays is worked out. One camera
// ray through each pixel's centre; at each hit, on a sphere or on the ground plane, a shadow
// ray to each point light and a reflection ray where the surface reflects, down to the
// scene's ray depth. Every ray starts, ends and bends as the host and the module make it, so
// the counts come out as `horizel render SCENE --stats` prints them. No colour is worked out.
//
// The spheres are traced by Embree in two layouts: "instanced", as the host builds them
// (each sphere a point of its own scene, placed by an instance), and "flat" (every sphere a
// point of one geometry in world space). The ground is the analytic plane y = altitude, met
// as the module meets it. Scenes of other shapes, lights or surfaces are refused.
//
// usage: embree_ray_tree SCENE.json [--threads N[,N...]] [--runs R] [--layout instanced|flat]
#include <embree3/rtcore.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/scene_file/scene_loader.h"
#include "host/trace/camera.h"
#include "host/trace/geometry.h"
#include "host/trace/ray_tracer.h"
#include "lwvparm.h"

namespace {

using horizel::host::CameraRays;
using horizel::host::ObjectTransform;
using horizel::host::Scene;
using horizel::host::Vec3;

// The distances the host and the module step off a surface, and the host's "no hit".
constexpr double kShadowOffset = horizel::host::RayTracer::kShadowOffset;
constexpr double kSurfaceOffset = horizel::host::RayTracer::kSurfaceOffset;
constexpr double kNoHit = horizel::host::RayTracer::kNoHit;
// The module's: its reflection rays leave the plane this far above it, and a hit counts only
// this far in front of the geometry the ray meets.
constexpr double kPlaneSurfaceOffset = 0.00001;
constexpr double kPlaneStride = 0.00001;
constexpr int kTile = 16;

struct Sphere {
  ObjectTransform xf;
  double radius = 0, reflection = 0;
  std::vector<bool> excluded;  // by light
};

// What of the scene decides its rays.
struct RayScene {
  int width = 0, height = 0, depth = 0;
  bool shadows = true, reflections = true;
  std::optional<CameraRays> camera;
  std::vector<Sphere> spheres;
  std::vector<Vec3> lights;  // point lights that cast shadows and give light
  bool plane = false;
  double altitude = 0, planeReflection = 0;
};

[[noreturn]] void refuse(const std::string &why) {
  throw std::runtime_error(why);
}

double planeSetting(const nlohmann::json &settings, const char *key, double fallback) {
  if (!settings.is_object() || !settings.contains(key)) return fallback;
  const nlohmann::json &v = settings[key];
  if (!v.is_number()) refuse(std::string("the plane's ") + key + " is not a plain number");
  return v.get<double>();
}

RayScene readScene(const std::string &path) {
  horizel::host::Host host;
  horizel::host::buildScene(host, horizel::host::SceneSource::fromFile(path));
  const Scene &scene = host.scene();
  const double time = scene.render.time;
  const auto *vparms =
      static_cast<const LWVParmFuncs *>(host.services().lookup(LWVPARMFUNCS_GLOBAL));
  auto value = [&](LWVParmID p) {
    double v[3] = {0, 0, 0};
    if (p && vparms) vparms->getVal(p, time, nullptr, v);
    return v[0];
  };

  RayScene rs;
  rs.width = scene.render.width;
  rs.height = scene.render.height;
  rs.depth = scene.render.rayDepth;
  rs.shadows = scene.render.shadows;
  rs.reflections = scene.render.reflection;
  if (scene.render.samples != 1) refuse("only one sample a pixel is traced");
  if (scene.radiosity != horizel::host::RadiosityMode::Off) refuse("radiosity is not traced");
  rs.camera.emplace(scene.camera, time, rs.width, rs.height);

  std::vector<size_t> lightIndex(scene.lights.size(), size_t(-1));
  for (size_t l = 0; l < scene.lights.size(); ++l) {
    const horizel::host::Light &light = scene.lights[l];
    if (light.type != LWLIGHT_POINT) refuse("only point lights are traced");
    const Vec3 c = light.color.at(time) * light.intensity.at(time);
    // A light that gives none is not asked about its shadow.
    if ((c.x == 0 && c.y == 0 && c.z == 0) || light.shadowType == LWLSHAD_OFF) continue;
    lightIndex[l] = rs.lights.size();
    rs.lights.push_back(horizel::host::frameOf(light.xf, time).position);
  }
  for (const horizel::host::Object &obj : scene.objects) {
    if (obj.shape != horizel::host::Shape::Sphere) refuse("only spheres are traced");
    const Vec3 s = obj.xf.scale.at(time);
    if (!(s.x == s.y && s.y == s.z)) refuse("a sphere scaled unevenly is not traced");
    if (value(obj.surface.transparency) != 0) refuse("transparent surfaces are not traced");
    Sphere sp;
    sp.xf = horizel::host::objectTransformAt(obj.xf, time);
    sp.radius = obj.radius;
    sp.reflection = value(obj.surface.reflection);
    sp.excluded.assign(rs.lights.size(), false);
    for (const std::string &name : obj.excludedLights)
      for (size_t l = 0; l < scene.lights.size(); ++l)
        if (scene.lights[l].name == name && lightIndex[l] != size_t(-1))
          sp.excluded[lightIndex[l]] = true;
    rs.spheres.push_back(std::move(sp));
  }
  if (scene.volumetrics.size() > 1) refuse("at most one plane is traced");
  if (!scene.volumetrics.empty()) {
    const nlohmann::json &settings = scene.volumetrics[0].settings;
    if (planeSetting(settings, "Kt", 0) != 0) refuse("a transparent plane is not traced");
    if (planeSetting(settings, "refl_blur", 0) != 0) refuse("a blurred reflection is not traced");
    rs.plane = true;
    rs.altitude = planeSetting(settings, "altitude", 0);
    rs.planeReflection = planeSetting(settings, "Kr", 0);
  }
  return rs;
}

enum class Layout { Instanced, Flat };

const char *layoutName(Layout l) {
  return l == Layout::Instanced ? "instanced" : "flat";
}

// The spheres as Embree geometry, in one of the two layouts.
class Spheres {
 public:
  Spheres(const RayScene &rs, Layout layout) : layout_(layout) {
    device_ = rtcNewDevice("threads=1");
    if (!device_) refuse("cannot start Embree");
    scene_ = rtcNewScene(device_);
    if (layout == Layout::Flat) {
      RTCGeometry g = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_SPHERE_POINT);
      auto *v = static_cast<float *>(rtcSetNewGeometryBuffer(
          g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT4, 4 * sizeof(float), rs.spheres.size()));
      for (size_t i = 0; i < rs.spheres.size(); ++i) {
        const Sphere &s = rs.spheres[i];
        v[4 * i] = float(s.xf.position.x);
        v[4 * i + 1] = float(s.xf.position.y);
        v[4 * i + 2] = float(s.xf.position.z);
        v[4 * i + 3] = float(s.radius * length(s.xf.columns[0]));
      }
      rtcCommitGeometry(g);
      rtcAttachGeometry(scene_, g);
      rtcReleaseGeometry(g);
    } else {
      for (size_t i = 0; i < rs.spheres.size(); ++i) {
        const Sphere &s = rs.spheres[i];
        RTCScene shape = rtcNewScene(device_);
        RTCGeometry g = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_SPHERE_POINT);
        auto *v = static_cast<float *>(rtcSetNewGeometryBuffer(
            g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT4, 4 * sizeof(float), 1));
        v[0] = v[1] = v[2] = 0;
        v[3] = float(s.radius);
        rtcCommitGeometry(g);
        rtcAttachGeometry(shape, g);
        rtcReleaseGeometry(g);
        rtcCommitScene(shape);
        RTCGeometry inst = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_INSTANCE);
        rtcSetGeometryInstancedScene(inst, shape);
        float m[12];
        for (int c = 0; c < 3; ++c) {
          m[3 * c] = float(s.xf.columns[c].x);
          m[3 * c + 1] = float(s.xf.columns[c].y);
          m[3 * c + 2] = float(s.xf.columns[c].z);
        }
        m[9] = float(s.xf.position.x);
        m[10] = float(s.xf.position.y);
        m[11] = float(s.xf.position.z);
        rtcSetGeometryTransform(inst, 0, RTC_FORMAT_FLOAT3X4_COLUMN_MAJOR, m);
        rtcCommitGeometry(inst);
        rtcAttachGeometryByID(scene_, inst, unsigned(i));
        rtcReleaseGeometry(inst);
        shapes_.push_back(shape);
      }
    }
    rtcCommitScene(scene_);
  }
  ~Spheres() {
    rtcReleaseScene(scene_);
    for (RTCScene s : shapes_) rtcReleaseScene(s);
    rtcReleaseDevice(device_);
  }
  Spheres(const Spheres &) = delete;
  Spheres &operator=(const Spheres &) = delete;

  // The nearest sphere along a unit direction, from 0 to infinity, as the host asks.
  bool intersect(Vec3 o, Vec3 d, double &t, size_t &object) const {
    RTCIntersectContext ctx;
    rtcInitIntersectContext(&ctx);
    RTCRayHit rh;
    fill(rh.ray, o, d, kNoHit);
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(scene_, &ctx, &rh);
    if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID) return false;
    t = rh.ray.tfar;
    object = layout_ == Layout::Flat ? rh.hit.primID : rh.hit.instID[0];
    return true;
  }
  bool occluded(Vec3 o, Vec3 d, double tfar) const {
    RTCIntersectContext ctx;
    rtcInitIntersectContext(&ctx);
    RTCRay r;
    fill(r, o, d, tfar);
    rtcOccluded1(scene_, &ctx, &r);
    return r.tfar < 0;
  }

 private:
  static void fill(RTCRay &r, Vec3 o, Vec3 d, double tfar) {
    r.org_x = float(o.x);
    r.org_y = float(o.y);
    r.org_z = float(o.z);
    r.dir_x = float(d.x);
    r.dir_y = float(d.y);
    r.dir_z = float(d.z);
    r.tnear = 0;
    r.tfar = tfar >= double(std::numeric_limits<float>::max())
                 ? std::numeric_limits<float>::infinity()
                 : float(tfar);
    r.time = 0;
    r.mask = 0xffffffffu;
    r.id = 0;
    r.flags = 0;
  }

  Layout layout_;
  RTCDevice device_ = nullptr;
  RTCScene scene_ = nullptr;
  std::vector<RTCScene> shapes_;
};

// Rays traced, by kind, named as `horizel render --stats` names them.
struct Counts {
  uint64_t camera = 0, shadow = 0, reflection = 0, plane = 0;
  uint64_t total() const { return camera + shadow + reflection + plane; }
  Counts &operator+=(const Counts &o) {
    camera += o.camera;
    shadow += o.shadow;
    reflection += o.reflection;
    plane += o.plane;
    return *this;
  }
  bool operator==(const Counts &) const = default;
};

Vec3 reflected(Vec3 a, Vec3 n) {
  const Vec3 A = normalized(a), M = normalized(n);
  return A - M * (2 * dot(A, M));
}

// One thread's walk of the ray tree.
class Walker {
 public:
  Walker(const RayScene &rs, const Spheres &spheres) : rs_(rs), spheres_(spheres) {}

  void camera(Vec3 o, Vec3 d) {
    ++counts.camera;
    trace(o, normalized(d), 0);
  }

  Counts counts;
  uint64_t blocked = 0;  // shadow rays that met a sphere
  // Shadow rays that cross the plane: the module shades the plane for them, with shadow rays
  // of its own that this program does not follow. None in a scene lit from above the plane.
  uint64_t crossings = 0;

 private:
  // A ray at `depth` (the camera's is 0), counted by the caller.
  void trace(Vec3 o, Vec3 d, int depth) {
    double t = kNoHit;
    size_t object = 0;
    const bool found = spheres_.intersect(o, d, t, object);
    double tp;
    if (rs_.plane && meetsPlane(o, d, found ? t : kNoHit, tp)) {
      // The plane's opaque sample in front hides the sphere: only the plane is shaded.
      plane(o, d, tp, depth);
    } else if (found) {
      sphere(o, d, t, rs_.spheres[object], depth);
    }
  }

  // As the module meets the plane: the ray heads for it and meets it before the geometry.
  bool meetsPlane(Vec3 o, Vec3 d, double farClip, double &t) const {
    const double rise = rs_.altitude - o.y;
    if (!((rise > 0 && d.y > 0) || (rise < 0 && d.y < 0))) return false;
    const double len = length(d);
    t = rise / (d.y / len);
    if (!(t > 0)) return false;
    return t + kPlaneStride < farClip;
  }

  void plane(Vec3 o, Vec3 d, double t, int depth) {
    const Vec3 D = d / length(d), P = o + D * t;
    const Vec3 N = D.y > 0 ? Vec3{0, -1, 0} : Vec3{0, 1, 0};
    for (size_t l = 0; l < rs_.lights.size(); ++l) shadow(P, rs_.lights[l]);
    if (rs_.planeReflection > 0 && rs_.reflections && depth < rs_.depth) {
      const Vec3 R = reflected(D, N);
      const Vec3 Q = P + N * (dot(R, N) < 0 ? -kPlaneSurfaceOffset : kPlaneSurfaceOffset);
      ++counts.plane;
      trace(Q, normalized(R), depth + 1);
    }
  }

  void sphere(Vec3 o, Vec3 d, double t, const Sphere &s, int depth) {
    const Vec3 P = o + d * t;
    const Vec3 n = s.xf.normalToWorld(s.xf.toObject(P));
    const Vec3 N = dot(d, n) < 0 ? n : -n;
    for (size_t l = 0; l < rs_.lights.size(); ++l)
      if (!s.excluded[l]) shadow(P, rs_.lights[l]);
    if (s.reflection > 0 && rs_.reflections && depth < rs_.depth) {
      const Vec3 R = reflected(d, N);
      const Vec3 Q = P + N * (dot(R, N) < 0 ? -kSurfaceOffset : kSurfaceOffset);
      ++counts.reflection;
      trace(Q, R, depth + 1);
    }
  }

  void shadow(Vec3 P, Vec3 light) {
    if (!rs_.shadows) return;
    const Vec3 v = light - P;
    const double far = length(v);
    if (!(far > kShadowOffset)) return;
    const Vec3 L = v / far;
    const Vec3 o = P + L * kShadowOffset;
    ++counts.shadow;
    if (spheres_.occluded(o, L, far - kShadowOffset)) {
      ++blocked;
      return;
    }
    // Only a shadow ray that no sphere blocks is offered to the plane.
    double t;
    if (rs_.plane) crossings += meetsPlane(o, L, far - kShadowOffset, t);
  }

  const RayScene &rs_;
  const Spheres &spheres_;
};

struct Run {
  Counts counts;
  uint64_t blocked = 0, crossings = 0;
  double seconds = 0;
};

// Every camera ray, by 16 × 16 tiles taken in order by whichever thread is free.
Run traceFrame(const RayScene &rs, const Spheres &spheres, int threads) {
  const int tilesX = (rs.width + kTile - 1) / kTile;
  const int tileCount = tilesX * ((rs.height + kTile - 1) / kTile);
  std::atomic<int> next{0};
  // Each thread's result on a cache line of its own.
  struct alignas(64) Result {
    Counts counts;
    uint64_t blocked = 0, crossings = 0;
  };
  std::vector<Result> results(static_cast<size_t>(threads));
  auto work = [&](int worker) {
    Walker w(rs, spheres);
    const CameraRays &cam = *rs.camera;
    for (int tile; (tile = next.fetch_add(1)) < tileCount;) {
      const int x0 = (tile % tilesX) * kTile, y0 = (tile / tilesX) * kTile;
      const int x1 = std::min(x0 + kTile, rs.width), y1 = std::min(y0 + kTile, rs.height);
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) w.camera(cam.origin(), cam.direction(x + 0.5, y + 0.5));
    }
    results[size_t(worker)] = {w.counts, w.blocked, w.crossings};
  };
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (int i = 1; i < threads; ++i) pool.emplace_back(work, i);
  work(0);
  for (std::thread &t : pool) t.join();
  Run run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (const Result &r : results) {
    run.counts += r.counts;
    run.blocked += r.blocked;
    run.crossings += r.crossings;
  }
  return run;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void printCounts(Layout layout, const Run &r) {
  std::printf(
      "rays (%s): camera %llu, shadow %llu, reflection %llu, off the plane %llu (horizel: "
      "\"traced by the module\"); %llu in all, %llu shadow rays blocked\n",
      layoutName(layout), (unsigned long long)r.counts.camera, (unsigned long long)r.counts.shadow,
      (unsigned long long)r.counts.reflection, (unsigned long long)r.counts.plane,
      (unsigned long long)r.counts.total(), (unsigned long long)r.blocked);
  if (r.crossings)
    std::printf("  %llu shadow rays cross the plane: horizel traces more shadow rays than these\n",
                (unsigned long long)r.crossings);
}

struct Options {
  std::string scene;
  std::vector<int> threads{1, 2};
  int runs = 5;
  std::vector<Layout> layouts{Layout::Instanced, Layout::Flat};
};

int positive(const std::string &s, const char *what) {
  char *end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end || v < 1 || v > 1024) refuse(std::string("bad ") + what + ": " + s);
  return int(v);
}

Options parse(int argc, char **argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--threads" && hasValue) {
      o.threads.clear();
      std::stringstream list(argv[++i]);
      for (std::string n; std::getline(list, n, ',');)
        o.threads.push_back(positive(n, "--threads"));
    } else if (a == "--runs" && hasValue) {
      o.runs = positive(argv[++i], "--runs");
    } else if (a == "--layout" && hasValue) {
      const std::string l = argv[++i];
      if (l != "instanced" && l != "flat") refuse("--layout is instanced or flat");
      o.layouts = {l == "flat" ? Layout::Flat : Layout::Instanced};
    } else if (a[0] != '-' && o.scene.empty()) {
      o.scene = a;
    } else {
      refuse("unknown argument " + a);
    }
  }
  if (o.scene.empty() || o.threads.empty()) refuse("no scene given");
  return o;
}

}  // namespace

int main(int argc, char **argv) {
  try {
    const Options opt = parse(argc, argv);
    const RayScene rs = readScene(opt.scene);
    std::printf("%s: %dx%d, ray depth %d, %zu spheres, %zu shadowing point lights",
                opt.scene.c_str(), rs.width, rs.height, rs.depth, rs.spheres.size(),
                rs.lights.size());
    if (rs.plane)
      std::printf(", the analytic plane y = %g (reflection %g)", rs.altitude, rs.planeReflection);
    std::printf("\n");
    for (Layout layout : opt.layouts) {
      const Spheres spheres(rs, layout);
      std::vector<std::vector<double>> rates(opt.threads.size()), times(opt.threads.size());
      std::optional<Run> first;
      for (int r = 0; r < opt.runs; ++r)
        for (size_t k = 0; k < opt.threads.size(); ++k) {
          const Run run = traceFrame(rs, spheres, opt.threads[k]);
          // The tree is the same whoever traces it: a difference is a fault in this program.
          if (first && (!(run.counts == first->counts) || run.blocked != first->blocked))
            refuse("the ray counts differ between runs");
          if (!first) first = run;
          times[k].push_back(run.seconds);
          rates[k].push_back(double(run.counts.total()) / run.seconds / opt.threads[k]);
        }
      printCounts(layout, *first);
      for (size_t k = 0; k < opt.threads.size(); ++k)
        std::printf("%s, %d thread%s: median trace %.3f s over %d runs, %.2f M rays/s per thread\n",
                    layoutName(layout), opt.threads[k], opt.threads[k] == 1 ? "" : "s",
                    median(times[k]), opt.runs, median(rates[k]) / 1e6);
    }
    return 0;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "embree_ray_tree: %s\n", e.what());
    return 1;
  }
}
