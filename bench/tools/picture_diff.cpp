// Compares two pictures of the same size: prints the mean absolute difference of their
// linear colour values and the largest one, and fails when the mean reaches a threshold.
//
// usage: picture_diff A B [THRESHOLD]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "host/pictures/image_output.h"

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: picture_diff A B [THRESHOLD]\n");
    return 2;
  }
  try {
    const horizel::host::Picture a = horizel::host::readPicture(argv[1]);
    const horizel::host::Picture b = horizel::host::readPicture(argv[2]);
    if (a.width != b.width || a.height != b.height) {
      std::fprintf(stderr, "picture_diff: %dx%d vs %dx%d\n", a.width, a.height, b.width, b.height);
      return 2;
    }
    double sum = 0, largest = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
      double d = std::fabs(double(a.pixels[i]) - double(b.pixels[i]));
      sum += d;
      largest = std::max(largest, d);
    }
    const double mean = sum / double(a.pixels.size());
    std::printf("mean absolute difference %.5f, largest %.5f\n", mean, largest);
    const double threshold = argc > 3 ? std::atof(argv[3]) : 0.005;
    return mean < threshold ? 0 : 1;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "picture_diff: %s\n", e.what());
    return 2;
  }
}
