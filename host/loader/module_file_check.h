// A module file checked before it is handed to the dynamic loader, which maps it without
// looking: a file cut short is mapped past its end, and the first read there kills the
// program (SIGBUS). The checks are those that keep every mapped and read byte inside the file,
// and those that tell a module built for another machine from a missing one.
#pragma once

#include <string>

namespace horizel::host {

// Why `path` cannot be loaded as a module on this machine, or empty when it can be handed
// to the loader: it must be a regular file holding an ELF shared object of this program's
// class, byte order and machine, whose program headers, section headers and segments all lie
// within the file. The reason reads after the file's name: "is not a regular file",
// "not a loadable shared library: the file is cut short (...)", "built for another
// architecture (AArch64, 64-bit little-endian; this program is x86-64, 64-bit little-endian)".
std::string moduleFileProblem(const std::string &path);

}  // namespace horizel::host
