// A C stream that closes itself, for the picture formats written and read through stdio.
#pragma once

#include <cstdio>
#include <memory>

namespace horizel::host {

struct FileCloser {
  void operator()(std::FILE *f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace horizel::host
