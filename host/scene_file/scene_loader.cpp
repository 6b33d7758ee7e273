#include "host/scene_file/scene_loader.h"

#include <tiny_obj_loader.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "host/output/image_output.h"
#include "host/scene_file/texture_json.h"
#include "host/textures/images.h"
#include "lwsdk.h"

namespace horizel::host {

using nlohmann::json;

SceneFileError::SceneFileError(std::string file, int line, int column, std::string key,
                               const std::string &message)
    : std::runtime_error(file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                         (key.empty() ? "" : key + ": ") + message),
      file_(std::move(file)),
      line_(line),
      column_(column),
      key_(std::move(key)) {}

namespace {

// Walks JSON text and records where each key path starts: the key of an object member, the
// first character of an array element. It runs after the text parsed, so it can be lenient.
class PositionScanner {
 public:
  PositionScanner(const std::string &text, std::map<std::string, std::pair<int, int>> &out)
      : s_(text), out_(out) {}
  void run() {
    skip();
    out_[""] = {line_, col_};
    value("");
  }

 private:
  char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
  void advance() {
    if (i_ >= s_.size()) return;
    if (s_[i_] == '\n') {
      ++line_;
      col_ = 1;
    } else {
      ++col_;
    }
    ++i_;
  }
  void skip() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) advance();
  }
  std::string string() {
    std::string r;
    advance();  // opening quote
    while (i_ < s_.size() && peek() != '"') {
      if (peek() == '\\') {
        advance();
        r += peek();
      } else {
        r += peek();
      }
      advance();
    }
    advance();
    return r;
  }
  void value(const std::string &path) {
    skip();
    char c = peek();
    if (c == '{') {
      advance();
      skip();
      while (i_ < s_.size() && peek() != '}') {
        skip();
        std::pair<int, int> at{line_, col_};
        std::string key = string();
        std::string child = path.empty() ? key : path + "." + key;
        out_[child] = at;
        skip();
        advance();  // ':'
        value(child);
        skip();
        if (peek() == ',') advance();
        skip();
      }
      advance();
    } else if (c == '[') {
      advance();
      skip();
      for (int n = 0; i_ < s_.size() && peek() != ']'; ++n) {
        std::string child = path + "[" + std::to_string(n) + "]";
        skip();
        out_[child] = {line_, col_};
        value(child);
        skip();
        if (peek() == ',') advance();
        skip();
      }
      advance();
    } else if (c == '"') {
      string();
    } else {
      while (i_ < s_.size() && !std::strchr(",]} \t\r\n", peek())) advance();
    }
  }

  const std::string &s_;
  std::map<std::string, std::pair<int, int>> &out_;
  size_t i_ = 0;
  int line_ = 1, col_ = 1;
};

std::pair<int, int> lineColumnOf(const std::string &text, size_t byte) {
  int line = 1, col = 1;
  for (size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return {line, col};
}

}  // namespace

SceneSource SceneSource::fromFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SceneFileError(path, 1, 1, "", "cannot read the scene file");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string dir = std::filesystem::path(path).parent_path().string();
  return fromText(ss.str(), path, dir.empty() ? "." : dir);
}

SceneSource SceneSource::fromText(const std::string &text, const std::string &name,
                                  const std::string &baseDir) {
  SceneSource src;
  src.name_ = name;
  src.baseDir_ = baseDir;
  try {
    src.json_ = json::parse(text);
  } catch (const json::parse_error &e) {
    auto [line, col] = lineColumnOf(text, e.byte > 0 ? e.byte - 1 : 0);
    std::string what = e.what();
    auto at = what.find("parse error");
    throw SceneFileError(name, line, col, "",
                         "not valid JSON (" + what.substr(at == std::string::npos ? 0 : at) + ")");
  }
  PositionScanner(text, src.positions_).run();
  return src;
}

SceneFileError SceneSource::locate(const std::string &key, const std::string &message) const {
  std::string k = key;
  for (;;) {
    auto it = positions_.find(k);
    if (it != positions_.end())
      return SceneFileError(name_, it->second.first, it->second.second, key, message);
    if (k.empty()) break;
    size_t cut = k.find_last_of(".[");
    k = cut == std::string::npos ? "" : k.substr(0, cut);
  }
  return SceneFileError(name_, 1, 1, key, message);
}

SceneFileError SceneSource::locate(const SceneError &error) const {
  return locate(error.key(), error.what());
}

Vec3 rotationTowards(Vec3 from, Vec3 to) {
  Vec3 d = to - from;
  double len = length(d);
  if (len == 0) return {};
  double h = std::atan2(d.x, d.z), p = -std::asin(std::clamp(d.y / len, -1.0, 1.0));
  return {h * 180 / kPi, p * 180 / kPi, 0};
}

// ---- Reading values ----------------------------------------------------------------------

namespace {

struct Reader {
  Host &host;
  const SceneSource &src;

  static std::string join(const std::string &path, const std::string &key) {
    return path.empty() ? key : path + "." + key;
  }
  static std::string at(const std::string &path, size_t i) {
    return path + "[" + std::to_string(i) + "]";
  }

  // Checks that `obj` is an object whose keys are all in `allowed`.
  void expectObject(const json &obj, const std::string &path,
                    std::initializer_list<const char *> allowed) {
    if (!obj.is_object()) throw SceneError(path, "expected an object");
    std::set<std::string> ok(allowed.begin(), allowed.end());
    for (auto it = obj.begin(); it != obj.end(); ++it)
      if (!ok.count(it.key())) {
        std::string list;
        for (const char *a : allowed) list += std::string(list.empty() ? "" : ", ") + a;
        throw SceneError(join(path, it.key()), "unknown key (expected one of: " + list + ")");
      }
  }
  double number(const json &v, const std::string &path) {
    if (!v.is_number()) throw SceneError(path, "expected a number");
    double d = v.get<double>();
    if (!std::isfinite(d)) throw SceneError(path, "expected a finite number");
    return d;
  }
  double number(const json &v, const std::string &path, double lo, double hi) {
    double d = number(v, path);
    if (d < lo || d > hi) {
      std::ostringstream m;
      m << "expected a number from " << lo << " to " << hi;
      throw SceneError(path, m.str());
    }
    return d;
  }
  int integer(const json &v, const std::string &path, int lo, int hi) {
    double d = number(v, path);
    if (d != std::floor(d) || d < lo || d > hi)
      throw SceneError(
          path, "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
    return int(d);
  }
  bool boolean(const json &v, const std::string &path) {
    if (!v.is_boolean()) throw SceneError(path, "expected true or false");
    return v.get<bool>();
  }
  std::string text(const json &v, const std::string &path) {
    if (!v.is_string()) throw SceneError(path, "expected a string");
    return v.get<std::string>();
  }
  int word(const json &v, const std::string &path, std::initializer_list<const char *> words) {
    std::string w = text(v, path);
    int i = 0;
    std::string list;
    for (const char *c : words) {
      if (w == c) return i;
      list += std::string(list.empty() ? "" : ", ") + "\"" + c + "\"";
      ++i;
    }
    throw SceneError(path, "expected one of " + list);
  }
  Vec3 triple(const json &v, const std::string &path) {
    if (!v.is_array() || v.size() != 3) throw SceneError(path, "expected three numbers [x, y, z]");
    return {number(v[0], at(path, 0)), number(v[1], at(path, 1)), number(v[2], at(path, 2))};
  }
  // A number or a triple, for sizes and scales.
  Vec3 scaleLike(const json &v, const std::string &path) {
    if (v.is_number()) {
      double d = number(v, path);
      return {d, d, d};
    }
    return triple(v, path);
  }
  // A constant, or {"keys": [[time, value], ...]}.
  template <class T, class F>
  Keyed<T> keyed(const json &v, const std::string &path, F read) {
    if (!v.is_object()) return Keyed<T>(read(v, path));
    expectObject(v, path, {"keys"});
    std::string kp = join(path, "keys");
    if (!v.contains("keys")) throw SceneError(path, "expected \"keys\"");
    const json &keys = v["keys"];
    if (!keys.is_array() || keys.empty())
      throw SceneError(kp, "expected a list of [time, value] keys");
    Keyed<T> k;
    for (size_t i = 0; i < keys.size(); ++i) {
      std::string p = at(kp, i);
      if (!keys[i].is_array() || keys[i].size() != 2) throw SceneError(p, "expected [time, value]");
      k.addKey(number(keys[i][0], at(p, 0)), read(keys[i][1], at(p, 1)));
    }
    k.value = k.keys.front().second;
    return k;
  }
  Keyed<double> keyedNumber(const json &v, const std::string &path) {
    return keyed<double>(v, path,
                         [this](const json &x, const std::string &p) { return number(x, p); });
  }
  Keyed<Vec3> keyedTriple(const json &v, const std::string &path) {
    return keyed<Vec3>(v, path,
                       [this](const json &x, const std::string &p) { return triple(x, p); });
  }
  Keyed<Vec3> keyedScale(const json &v, const std::string &path) {
    return keyed<Vec3>(v, path,
                       [this](const json &x, const std::string &p) { return scaleLike(x, p); });
  }

  // position, rotation | target, and scale when `scalable`.
  void transform(const json &v, const std::string &path, ItemTransform &xf, bool scalable) {
    if (v.contains("position")) xf.position = keyedTriple(v["position"], join(path, "position"));
    if (v.contains("rotation") && v.contains("target"))
      throw SceneError(join(path, "target"), "give either \"rotation\" or \"target\", not both");
    if (v.contains("rotation")) xf.rotation = keyedTriple(v["rotation"], join(path, "rotation"));
    if (v.contains("target")) {
      Vec3 target = triple(v["target"], join(path, "target"));
      // A moving item keeps looking at its target: a heading and pitch at each key.
      if (xf.position.keys.empty()) {
        xf.rotation = Keyed<Vec3>(rotationTowards(xf.position.value, target));
      } else {
        Keyed<Vec3> rot;
        for (auto &[t, p] : xf.position.keys) rot.addKey(t, rotationTowards(p, target));
        rot.value = rot.keys.front().second;
        xf.rotation = rot;
      }
    }
    if (scalable && v.contains("scale")) xf.scale = keyedScale(v["scale"], join(path, "scale"));
  }

  std::string resolvePath(const std::string &file) const {
    std::filesystem::path p(file);
    return p.is_absolute() ? file : (std::filesystem::path(src.baseDir()) / p).string();
  }

  // ---- Sections ------------------------------------------------------------------------

  void render(const json &v, RenderSettings &r) {
    const std::string P = "render";
    expectObject(v, P,
                 {"width", "height", "samples", "threads", "ray_depth", "shadows", "reflection",
                  "refraction", "time", "fps", "alpha"});
    if (v.contains("width")) r.width = integer(v["width"], join(P, "width"), 1, 16384);
    if (v.contains("height")) r.height = integer(v["height"], join(P, "height"), 1, 16384);
    if (v.contains("samples")) r.samples = integer(v["samples"], join(P, "samples"), 1, 1024);
    if (v.contains("threads")) r.threads = integer(v["threads"], join(P, "threads"), 0, 1024);
    if (v.contains("ray_depth")) r.rayDepth = integer(v["ray_depth"], join(P, "ray_depth"), 0, 64);
    if (v.contains("shadows")) r.shadows = boolean(v["shadows"], join(P, "shadows"));
    if (v.contains("reflection")) r.reflection = boolean(v["reflection"], join(P, "reflection"));
    if (v.contains("refraction")) r.refraction = boolean(v["refraction"], join(P, "refraction"));
    if (v.contains("time")) r.time = number(v["time"], join(P, "time"));
    if (v.contains("fps")) r.fps = number(v["fps"], join(P, "fps"), 1e-3, 1e6);
    if (v.contains("alpha")) r.alpha = boolean(v["alpha"], join(P, "alpha"));
  }

  // The backdrop's colour, and the picture camera rays see in its place.
  void backdrop(const json &v, Scene &s) {
    expectObject(v, "backdrop", {"color", "image"});
    if (v.contains("color")) s.backdrop = triple(v["color"], "backdrop.color");
    if (v.contains("image")) {
      std::string file = resolvePath(text(v["image"], "backdrop.image"));
      try {
        s.backdropPlate = readPicture(file);
      } catch (const std::exception &e) {
        throw SceneError("backdrop.image", std::string("cannot read the picture ") + e.what());
      }
    }
  }

  void camera(const json &v, Camera &c) {
    expectObject(v, "camera", {"name", "position", "rotation", "target", "fov"});
    if (v.contains("name")) c.name = text(v["name"], "camera.name");
    transform(v, "camera", c.xf, false);
    if (v.contains("fov")) c.fovDegrees = number(v["fov"], "camera.fov", 0.1, 179);
  }

  void fog(const json &v, Fog &f) {
    expectObject(v, "fog",
                 {"type", "min_distance", "max_distance", "min_amount", "max_amount", "color"});
    if (v.contains("type"))
      f.type = word(v["type"], "fog.type", {"off", "linear", "nonlinear1", "nonlinear2"});
    if (v.contains("min_distance"))
      f.minDistance = keyedNumber(v["min_distance"], "fog.min_distance");
    if (v.contains("max_distance"))
      f.maxDistance = keyedNumber(v["max_distance"], "fog.max_distance");
    if (v.contains("min_amount")) f.minAmount = keyedNumber(v["min_amount"], "fog.min_amount");
    if (v.contains("max_amount")) f.maxAmount = keyedNumber(v["max_amount"], "fog.max_amount");
    if (v.contains("color")) f.color = keyedTriple(v["color"], "fog.color");
  }

  void images(const json &v) {
    if (!v.is_array()) throw SceneError("images", "expected a list of images");
    for (size_t i = 0; i < v.size(); ++i) {
      std::string p = at("images", i);
      expectObject(v[i], p, {"name", "file"});
      if (!v[i].contains("file")) throw SceneError(p, "an image needs a \"file\"");
      std::string name = v[i].contains("name") ? text(v[i]["name"], join(p, "name")) : "";
      std::string file = resolvePath(text(v[i]["file"], join(p, "file")));
      std::string error;
      if (!host.part<ImageStore>().load(file, name, &error))
        throw SceneError(join(p, "file"),
                         "cannot load the image " + file + (error.empty() ? "" : ": " + error));
    }
  }

  LWImageID imageNamed(const json &v, const std::string &path) {
    std::string name = text(v, path);
    Image *img = host.part<ImageStore>().findByName(name);
    if (!img) throw SceneError(path, "no image named \"" + name + "\" in \"images\"");
    return toId(img);
  }

  void light(const json &v, const std::string &p, Light &l) {
    expectObject(v, p,
                 {"name", "type", "position", "rotation", "target", "color", "intensity", "falloff",
                  "range", "cone", "edge", "shadow", "shadow_color", "no_diffuse", "no_specular",
                  "projection_image", "size", "samples"});
    if (v.contains("name")) l.name = text(v["name"], join(p, "name"));
    if (v.contains("type"))
      l.type = word(v["type"], join(p, "type"), {"distant", "point", "spot", "linear", "area"});
    transform(v, p, l.xf, false);
    if (v.contains("color")) l.color = keyedTriple(v["color"], join(p, "color"));
    if (v.contains("intensity")) l.intensity = keyedNumber(v["intensity"], join(p, "intensity"));
    if (v.contains("falloff"))
      l.falloff =
          word(v["falloff"], join(p, "falloff"), {"off", "linear", "inverse", "inverse_square"});
    if (v.contains("range")) l.range = keyedNumber(v["range"], join(p, "range"));
    if (v.contains("cone")) l.coneDegrees = keyedNumber(v["cone"], join(p, "cone"));
    if (v.contains("edge")) l.edgeDegrees = keyedNumber(v["edge"], join(p, "edge"));
    if (v.contains("shadow"))
      l.shadowType = word(v["shadow"], join(p, "shadow"), {"off", "raytrace"});
    if (v.contains("shadow_color"))
      l.shadowColor = keyedTriple(v["shadow_color"], join(p, "shadow_color"));
    if (v.contains("no_diffuse") && boolean(v["no_diffuse"], join(p, "no_diffuse")))
      l.flags |= LWLFL_NO_DIFFUSE;
    if (v.contains("no_specular") && boolean(v["no_specular"], join(p, "no_specular")))
      l.flags |= LWLFL_NO_SPECULAR;
    if (v.contains("projection_image"))
      l.projImage = imageNamed(v["projection_image"], join(p, "projection_image"));
    if (v.contains("size")) l.size = number(v["size"], join(p, "size"), 0, 1e6);
    if (v.contains("samples")) l.samples = integer(v["samples"], join(p, "samples"), 1, 16);
  }

  // One surface channel: a variant parameter with the plane's default, then the file's value.
  LWVParmID channel(const LWVParmFuncs *vp, int valueType, int textureType, double def,
                    const json &surface, const char *key, const std::string &path) {
    LWVParmID parm = vp->create(valueType, textureType);
    if (!parm) throw SceneError(path, "the host could not create a surface value");
    double d[3] = {def, def, def};
    vp->setVal(parm, d);
    if (surface.contains(key)) {
      applyParamJson(parm, surface[key], join(path, key));
    }
    return parm;
  }

  void surface(const json &v, const std::string &p, Surface &s) {
    expectObject(v, p,
                 {"color", "diffuse", "specular", "glossiness", "luminosity", "reflection",
                  "transparency", "refraction_index", "color_highlights", "color_filter", "bump"});
    auto *vp = static_cast<const LWVParmFuncs *>(host.services().lookup(LWVPARMFUNCS_GLOBAL));
    if (!vp) throw SceneError(p, "the host offers no variant parameters for surfaces");
    s.color = channel(vp, LWVP_COLOR, LWVPTX_COLOR, 0.78, v, "color", p);
    s.diffuse = channel(vp, LWVP_PERCENT, LWVPTX_PERCENT, 1.0, v, "diffuse", p);
    s.specular = channel(vp, LWVP_PERCENT, LWVPTX_PERCENT, 0.0, v, "specular", p);
    s.glossiness = channel(vp, LWVP_PERCENT, LWVPTX_PERCENT, 0.4, v, "glossiness", p);
    s.luminosity = channel(vp, LWVP_PERCENT, LWVPTX_PERCENT, 0.0, v, "luminosity", p);
    s.reflection = channel(vp, LWVP_PERCENT, LWVPTX_PERCENT, 0.0, v, "reflection", p);
    s.transparency = channel(vp, LWVP_PERCENT, LWVPTX_PERCENT, 0.0, v, "transparency", p);
    s.refractionIndex = channel(vp, LWVP_FLOAT, LWVPTX_NONE, 1.0, v, "refraction_index", p);
    s.colorHighlights = channel(vp, LWVP_PERCENT, LWVPTX_PERCENT, 0.0, v, "color_highlights", p);
    s.colorFilter = channel(vp, LWVP_PERCENT, LWVPTX_PERCENT, 0.0, v, "color_filter", p);
    s.bump = channel(vp, LWVP_PERCENT, LWVPTX_VECTOR, 1.0, v, "bump", p);
  }

  void meshFile(const std::string &file, const std::string &path, Mesh &mesh) {
    tinyobj::ObjReader reader;
    tinyobj::ObjReaderConfig config;
    config.triangulate = true;
    if (!reader.ParseFromFile(file, config))
      throw SceneError(path, "cannot read the OBJ file " + file + ": " + reader.Error());
    const auto &verts = reader.GetAttrib().vertices;
    for (size_t i = 0; i + 2 < verts.size(); i += 3)
      mesh.vertices.push_back({verts[i], verts[i + 1], verts[i + 2]});
    for (const auto &shape : reader.GetShapes())
      for (const auto &idx : shape.mesh.indices) {
        if (idx.vertex_index < 0 || size_t(idx.vertex_index) >= mesh.vertices.size())
          throw SceneError(path, "the OBJ file " + file + " refers to a missing vertex");
        mesh.triangles.push_back(uint32_t(idx.vertex_index));
      }
    if (mesh.triangles.empty()) throw SceneError(path, "the OBJ file " + file + " has no faces");
  }

  void object(const json &v, const std::string &p, Object &o, const Scene &scene) {
    expectObject(v, p,
                 {"name", "shape", "position", "rotation", "target", "scale", "radius", "size",
                  "file", "surface", "exclude_lights"});
    if (v.contains("name")) o.name = text(v["name"], join(p, "name"));
    if (!v.contains("shape")) throw SceneError(p, "an object needs a \"shape\"");
    o.shape = Shape(word(v["shape"], join(p, "shape"), {"sphere", "box", "quad", "mesh"}));
    transform(v, p, o.xf, true);
    if (v.contains("radius")) o.radius = number(v["radius"], join(p, "radius"), 1e-9, 1e9);
    if (v.contains("size")) {
      o.size = scaleLike(v["size"], join(p, "size"));
      if (!(o.size.x > 0 && o.size.y >= 0 && o.size.z > 0) || o.size.x > 1e9 || o.size.y > 1e9 ||
          o.size.z > 1e9)
        throw SceneError(join(p, "size"), "expected positive, finite sizes");
    }
    if (o.shape == Shape::Mesh) {
      if (!v.contains("file")) throw SceneError(p, "a mesh needs a \"file\" (OBJ)");
      o.meshFile = resolvePath(text(v["file"], join(p, "file")));
      meshFile(o.meshFile, join(p, "file"), o.mesh);
    } else if (v.contains("file")) {
      throw SceneError(join(p, "file"), "only a mesh takes a file");
    }
    surface(v.contains("surface") ? v["surface"] : json::object(), join(p, "surface"), o.surface);
    if (v.contains("exclude_lights")) {
      const json &ex = v["exclude_lights"];
      std::string ep = join(p, "exclude_lights");
      if (!ex.is_array()) throw SceneError(ep, "expected a list of light names");
      for (size_t i = 0; i < ex.size(); ++i) {
        std::string name = text(ex[i], at(ep, i));
        bool found = false;
        for (const Light &l : scene.lights) found = found || l.name == name;
        if (!found) throw SceneError(at(ep, i), "no light named \"" + name + "\"");
        o.excludedLights.push_back(name);
      }
    }
  }

  void volumetric(const json &v, const std::string &p, Volumetric &vol) {
    expectObject(v, p, {"server", "settings", "data"});
    if (v.contains("server")) vol.server = text(v["server"], join(p, "server"));
    if (v.contains("settings") && v.contains("data"))
      throw SceneError(join(p, "data"), "give either \"settings\" or \"data\", not both");
    if (v.contains("settings")) {
      if (!v["settings"].is_object()) throw SceneError(join(p, "settings"), "expected an object");
      vol.settingsJson = v["settings"].dump();
    }
    if (v.contains("data")) vol.dataText = text(v["data"], join(p, "data"));
  }

  void scene(const json &root, Scene &s) {
    expectObject(root, "",
                 {"render", "camera", "backdrop", "ambient", "fog", "radiosity", "images", "lights",
                  "objects", "volumetrics", "shading_object"});
    if (root.contains("render")) render(root["render"], s.render);
    if (root.contains("camera")) camera(root["camera"], s.camera);
    if (root.contains("backdrop")) backdrop(root["backdrop"], s);
    if (root.contains("ambient")) {
      const json &a = root["ambient"];
      expectObject(a, "ambient", {"color", "intensity"});
      if (a.contains("color")) s.ambientColor = keyedTriple(a["color"], "ambient.color");
      if (a.contains("intensity"))
        s.ambientIntensity = keyedNumber(a["intensity"], "ambient.intensity");
    }
    if (root.contains("fog")) fog(root["fog"], s.fog);
    if (root.contains("radiosity")) {
      const json &r = root["radiosity"];
      expectObject(r, "radiosity", {"mode", "rays"});
      if (r.contains("mode"))
        s.radiosity = RadiosityMode(word(r["mode"], "radiosity.mode", {"off", "backdrop"}));
      if (r.contains("rays")) s.radiosityRays = integer(r["rays"], "radiosity.rays", 1, 4096);
    }
    if (root.contains("images")) images(root["images"]);
    auto list = [&](const char *key) -> const json & {
      const json &l = root[key];
      if (!l.is_array()) throw SceneError(key, "expected a list");
      return l;
    };
    if (root.contains("lights")) {
      const json &l = list("lights");
      for (size_t i = 0; i < l.size(); ++i) {
        Light light;
        light.name = "Light" + std::to_string(i + 1);
        this->light(l[i], at("lights", i), light);
        s.lights.push_back(std::move(light));
      }
    }
    if (root.contains("objects")) {
      const json &l = list("objects");
      for (size_t i = 0; i < l.size(); ++i) {
        Object obj;
        obj.name = "Object" + std::to_string(i + 1);
        object(l[i], at("objects", i), obj, s);
        s.objects.push_back(std::move(obj));
      }
    }
    if (root.contains("shading_object")) {
      std::string name = text(root["shading_object"], "shading_object");
      bool found = false;
      for (const Object &o : s.objects) found = found || o.name == name;
      if (!found) throw SceneError("shading_object", "no object named \"" + name + "\"");
      s.shadingObject = name;
    }
    if (root.contains("volumetrics")) {
      const json &l = list("volumetrics");
      for (size_t i = 0; i < l.size(); ++i) {
        Volumetric vol;
        volumetric(l[i], at("volumetrics", i), vol);
        s.volumetrics.push_back(std::move(vol));
      }
    }
  }
};

}  // namespace

void buildScene(Host &host, const SceneSource &source) {
  Scene &s = host.scene();
  s = Scene{};
  s.filename = source.name();
  Reader{host, source}.scene(source.json(), s);
}

}  // namespace horizel::host
