/*
 * Finds outputs that would land on an input or on another output, matching existing files by
 * device and inode and names not there yet by canonical path; inputs must be added first, since
 * only addOutput throws.
 */
#include "host/files/file_clashes.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace horizel::host {

namespace fs = std::filesystem;

// An empty result means `inode` was filled; otherwise the returned path is the key.
std::string FileClashes::identify(const std::string &path, std::pair<dev_t, ino_t> &inode) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    inode = {st.st_dev, st.st_ino};
    return {};
  }
  std::error_code ec;
  const fs::path p(path);
  // A name that is nothing yet (not even a link) lies in its folder: the folder is made
  // canonical once for all the numbered files of a range.
  struct stat link {};
  // A dangling link fails stat but passes lstat, so it skips this branch.
  if (::lstat(path.c_str(), &link) != 0 && errno == ENOENT && p.has_filename()) {
    const std::string folder = p.parent_path().string();
    auto [at, added] = folders_.try_emplace(folder);
    if (added) at->second = fs::weakly_canonical(folder.empty() ? "." : folder, ec).string();
    return (fs::path(at->second) / p.filename()).string();
  }
  return fs::weakly_canonical(p, ec).string();
}

void FileClashes::addInput(const std::string &path, const std::string &what) {
  std::pair<dev_t, ino_t> inode;
  // Repeated inputs are allowed and keep the first `what`; one that stat cannot reach is not
  // recorded.
  if (identify(path, inode).empty()) existing_.try_emplace(inode, what);
}

void FileClashes::addOutput(const std::string &path, const std::string &what) {
  std::pair<dev_t, ino_t> inode;
  const std::string canonical = identify(path, inode);
  if (canonical.empty()) {
    // A successful insert also registers this output against later ones.
    auto [at, added] = existing_.try_emplace(inode, what);
    if (!added) throw FileClashError(path + ": is the same file as " + at->second);
  } else {
    auto [at, added] = planned_.try_emplace(canonical, what);
    if (!added) throw FileClashError(path + ": is the same file as " + at->second);
  }
}

}  // namespace horizel::host
