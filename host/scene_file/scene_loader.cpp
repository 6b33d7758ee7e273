/*
 * Turns the JSON of a parsed scene into the host's scene model, checking values as it goes.
 * buildScene empties the scene and hands the root to Reader::scene, which passes each section to
 * its own function, and these fill the scene in place. The sections are read in a fixed order,
 * whatever their order in the file, because later ones refer by name to images, lights and objects
 * that earlier ones have stored. File names pass through resolvePath, which also records them in
 * the scene for a later save. A fault is raised on the JSON value that caused it, which stops the
 * reading.
 */
#include "host/scene_file/scene_loader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <new>

#include "host/core/load_warnings.h"
#include "host/environment/environment_file.h"
#include "host/film/film_outputs.h"
#include "host/json/json_values.h"
#include "host/json/message_text.h"
#include "host/pictures/image_output.h"
#include "host/pictures/picture_values.h"
#include "host/scene/scene_limits.h"
#include "host/scene_file/obj_mesh.h"
#include "host/scene_file/texture_json.h"
#include "host/textures/images.h"
#include "lwsdk.h"

namespace horizel::host {

using nlohmann::json;

// Heading is measured from +Z towards +X, and pitch is negative when the target is higher. From
// the origin to (1, 1, 0) the heading is atan2(1, 0) = 90 degrees and the pitch is -asin(0.707) =
// -45 degrees. The third angle stays 0.
Vec3 rotationTowards(Vec3 from, Vec3 to) {
  Vec3 d = to - from;
  double len = length(d);
  // Two equal points give no direction: the item keeps a zero rotation, and the division by `len`
  // below is never reached with 0.
  if (len == 0) return {};
  // Rounding can push d.y / len slightly past 1 for a target straight above or below, and asin
  // would then give NaN; the clamp prevents that.
  double h = std::atan2(d.x, d.z), p = -std::asin(std::clamp(d.y / len, -1.0, 1.0));
  return {h * 180 / kPi, p * 180 / kPi, 0};
}

namespace {

// Lives for one buildScene call and owns nothing: all three members are references. `scene_` is
// the same scene that the section functions receive as `s`; it is held here so that resolvePath
// can record files, which it may do although it is const, because a const method can still change
// what a reference member refers to.
struct Reader {
  Host &host;
  const SceneSource &src;
  Scene &scene_;

  // A constant, or {"keys": [[time, value], ...]}.
  template <class T, class F>
  Keyed<T> keyed(const JsonValue &v, F read) {
    // Anything but an object is taken as the constant itself, so `read` must be able to refuse a
    // value of the wrong type.
    if (!v.isObject()) return Keyed<T>(read(v));
    // The list must hold at least one key, because `front()` below would be undefined on an empty
    // one.
    JsonList keys = v.object({"keys"})["keys"].nonEmptyList("[time, value] keys");
    Keyed<T> k;
    for (size_t i = 0; i < keys.size(); ++i) {
      JsonList key = keys[i].tuple("[time, value]", 2, 2);
      k.addKey(key[0].number(), read(key[1]));
    }
    // The plain value mirrors the first stored key, so it is set even when the value is keyed.
    k.value = k.keys.front().second;
    return k;
  }
  // Keyed values from `lo` to `hi`, so that what is computed from them stays finite.
  Keyed<double> keyedNumber(const JsonValue &v, double lo, double hi) {
    return keyed<double>(v, [=](const JsonValue &x) { return x.number(lo, hi); });
  }
  Keyed<Vec3> keyedTriple(const JsonValue &v, double lo, double hi) {
    return keyed<Vec3>(v, [=](const JsonValue &x) { return x.triple(lo, hi); });
  }
  Keyed<Vec3> keyedColor(const JsonValue &v) {
    return keyed<Vec3>(v, [](const JsonValue &x) { return x.color(0, limits::kMaxLevel); });
  }
  Keyed<Vec3> keyedScale(const JsonValue &v) {
    // One number or a triple is accepted, for a constant as well as at each key. The range
    // includes negative factors and zero.
    return keyed<Vec3>(v, [](const JsonValue &x) {
      return x.numberOrTriple(-limits::kMaxScale, limits::kMaxScale);
    });
  }

  // position, rotation | target, and scale when `scalable`.
  void transform(const JsonObject &o, ItemTransform &xf, bool scalable) {
    using namespace limits;
    // The position must be read before the target, because the rotation towards the target is
    // computed from it.
    if (o.has("position"))
      xf.position = keyedTriple(o["position"], -kMaxCoordinate, kMaxCoordinate);
    // Both keys end up in `xf.rotation`, so with both given one would silently overwrite the
    // other.
    o.atMostOneOf("rotation", "target");
    if (o.has("rotation")) xf.rotation = keyedTriple(o["rotation"], -kMaxAngle, kMaxAngle);
    if (o.has("target")) {
      // The target is a single fixed point: unlike position and rotation, it takes no keys.
      Vec3 target = o["target"].triple(-kMaxCoordinate, kMaxCoordinate);
      // A moving item keeps looking at its target: a heading and pitch at each key.
      if (xf.position.keys.empty()) {
        xf.rotation = Keyed<Vec3>(rotationTowards(xf.position.value, target));
      } else {
        Keyed<Vec3> rot;
        // With positions (0, 0, 0) and (10, 0, 0) at two keys and the target at (10, 0, 10), the
        // headings at those times are 45 and 0 degrees.
        for (auto &[t, p] : xf.position.keys) rot.addKey(t, rotationTowards(p, target));
        rot.value = rot.keys.front().second;
        xf.rotation = rot;
      }
    }
    if (scalable && o.has("scale")) xf.scale = keyedScale(o["scale"]);
  }

  // A file name from the scene, taken from the scene file's folder when relative, and
  // recorded in the scene's files as a file of `kind`. An empty name is refused as such
  // (taken from the folder, it would name the folder). A name holding a NUL character is
  // refused: the system would read it only up to that character, which names another file.
  std::string resolvePath(const JsonValue &v, SceneFileKind kind) const {
    // The checks run on the text as written, before it is joined to the folder. The returned path
    // is what callers open, while the written name is kept apart for saving.
    const std::string file = v.string();
    if (file.empty()) v.fail("a file name is needed, not an empty text");
    if (file.find('\0') != std::string::npos)
      v.fail("a file name cannot hold the character \\u0000");
    std::filesystem::path p(file);
    // With the base folder "scenes", "tex/a.png" becomes "scenes/tex/a.png", while an absolute
    // name is passed on unchanged.
    std::string path = p.is_absolute() ? file : (std::filesystem::path(src.baseDir()) / p).string();
    // Recorded before the caller opens the file. The key path from `v.path()` is how
    // savedSceneText finds this name again in the JSON, so it must be the path of the value that
    // holds the name.
    scene_.files.push_back({kind, v.path(), file, path});
    return path;
  }

  // ---- Sections ------------------------------------------------------------------------

  void render(const JsonValue &v, RenderSettings &r) {
    // Every key here is optional: one left out keeps the value that `r` already has, which under
    // buildScene is the default of a fresh Scene.
    JsonObject o = v.object({"width", "height", "samples", "threads", "ray_depth", "shadows",
                             "reflection", "refraction", "time", "fps", "alpha", "passes"});
    using namespace limits;
    if (o.has("width")) r.width = o["width"].wholeNumber(kMinPictureSide, kMaxPictureSide);
    if (o.has("height")) r.height = o["height"].wholeNumber(kMinPictureSide, kMaxPictureSide);
    if (o.has("samples")) r.samples = o["samples"].wholeNumber(kMinSamples, kMaxSamples);
    if (o.has("threads")) r.threads = o["threads"].wholeNumber(kMinThreads, kMaxThreads);
    if (o.has("ray_depth")) r.rayDepth = o["ray_depth"].wholeNumber(kMinRayDepth, kMaxRayDepth);
    if (o.has("shadows")) r.shadows = o["shadows"].boolean();
    if (o.has("reflection")) r.reflection = o["reflection"].boolean();
    if (o.has("refraction")) r.refraction = o["refraction"].boolean();
    if (o.has("time")) r.time = o["time"].number();
    if (o.has("fps")) r.fps = o["fps"].number(kMinFps, kMaxFps);
    if (o.has("alpha")) r.alpha = o["alpha"].boolean();
    if (o.has("passes")) r.passes = passList(o["passes"]);
  }

  // A list of pass names, each known and given once.
  unsigned passList(const JsonValue &v) {
    // The names become one bit mask. It replaces the former mask whole, so an empty list gives 0
    // rather than the default passes.
    JsonList list = v.list("pass names");
    unsigned passes = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      const JsonValue name = list[i];
      const std::optional<unsigned> bit = renderPassBit(name.string());
      if (!bit)
        name.fail("no pass is named " + quotedText(name.string()) + " (the passes are " +
                  renderPassNames() + ")");
      // `passes` holds the bits of the names before this one, so a bit already set means a repeat.
      // The test must come before the bit is added, or each name would count as its own repeat.
      if (passes & *bit) name.fail(quotedText(name.string()) + " is listed twice");
      passes |= *bit;
    }
    return passes;
  }

  // The backdrop's colour, and the picture camera rays see in its place.
  void backdrop(const JsonValue &v, Scene &s) {
    JsonObject o = v.object({"color", "image"});
    if (o.has("color")) s.backdrop = o["color"].color(0, limits::kMaxLevel);
    if (o.has("image")) {
      JsonValue image = o["image"];
      std::string file = resolvePath(image, SceneFileKind::Backdrop);
      // Filled in by the picture reader. A count above zero does not fail the load; it only adds a
      // warning at the image's key.
      uint64_t madeFinite = 0;
      try {
        // The reader reports failure by throwing; the catch below turns this into a fault at the
        // "image" key, so that the message leads back to the scene file.
        s.backdropPlate = readWholePicture(file, kMaxPicturePixels, madeFinite);
      } catch (const std::exception &e) {
        image.fail(std::string("cannot read the picture ") + e.what());
      }
      if (madeFinite)
        host.part<LoadWarnings>().add(image.path(), madeFiniteWarning(file, madeFinite));
    }
  }

  // The panorama around the scene: its file, a factor on its light and a heading (degrees
  // about +Y).
  void environment(const JsonValue &v, Scene &s) {
    JsonObject o = v.object({"file", "intensity", "rotation"});
    // Intensity and rotation are gathered before the panorama is loaded, because the loader takes
    // them together with the path.
    EnvironmentSettings settings;
    if (o.has("intensity")) settings.intensity = o["intensity"].number(0, limits::kMaxLevel);
    if (o.has("rotation"))
      settings.headingDegrees =
          o["rotation"].number(-limits::kMaxCoordinate, limits::kMaxCoordinate);
    // Read without a has() check, unlike the two keys above: an environment is nothing without its
    // file.
    JsonValue file = o["file"];
    const std::string path = resolvePath(file, SceneFileKind::Panorama);
    EnvironmentFileResult loaded = loadEnvironmentFile(path, settings);
    // Passes on the loader's own fault kind with its message, so the kind of failure is not lost
    // on the way up.
    if (!loaded.environment) file.fail(loaded.error, loaded.fault);
    for (std::string &warning : loaded.warnings)
      host.part<LoadWarnings>().add(file.path(), std::move(warning));
    s.environment = std::make_shared<const Environment>(std::move(*loaded.environment));
  }

  void camera(const JsonValue &v, Camera &c) {
    JsonObject o = v.object({"name", "position", "rotation", "target", "fov"});
    if (o.has("name")) c.name = o["name"].string();
    transform(o, c.xf, false);
    // The limits stay clear of 0 and 180 degrees, where a perspective view collapses or has no
    // finite extent.
    if (o.has("fov")) c.fovDegrees = o["fov"].number(0.1, 179);
  }

  void fog(const JsonValue &v, Fog &f) {
    JsonObject o =
        v.object({"type", "min_distance", "max_distance", "min_amount", "max_amount", "color"});
    // The result of word() is stored directly as the type number, so the order of the words
    // matters: a new one put in the middle would shift the meaning of those after it. The same
    // holds for the other word lists here.
    if (o.has("type")) f.type = int(o["type"].word({"off", "linear", "nonlinear1", "nonlinear2"}));
    using limits::kMaxCoordinate;
    if (o.has("min_distance")) f.minDistance = keyedNumber(o["min_distance"], 0, kMaxCoordinate);
    if (o.has("max_distance")) f.maxDistance = keyedNumber(o["max_distance"], 0, kMaxCoordinate);
    if (o.has("min_amount")) f.minAmount = keyedNumber(o["min_amount"], 0, 1);
    if (o.has("max_amount")) f.maxAmount = keyedNumber(o["max_amount"], 0, 1);
    if (o.has("color")) f.color = keyedColor(o["color"]);
  }

  void images(const JsonValue &v) {
    JsonList list = v.list("images");
    for (size_t i = 0; i < list.size(); ++i) {
      JsonObject o = list[i].object({"name", "file"});
      // A missing name is passed on as an empty text, leaving it to the image store how such an
      // image is called.
      std::string name = o.has("name") ? o["name"].string() : "";
      JsonValue fileValue = o["file"];
      std::string file = resolvePath(fileValue, SceneFileKind::Image);
      std::string error;
      // Starts as bad input, so a failure for which the store sets no other kind is still reported
      // with a definite one.
      FaultKind fault = FaultKind::BadInput;
      if (!host.part<ImageStore>().load(file, name, &error, fileValue.path(), &fault))
        fileValue.fail("cannot load the image " + file + (error.empty() ? "" : ": " + error),
                       fault);
    }
  }

  // Searches the host's image store, not the JSON, so the "images" section must have been loaded
  // before anything calls this.
  LWImageID imageNamed(const JsonValue &v) {
    std::string name = v.string();
    Image *img = host.part<ImageStore>().findByName(name);
    if (!img) v.fail("no image named " + quotedText(name) + " in \"images\"");
    return toId(img);
  }

  void light(const JsonValue &v, Light &l) {
    JsonObject o = v.object({"name", "type", "position", "rotation", "target", "color", "intensity",
                             "falloff", "range", "cone", "edge", "shadow", "shadow_color",
                             "no_diffuse", "no_specular", "projection_image", "size", "samples"});
    if (o.has("name")) l.name = o["name"].string();
    if (o.has("type")) l.type = int(o["type"].word({"distant", "point", "spot", "linear", "area"}));
    transform(o, l.xf, false);
    if (o.has("color")) l.color = keyedColor(o["color"]);
    using namespace limits;
    // Intensity may go below zero, unlike the range, cone and edge below.
    if (o.has("intensity")) l.intensity = keyedNumber(o["intensity"], -kMaxLevel, kMaxLevel);
    if (o.has("falloff"))
      l.falloff = int(o["falloff"].word({"off", "linear", "inverse", "inverse_square"}));
    if (o.has("range")) l.range = keyedNumber(o["range"], 0, kMaxCoordinate);
    if (o.has("cone")) l.coneDegrees = keyedNumber(o["cone"], 0, 180);
    if (o.has("edge")) l.edgeDegrees = keyedNumber(o["edge"], 0, 180);
    if (o.has("shadow")) l.shadowType = int(o["shadow"].word({"off", "raytrace"}));
    if (o.has("shadow_color")) l.shadowColor = keyedColor(o["shadow_color"]);
    // The flag is only ever added: `false` has the same effect as leaving the key out. The same
    // goes for the next line.
    if (o.has("no_diffuse") && o["no_diffuse"].boolean()) l.flags |= LWLFL_NO_DIFFUSE;
    if (o.has("no_specular") && o["no_specular"].boolean()) l.flags |= LWLFL_NO_SPECULAR;
    if (o.has("projection_image")) l.projImage = imageNamed(o["projection_image"]);
    if (o.has("size")) l.size = o["size"].number(0, 1e6);
    if (o.has("samples")) l.samples = o["samples"].wholeNumber(1, 16);
  }

  // One surface channel: a variant parameter with the plane's default, then the file's value.
  LWVParmID channel(const LWVParmFuncs *vp, int valueType, int textureType, double def,
                    const JsonObject &surface, const char *key) {
    // `valueType` and `textureType` must suit each other and the JSON value, since the same
    // parameter later receives the value from the file.
    LWVParmID parm = vp->create(valueType, textureType);
    if (!parm) surface.fail("the host could not create a surface value");
    // Three copies cover a colour, the widest value asked for here; a scalar parameter needs just
    // the first.
    double d[3] = {def, def, def};
    vp->setVal(parm, d);
    // Must follow the default: the other way round, setVal would overwrite what the file gave.
    if (surface.has(key)) applyParamJson(parm, surface[key]);
    return parm;
  }

  // Creates all the parameters, whether or not the JSON names them, so that each object's surface
  // is complete. For example, {"diffuse": 0.5} still gets a glossiness of 0.4 and a refraction
  // index of 1.
  void surface(const JsonValue &v, Surface &s) {
    JsonObject o =
        v.object({"color", "diffuse", "specular", "glossiness", "luminosity", "reflection",
                  "transparency", "refraction_index", "color_highlights", "color_filter", "bump"});
    auto *vp = static_cast<const LWVParmFuncs *>(host.services().lookup(LWVPARMFUNCS_GLOBAL));
    if (!vp) o.fail("the host offers no variant parameters for surfaces");
    s.color = channel(vp, LWVP_COLOR, LWVPTX_COLOR, 0.78, o, "color");
    s.diffuse = channel(vp, LWVP_PERCENT, LWVPTX_PERCENT, 1.0, o, "diffuse");
    s.specular = channel(vp, LWVP_PERCENT, LWVPTX_PERCENT, 0.0, o, "specular");
    s.glossiness = channel(vp, LWVP_PERCENT, LWVPTX_PERCENT, 0.4, o, "glossiness");
    s.luminosity = channel(vp, LWVP_PERCENT, LWVPTX_PERCENT, 0.0, o, "luminosity");
    s.reflection = channel(vp, LWVP_PERCENT, LWVPTX_PERCENT, 0.0, o, "reflection");
    s.transparency = channel(vp, LWVP_PERCENT, LWVPTX_PERCENT, 0.0, o, "transparency");
    s.refractionIndex = channel(vp, LWVP_FLOAT, LWVPTX_NONE, 1.0, o, "refraction_index");
    s.colorHighlights = channel(vp, LWVP_PERCENT, LWVPTX_PERCENT, 0.0, o, "color_highlights");
    s.colorFilter = channel(vp, LWVP_PERCENT, LWVPTX_PERCENT, 0.0, o, "color_filter");
    s.bump = channel(vp, LWVP_PERCENT, LWVPTX_VECTOR, 1.0, o, "bump");
  }

  // `scene` must already hold its lights, because the excluded ones are checked against it. `o`
  // must be new: its mesh has to be empty for readObjMesh, and excluded names are appended.
  void object(const JsonValue &v, Object &o, const Scene &scene) {
    JsonObject obj = v.object({"name", "shape", "position", "rotation", "target", "scale", "radius",
                               "size", "file", "surface", "exclude_lights"});
    if (obj.has("name")) o.name = obj["name"].string();
    o.shape = Shape(obj["shape"].word({"sphere", "box", "quad", "mesh"}));
    transform(obj, o.xf, true);
    if (obj.has("radius")) o.radius = obj["radius"].number(1e-9, 1e9);
    if (obj.has("size")) {
      JsonValue size = obj["size"];
      o.size = size.numberOrTriple();
      // The first part is a negated test so that NaN, which fails every comparison, is refused
      // too. Only y may be 0: [2, 0, 2] passes, but [0, 1, 1] does not.
      if (!(o.size.x > 0 && o.size.y >= 0 && o.size.z > 0) || o.size.x > 1e9 || o.size.y > 1e9 ||
          o.size.z > 1e9)
        size.fail("expected positive, finite sizes");
    }
    if (o.shape == Shape::Mesh) {
      if (!obj.has("file")) obj.fail("a mesh needs a \"file\" (OBJ)");
      JsonValue file = obj["file"];
      o.meshFile = resolvePath(file, SceneFileKind::Mesh);
      try {
        // It throws a SceneError of its own, which is caught and raised again through the file's
        // JSON value with the same message and kind.
        readObjMesh(o.meshFile, file.path(), o.mesh);
      } catch (const SceneError &e) {
        file.fail(e.what(), e.kind());
      }
    } else if (obj.has("file")) {
      // Refused rather than ignored, so that a forgotten "shape": "mesh" does not pass unnoticed.
      obj["file"].fail("only a mesh takes a file");
    }
    static const json kNoSurface = json::object();
    // An object with no surface is read as if it had an empty one, which gives every channel its
    // default. memberPath supplies the key path that a fault would name.
    surface(obj.has("surface") ? obj["surface"]
                               : JsonValue(kNoSurface, memberPath(obj.path(), "surface")),
            o.surface);
    if (obj.has("exclude_lights")) {
      JsonList excluded = obj["exclude_lights"].list("light names");
      for (size_t i = 0; i < excluded.size(); ++i) {
        JsonValue entry = excluded[i];
        std::string name = entry.string();
        bool found = false;
        // Compares with the final names, so an unnamed light can be excluded by the default name
        // that scene() gave it, such as "Light2" for the second.
        for (const Light &l : scene.lights) found = found || l.name == name;
        if (!found) entry.fail("no light named " + quotedText(name));
        o.excludedLights.push_back(name);
      }
    }
  }

  // Takes both forms: "settings" as written by hand, and "data" as savedSceneText puts in their
  // place. The two are alternatives, so a saved scene can be read back here.
  void volumetric(const JsonValue &v, Volumetric &vol) {
    JsonObject o = v.object({"server", "settings", "data"});
    if (o.has("server")) vol.server = o["server"].string();
    o.atMostOneOf("settings", "data");
    // The keys of the settings are the module's panel's to check, once it is loaded.
    if (o.has("settings")) vol.settings = o["settings"].object().json();
    if (o.has("data")) vol.dataText = o["data"].string();
  }

  // The order of the calls below carries meaning: images come before the lights that project them,
  // lights before the objects that exclude them, and objects before the shading object that names
  // one.
  void scene(const JsonValue &root, Scene &s) {
    JsonObject r =
        root.object({"render", "camera", "backdrop", "environment", "ambient", "fog", "radiosity",
                     "images", "lights", "objects", "volumetrics", "shading_object"});
    if (r.has("render")) render(r["render"], s.render);
    if (r.has("camera")) camera(r["camera"], s.camera);
    if (r.has("backdrop")) backdrop(r["backdrop"], s);
    if (r.has("environment")) environment(r["environment"], s);
    if (r.has("ambient")) {
      JsonObject a = r["ambient"].object({"color", "intensity"});
      if (a.has("color")) s.ambientColor = keyedColor(a["color"]);
      if (a.has("intensity"))
        s.ambientIntensity = keyedNumber(a["intensity"], -limits::kMaxLevel, limits::kMaxLevel);
    }
    if (r.has("fog")) fog(r["fog"], s.fog);
    if (r.has("radiosity")) {
      JsonObject o = r["radiosity"].object({"mode", "rays", "bounces", "volumetrics"});
      if (o.has("mode"))
        s.radiosity = RadiosityMode(o["mode"].word({"off", "backdrop", "montecarlo"}));
      if (o.has("rays")) s.radiosityRays = o["rays"].wholeNumber(1, 4096);
      if (o.has("bounces")) {
        // Tests the mode read just above, so "bounces" depends on "mode" wherever the two stand in
        // the file. With no "mode" given, the scene's default decides.
        if (s.radiosity != RadiosityMode::MonteCarlo)
          o["bounces"].fail("bounces are for \"montecarlo\" radiosity");
        s.radiosityBounces = o["bounces"].wholeNumber(1, limits::kMaxRadiosityBounces);
      }
      if (o.has("volumetrics")) s.radiosityVolumetrics = o["volumetrics"].boolean();
    }
    if (r.has("images")) images(r["images"]);
    if (r.has("lights")) {
      JsonList list = r["lights"].list("lights");
      for (size_t i = 0; i < list.size(); ++i) {
        Light light;
        // Set before reading, so that a "name" in the file replaces it. Numbers count from 1 and
        // follow the place in the list: an unnamed light after a named one is "Light2".
        light.name = "Light" + std::to_string(i + 1);
        // `this->` is needed because the local variable `light` hides the method of that name.
        this->light(list[i], light);
        s.lights.push_back(std::move(light));
      }
    }
    if (r.has("objects")) {
      JsonList list = r["objects"].list("objects");
      for (size_t i = 0; i < list.size(); ++i) {
        Object obj;
        obj.name = "Object" + std::to_string(i + 1);
        object(list[i], obj, s);
        // Added only once it has been read in full, so a fault leaves no half-read object in the
        // list.
        s.objects.push_back(std::move(obj));
      }
    }
    if (r.has("shading_object")) {
      JsonValue v = r["shading_object"];
      std::string name = v.string();
      bool found = false;
      // With no objects in the scene nothing matches, and any name is refused. Default names such
      // as "Object1" count as well.
      for (const Object &o : s.objects) found = found || o.name == name;
      if (!found) v.fail("no object named " + quotedText(name));
      s.shadingObject = name;
    }
    if (r.has("volumetrics")) {
      JsonList list = r["volumetrics"].list("volumetrics");
      for (size_t i = 0; i < list.size(); ++i) {
        Volumetric vol;
        volumetric(list[i], vol);
        s.volumetrics.push_back(std::move(vol));
      }
    }
  }
};

}  // namespace

// The scene is changed in place and not restored on failure: when a SceneError is thrown, the old
// scene is gone and the new one holds only what was read up to the fault.
void buildScene(Host &host, const SceneSource &source) {
  Scene &s = host.scene();
  // Clears the former lists as well; without this, the lights, objects and file records of the new
  // scene would be appended to the old ones.
  s = Scene{};
  s.filename = source.name();
  Reader{host, source, s}.scene(source.root(), s);
}

}  // namespace horizel::host
