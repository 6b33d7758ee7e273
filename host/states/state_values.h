// Doubles, triples, integers and text through the save and load state primitives. Doubles travel as
// their shortest round-trip text, so both encodings keep them exactly and the text encoding
// stays readable.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

#include "host/scene/vec3.h"
#include "lwio.h"

namespace horizel::host::io {

inline void writeDouble(const LWSaveState *s, double v) {
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf - 1, v);
  *r.ptr = '\0';
  s->writeStr(s, buf);
}

// False (and `v` untouched) when no number could be read.
inline bool readDouble(const LWLoadState *s, double &v) {
  char buf[64] = {};
  int n = s->readStr(s, buf, sizeof buf);
  if (n <= 0) return false;
  double parsed = 0;
  auto r = std::from_chars(buf, buf + n, parsed);
  if (r.ec != std::errc() || r.ptr != buf + n) return false;
  v = parsed;
  return true;
}

inline void writeInt(const LWSaveState *s, int32_t v) {
  s->writeI4(s, &v, 1);
}

inline bool readInt(const LWLoadState *s, int32_t &v) {
  int32_t read = 0;
  if (s->readI4(s, &read, 1) != 1) return false;
  v = read;
  return true;
}

inline void writeText(const LWSaveState *s, const std::string &text) {
  s->writeStr(s, text.c_str());
}

// Reads text of up to `max` bytes; false when none could be read.
inline bool readText(const LWLoadState *s, std::string &text, int max = 4096) {
  std::string buf(static_cast<size_t>(max), '\0');
  int n = s->readStr(s, buf.data(), max);
  if (n < 0) return false;
  buf.resize(static_cast<size_t>(n));
  text = std::move(buf);
  return true;
}

inline void writeVec3(const LWSaveState *s, Vec3 v) {
  writeDouble(s, v.x);
  writeDouble(s, v.y);
  writeDouble(s, v.z);
}

// False (and `v` untouched) when three numbers could not be read.
inline bool readVec3(const LWLoadState *s, Vec3 &v) {
  double x, y, z;
  if (!readDouble(s, x) || !readDouble(s, y) || !readDouble(s, z)) return false;
  v = {x, y, z};
  return true;
}

}  // namespace horizel::host::io
