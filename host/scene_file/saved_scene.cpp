/*
 * Writes a loaded scene back as JSON text fit for a file in another folder. savedSceneText copies
 * the scene's JSON, finds each recorded file name through pointerTo and rewrites it with
 * rebasedFileName, then puts the modules' data in place of their settings.
 */
#include "host/scene_file/saved_scene.h"

#include <filesystem>
#include <nlohmann/json.hpp>

namespace horizel::host {

namespace fs = std::filesystem;

namespace {

// The JSON pointer of a key path of the scene loader ("images[2].file" is /images/2/file).
// The keys that name files are plain words, with no '.', '[', '~' or '/' of their own.
nlohmann::json::json_pointer pointerTo(const std::string &keyPath) {
  std::string pointer;
  for (size_t i = 0; i < keyPath.size();) {
    if (keyPath[i] == '.') {
      ++i;
    } else if (keyPath[i] == '[') {
      const size_t end = keyPath.find(']', i);
      pointer += "/" + keyPath.substr(i + 1, end - i - 1);
      i = end == std::string::npos ? end : end + 1;
    } else {
      const size_t end = keyPath.find_first_of(".[", i);
      pointer += "/" + keyPath.substr(i, end - i);
      i = end;
    }
  }
  return nlohmann::json::json_pointer(pointer);
}

}  // namespace

std::string rebasedFileName(const std::string &file, const std::string &from,
                            const std::string &to) {
  fs::path p(file);
  if (p.empty() || p.is_absolute()) return file;
  std::error_code ec;
  // From /a/one to /a/two, "tex/p.png" becomes /a/one/tex/p.png here and "../one/tex/p.png" in the
  // end. Both paths are made absolute first, since a relative path cannot lead between an absolute
  // and a relative one.
  fs::path target = fs::absolute(fs::path(from) / p, ec).lexically_normal();
  fs::path folder = fs::absolute(to, ec).lexically_normal();
  if (ec) return file;
  fs::path relative = target.lexically_relative(folder);
  // With no relative way, as between different roots, the absolute name is used.
  return relative.empty() ? target.string() : relative.generic_string();
}

std::string savedSceneText(const SceneSource &source, const SceneFiles &files,
                           const std::vector<std::string> &data, const std::string &path) {
  fs::path folder = fs::path(path).parent_path();
  if (folder.empty()) folder = ".";
  nlohmann::json saved = source.json();
  for (const SceneFile &file : files)
    saved[pointerTo(file.key)] = rebasedFileName(file.named, source.baseDir(), folder.string());
  for (size_t i = 0; i < data.size(); ++i) {
    nlohmann::json &v = saved["volumetrics"][i];
    // The loader refuses a volumetric that has both "settings" and "data".
    v.erase("settings");
    v["data"] = data[i];
  }
  return saved.dump(2) + "\n";
}

}  // namespace horizel::host
