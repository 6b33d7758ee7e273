// The files that come with the program (the plug-in, the image-reader library, any helper
// it starts): in a build they lie beside the program; installed, they lie in their own folder
// (lib/horizel/) beside the program's bin/ folder. A file is looked for in that order.
#pragma once

#include <string>
#include <vector>

namespace horizel::host {

// The folders a file of the program's own is looked for in, in order: the program's own
// folder, then the installed folder relative to it. Without /proc/self/exe, the current
// folder alone.
std::vector<std::string> programFileFolders();

// The first of programFileFolders() that holds `name`; when none does, the path beside the
// program (what a message names).
std::string programFile(const std::string &name);

// The places `name` is looked for, in words, for a message: "beside the program, then in
// ../lib/horizel/ from it".
std::string programFilePlaces();

}  // namespace horizel::host
