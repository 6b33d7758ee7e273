// The cost of the module's evaluate per call: on a miss (a ray leaving the plane, and one
// meeting it beyond the far clip), against a bare inline plane test
// (normalise, divide, compare) measured in the same binary; and on a hit, shading with one
// light without shadows, with a shadowing light, and with a shadowing light and reflection.
#include <benchmark/benchmark.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "host/render/render_session.h"
#include "host/trace/module_ray_functions.h"
#include "host/trace/ray_tracer.h"

namespace {

using namespace horizel::host;

enum class Shading { Diffuse, Shadowed, Reflective };

nlohmann::json scene(Shading shading) {
  nlohmann::json s = nlohmann::json::parse(R"({
    "render": {"width": 16, "height": 9, "samples": 1, "threads": 1},
    "camera": {"position": [0, 2, -8], "target": [0, 0, 0], "fov": 50},
    "lights": [{"type": "point", "position": [3, 6, -2], "shadow": "off"}],
    "objects": [{"shape": "sphere", "position": [1, 0.5, 1], "radius": 0.5}],
    "volumetrics": [{"server": "Vethra_Horizel", "settings": {"Ks": 0}}]})");
  if (shading != Shading::Diffuse) s["lights"][0]["shadow"] = "raytrace";
  if (shading == Shading::Reflective) s["volumetrics"][0]["settings"]["Kr"] = 0.5;
  return s;
}

void keepSample(void *ray, LWVolumeSample *sample) {
  benchmark::DoNotOptimize(ray);
  benchmark::DoNotOptimize(sample->color[0]);
}

// A tracer of the session's scene with the plane as its one volumetric, and a thread of it.
struct Bench {
  explicit Bench(Shading shading)
      : session(SceneSource::fromText(scene(shading).dump(), "bench", "."), HORIZEL_MODULE_PATH),
        tracer(session.scene(), session.host().services()) {
    session.render();  // the module's render pass starts and sees the frame's time
    const VolumetricInstance &plane = *session.volumetrics().front();
    evaluate = plane.handler().evaluate;
    instance = plane.handle();
    tracer.setVolumetrics({{evaluate, instance, ~0u}});
    tracer.prepareFrame(0, 2 * std::tan(25 * M_PI / 180) / 16, 1);
    access.flags = LWVEF_CAMERA;
    access.source = cameraId(0);
    access.farClip = 1e30;
    access.frustum = 0.01;
    moduleRays::handTo(access);
    access.addSample = keepSample;
  }
  void aim(Vec3 origin, Vec3 dir) {
    origin.store(access.o);
    dir.store(access.dir);
  }
  RenderSession session;
  RayTracer tracer;
  RayScratch scratch;
  double (*evaluate)(LWInstance, LWVolumeAccess *) = nullptr;
  LWInstance instance = nullptr;
  LWVolumeAccess access{};
};

// The least a plane test does: normalise the direction, find the distance, compare.
__attribute__((noinline)) bool inlinePlaneTest(const double o[3], const double d[3], double far) {
  const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const double t = (0.0 - o[1]) / (d[1] / len);
  return t > 0 && t < far;
}

void BM_PlaneTestInlineMiss(benchmark::State &state) {
  double o[3] = {0, 1, 0}, d[3] = {0.1, 1, 0.2};
  for (auto _ : state) {
    benchmark::DoNotOptimize(o);
    benchmark::DoNotOptimize(inlinePlaneTest(o, d, 1e30));
  }
}

void BM_EvaluateMiss(benchmark::State &state) {
  Bench b(Shading::Diffuse);
  RayThread rt(b.tracer, b.scratch);
  b.aim({0, 1, 0}, {0.1, 1, 0.2});
  for (auto _ : state) benchmark::DoNotOptimize(b.evaluate(b.instance, &b.access));
}

// A ray towards the plane that meets it beyond the far clip: the whole miss test.
void BM_EvaluateMissBeyondFar(benchmark::State &state) {
  Bench b(Shading::Diffuse);
  RayThread rt(b.tracer, b.scratch);
  b.aim({0, 1, 0}, {0.1, -1, 0.2});
  b.access.farClip = 0.5;
  for (auto _ : state) benchmark::DoNotOptimize(b.evaluate(b.instance, &b.access));
}

void evaluateHit(benchmark::State &state, Shading shading) {
  Bench b(shading);
  RayThread rt(b.tracer, b.scratch);
  b.aim({0, 2, -8}, Vec3{0.2, -2, 8} * (1 / std::sqrt(0.04 + 4 + 64)));
  for (auto _ : state) benchmark::DoNotOptimize(b.evaluate(b.instance, &b.access));
}
void BM_EvaluateHitDiffuseOnly(benchmark::State &state) {
  evaluateHit(state, Shading::Diffuse);
}
void BM_EvaluateHitShadowingLight(benchmark::State &state) {
  evaluateHit(state, Shading::Shadowed);
}
void BM_EvaluateHitShadowingLightAndReflection(benchmark::State &state) {
  evaluateHit(state, Shading::Reflective);
}

BENCHMARK(BM_PlaneTestInlineMiss);
BENCHMARK(BM_EvaluateMiss);
BENCHMARK(BM_EvaluateMissBeyondFar);
BENCHMARK(BM_EvaluateHitDiffuseOnly);
BENCHMARK(BM_EvaluateHitShadowingLight);
BENCHMARK(BM_EvaluateHitShadowingLightAndReflection);

}  // namespace
