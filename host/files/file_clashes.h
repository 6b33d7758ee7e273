// The files one command reads and writes, kept apart: an output that is the same file as an
// input would destroy the input, and two outputs that are one file would lose one of them.
// "The same file" is decided after links: by device and inode for files that exist, by the
// canonical path for files that do not exist yet (a link to nothing stands for itself: what
// is written there replaces it).
#pragma once

#include <sys/types.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace horizel::host {

// An output refused for being an input or another output; the message names both.
class FileClashError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FileClashes {
 public:
  // An input; `what` names it in messages ("the scene file scene.json"). A name that cannot
  // be looked at (it was read already, so it exists) is left out.
  void addInput(const std::string &path, const std::string &what);
  // An output, checked against every input and output added before. Throws FileClashError
  // "PATH: is the same file as WHAT".
  void addOutput(const std::string &path, const std::string &what);

 private:
  // Empty when the file exists (then `inode` is set), else its canonical path.
  std::string identify(const std::string &path, std::pair<dev_t, ino_t> &inode);
  std::map<std::pair<dev_t, ino_t>, std::string> existing_;  // -> what
  std::map<std::string, std::string> planned_;               // canonical path -> what
  std::map<std::string, std::string> folders_;               // folder -> canonical folder
};

}  // namespace horizel::host
