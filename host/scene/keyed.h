// A value that may be keyed over time: constant without keys, linear between keys, held
// before the first and after the last.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

namespace horizel::host {

template <class T>
struct Keyed {
  T value{};                               // used when there are no keys
  std::vector<std::pair<double, T>> keys;  // (time, value), sorted by time

  Keyed() = default;
  Keyed(T v) : value(v) {}  // NOLINT: a constant converts implicitly

  T at(double time) const {
    if (keys.empty()) return value;
    if (time <= keys.front().first) return keys.front().second;
    if (time >= keys.back().first) return keys.back().second;
    auto hi = std::upper_bound(keys.begin(), keys.end(), time,
                               [](double t, const auto &k) { return t < k.first; });
    auto lo = hi - 1;
    double span = hi->first - lo->first;
    double f = span > 0 ? (time - lo->first) / span : 0.0;
    return lo->second + (hi->second - lo->second) * f;
  }
  bool animated() const { return keys.size() > 1; }
  void addKey(double time, T v) {
    auto it = std::lower_bound(keys.begin(), keys.end(), time,
                               [](const auto &k, double t) { return k.first < t; });
    if (it != keys.end() && it->first == time)
      it->second = v;
    else
      keys.insert(it, {time, v});
  }
};

}  // namespace horizel::host
