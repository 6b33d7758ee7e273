// The preview page's files, built into the program from host/preview/page/ (no file is
// read at run time).
#pragma once

#include <string_view>

namespace horizel::host {

struct PageFile {
  std::string_view name;  // "index.html", "page.css", "page.js"
  std::string_view type;  // its media type
  std::string_view bytes;
};

// The file of that name, or null.
const PageFile *findPageFile(std::string_view name);

}  // namespace horizel::host
