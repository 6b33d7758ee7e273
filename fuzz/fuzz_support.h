// Helpers shared by the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace horizel::fuzz {

// A file of this process's own in the temporary folder, with `suffix` at the end of its
// name, holding `size` bytes of `data` (rewritten on every call). Its path is returned.
const std::string &writeInputFile(const uint8_t *data, size_t size, const std::string &suffix);

// Limits the files and images a target reads to sizes that fit a fuzzer's memory.
void limitInputs();

// Reports a broken expectation about what a reader returned and aborts, so that libFuzzer
// keeps the input as a crash.
[[noreturn]] void fail(const std::string &what);

}  // namespace horizel::fuzz
