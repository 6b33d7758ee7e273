// A scene file written back: its own text with each volumetric's settings replaced by the
// module's saved data, naming its files as a scene file in another folder must.
#pragma once

#include <string>
#include <vector>

#include "host/scene/scene_files.h"
#include "host/scene_file/scene_source.h"

namespace horizel::host {

// The scene of `source` as a file at `path` would hold it: each volumetric's "settings"
// replaced by `data[i]` (the module's saved text of volumetric i, as "data"), and every file
// of `files` (the record of the files the scene names) renamed to be taken from the folder of
// `path`. Formatted as the program writes scene files: indented by two, ending in a newline.
std::string savedSceneText(const SceneSource &source, const SceneFiles &files,
                           const std::vector<std::string> &data, const std::string &path);

// A file named in a scene read from folder `from`, as a scene saved in folder `to` must name
// it: absolute names stay, relative ones lead from `to` to the same file.
std::string rebasedFileName(const std::string &file, const std::string &from,
                            const std::string &to);

}  // namespace horizel::host
