// The host's scene model: plain data that the scene file loader fills and that the services
// and the ray tracer read. Items keep their animation as keys and are evaluated at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "host/scene/keyed.h"
#include "host/scene/picture.h"
#include "host/scene/scene_files.h"
#include "host/scene/vec3.h"
#include "lwsdk.h"

namespace horizel::host {

class Environment;

// Position, rotation (heading, pitch, bank in degrees) and scale of an item, each keyable.
struct ItemTransform {
  Keyed<Vec3> position;
  Keyed<Vec3> rotation;
  Keyed<Vec3> scale{Vec3{1, 1, 1}};
};

// The item's axes at a time, as design.md's heading/pitch/bank convention gives them.
struct ItemFrame {
  Vec3 position, right, up, forward;
};
ItemFrame frameOf(const ItemTransform &xf, double time);

struct Camera {
  std::string name = "Camera";
  ItemTransform xf;
  double fovDegrees = 50;  // horizontal field of view
};

struct Light {
  std::string name;
  ItemTransform xf;
  int type = LWLIGHT_POINT;
  Keyed<Vec3> color{Vec3{1, 1, 1}};
  Keyed<double> intensity{1.0};
  int falloff = LWLFALL_OFF;
  Keyed<double> range{1.0};
  Keyed<double> coneDegrees{30.0};  // spot cone half-angle
  Keyed<double> edgeDegrees{5.0};   // spot soft edge width
  int shadowType = LWLSHAD_RAYTRACE;
  Keyed<Vec3> shadowColor;
  unsigned flags = 0;             // LWLFL_ bits
  LWImageID projImage = nullptr;  // spot projection image
  double size = 1.0;              // length of a linear light, side of an area light
  int samples = 4;                // per side (area) or along (linear) for soft shadows
};

// An object surface with the plane's own shading model. Each channel is a host variant
// parameter, so envelopes and layered textures work as they do on the plane's channels.
struct Surface {
  LWVParmID color = nullptr, diffuse = nullptr, specular = nullptr, glossiness = nullptr,
            luminosity = nullptr, reflection = nullptr, transparency = nullptr,
            refractionIndex = nullptr, colorHighlights = nullptr, colorFilter = nullptr,
            bump = nullptr;
};

enum class Shape { Sphere, Box, Quad, Mesh };

struct Mesh {
  std::vector<Vec3> vertices;                            // object space
  std::vector<uint32_t> triangles;                       // three indices per triangle
  std::map<std::string, std::vector<float>> weightMaps;  // one value per vertex (NaN: none)
};

struct Object {
  std::string name;
  ItemTransform xf;
  Shape shape = Shape::Sphere;
  double radius = 0.5;   // sphere
  Vec3 size{1, 1, 1};    // box extents; quad uses x and z (a quad lies in its XZ plane)
  Mesh mesh;             // mesh objects, in object space
  std::string meshFile;  // where the mesh came from
  Surface surface;
  std::vector<std::string> excludedLights;  // lights that do not light this object
};

struct Bone {
  std::string name;
  ItemTransform xf;
  int object = 0;  // index of the object the bone belongs to
};

struct Fog {
  int type = LWFOG_NONE;
  Keyed<double> minDistance{0.0}, maxDistance{100.0};
  Keyed<double> minAmount{0.0}, maxAmount{1.0};
  Keyed<Vec3> color{Vec3{0.7, 0.7, 0.8}};
};

struct RenderSettings {
  int width = 960, height = 540;
  int samples = 1;  // anti-aliasing samples per pixel
  int threads = 0;  // 0: all cores
  int rayDepth = 8;
  bool shadows = true, reflection = true, refraction = true;
  double time = 0;
  double fps = 30;
  bool alpha = false;   // pictures carry coverage, the backdrop left out (premultiplied)
  unsigned passes = 0;  // HZPASS_ bits: render passes written beside the colour (EXR only)
  int renderOpts() const {
    return (shadows ? LWROPT_SHADOWTRACE : 0) | (reflection ? LWROPT_REFLECTTRACE : 0) |
           (refraction ? LWROPT_REFRACTTRACE : 0);
  }
};

// "backdrop": the backdrop colour or environment seen past the geometry; "montecarlo": as
// well, the light of the surfaces radiosity rays meet, for a number of bounces.
enum class RadiosityMode { Off, Backdrop, MonteCarlo };

struct Volumetric {
  std::string server = "Vethra_Horizel";
  nlohmann::json settings;  // the scene file's "settings" object; null when not given
  std::string dataText;     // or the module's own saved stream, text encoding
};

struct Scene {
  std::string filename;  // scene file, empty for the built-in scene
  SceneFiles files;      // every file the scene file names, in the order it names them
  RenderSettings render;
  Camera camera;
  Vec3 backdrop{0.2, 0.3, 0.5};
  Picture backdropPlate;  // seen by camera rays instead of the backdrop colour; empty: none
  // The panorama around the scene, in the backdrop colour's place for every ray that misses
  // and for "backdrop" radiosity (camera rays see the plate where there is one); null: none.
  std::shared_ptr<const Environment> environment;
  Keyed<Vec3> ambientColor{Vec3{1, 1, 1}};
  Keyed<double> ambientIntensity{0.0};
  Fog fog;
  RadiosityMode radiosity = RadiosityMode::Off;
  int radiosityRays = 64;
  int radiosityBounces = 1;           // "montecarlo": how many bounces the light makes
  bool radiosityVolumetrics = false;  // radiosity rays are offered to the volumetrics
  std::vector<Light> lights;
  std::vector<Object> objects;
  std::vector<Bone> bones;
  std::vector<Volumetric> volumetrics;
  std::string shadingObject;  // object named in fresh shading records, or empty
};

// Item IDs: the kind in the top nibble, the index below. 0 is never an item.
constexpr uintptr_t kObjectIdBase = 0x10000000u;
constexpr uintptr_t kLightIdBase = 0x20000000u;
constexpr uintptr_t kCameraIdBase = 0x30000000u;
constexpr uintptr_t kBoneIdBase = 0x40000000u;
inline LWItemID objectId(size_t i) {
  return reinterpret_cast<LWItemID>(kObjectIdBase + i + 1);
}
inline LWItemID lightId(size_t i) {
  return reinterpret_cast<LWItemID>(kLightIdBase + i + 1);
}
inline LWItemID cameraId(size_t i) {
  return reinterpret_cast<LWItemID>(kCameraIdBase + i + 1);
}
inline LWItemID boneId(size_t i) {
  return reinterpret_cast<LWItemID>(kBoneIdBase + i + 1);
}

// The item kind (LWI_ type) of an ID by its top nibble, and its index; type -1 for an ID of
// no item kind. The index is not checked against a scene: use the find functions for that.
struct ItemRef {
  int type = -1;
  size_t index = 0;
};
inline ItemRef itemRefOf(LWItemID id) {
  auto bits = reinterpret_cast<uintptr_t>(id);
  uintptr_t base = bits & ~uintptr_t{0x0fffffff};
  uintptr_t low = bits & uintptr_t{0x0fffffff};
  if (low == 0) return {};
  int type = base == kObjectIdBase   ? LWI_OBJECT
             : base == kLightIdBase  ? LWI_LIGHT
             : base == kCameraIdBase ? LWI_CAMERA
             : base == kBoneIdBase   ? LWI_BONE
                                     : -1;
  if (type < 0) return {};
  return {type, static_cast<size_t>(low - 1)};
}

// The scene's item for an ID, or null when the ID names no item of that kind in the scene.
inline const Object *findObject(const Scene &scene, LWItemID id) {
  ItemRef ref = itemRefOf(id);
  return ref.type == LWI_OBJECT && ref.index < scene.objects.size() ? &scene.objects[ref.index]
                                                                    : nullptr;
}
inline const Light *findLight(const Scene &scene, LWItemID id) {
  ItemRef ref = itemRefOf(id);
  return ref.type == LWI_LIGHT && ref.index < scene.lights.size() ? &scene.lights[ref.index]
                                                                  : nullptr;
}
inline const Bone *findBone(const Scene &scene, LWItemID id) {
  ItemRef ref = itemRefOf(id);
  return ref.type == LWI_BONE && ref.index < scene.bones.size() ? &scene.bones[ref.index] : nullptr;
}
inline const Camera *findCamera(const Scene &scene, LWItemID id) {
  return id == cameraId(0) ? &scene.camera : nullptr;
}

// The ID of the scene's item named `name` of an item type (LWI_OBJECT, LWI_LIGHT or
// LWI_CAMERA); null when there is none.
LWItemID findSceneItem(const Scene &scene, int itemType, const std::string &name);

}  // namespace horizel::host
