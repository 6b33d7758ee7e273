// Prints what the module saves of each volumetric of a scene, in both encodings: the text
// stream as it is, the binary one in hexadecimal. For checking that a change keeps the saved
// bytes (run before and after, compare the output).
//
// usage: saved_data SCENE.json MODULE
#include <cstdio>
#include <exception>

#include "host/render/render_session.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: saved_data SCENE.json MODULE\n");
    return 2;
  }
  try {
    using namespace horizel::host;
    RenderSession session(SceneSource::fromFile(argv[1]), argv[2]);
    for (size_t i = 0; i < session.volumetrics().size(); ++i) {
      const VolumetricInstance &v = *session.volumetrics()[i];
      std::printf("volumetrics[%zu] text:\n%s\n", i, v.save(IoEncoding::Text).c_str());
      std::printf("volumetrics[%zu] binary:\n", i);
      const std::string binary = v.save(IoEncoding::Binary);
      for (size_t b = 0; b < binary.size(); ++b)
        std::printf("%02x%s", unsigned(static_cast<unsigned char>(binary[b])),
                    b % 32 == 31 ? "\n" : "");
      std::printf("\n");
    }
    return 0;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "saved_data: %s\n", e.what());
    return 1;
  }
}
