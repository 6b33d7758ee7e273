/*
 * Works out the process's age from Linux's /proc, and adds up frame timings and ray counts for a
 * two-line report.
 */
#include "render_stats.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace horizel::app {

double secondsSinceProcessStart() {
  // Field 22 of /proc/self/stat is the start time in clock ticks since boot.
  std::ifstream statFile("/proc/self/stat"), uptimeFile("/proc/uptime");
  std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
  double uptime = 0;
  uptimeFile >> uptime;
  // The name in field 2 may itself hold spaces or ")", so counting starts after the last ")",
  // where field 3 comes first.
  size_t afterName = stat.rfind(')');
  if (afterName == std::string::npos || uptime <= 0) return 0;
  std::istringstream fields(stat.substr(afterName + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  const double ticks = double(::sysconf(_SC_CLK_TCK));
  // At 100 ticks a second, a start of 250000 ticks is 2500 s after boot; an uptime of 2500.4 then
  // gives 0.4 s.
  const double started = ticks > 0 ? std::stod(field) / ticks : 0;
  return uptime > started ? uptime - started : 0;
}

void RenderPhases::addFrame(const host::RenderStats &stats, double frameSeconds) {
  render += stats.traceSeconds;
  // Whatever the render call spent outside tracing lands here: 2.0 s with 1.5 s traced adds 0.5 s.
  acceleration += frameSeconds - stats.traceSeconds;
  rays += stats.counts;
}

void RenderPhases::print(std::FILE *out) const {
  std::fprintf(out,
               "time: start-up %.3f s, scene load %.3f s, acceleration build %.3f s, "
               "render %.3f s, output %.3f s\n",
               startup, sceneLoad, acceleration, render, output);
  std::fputs("rays: ", out);
  for (size_t k = 0; k < host::kRayKindCount; ++k)
    std::fprintf(out, "%s%s %llu", k ? ", " : "", host::kRayKinds[k].statsName,
                 (unsigned long long)rays.traced[k]);
  std::fprintf(out, "; module evaluations %llu\n", (unsigned long long)rays.evaluations);
}

}  // namespace horizel::app
