// The textures and texture contexts made through "Texture Functions 3" for one host; they
// live until destroyed or until the host goes.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/core/host_part.h"
#include "host/textures/texture.h"

namespace horizel::host {

class TextureStore : public HostPart {
 public:
  TextureContext *createContext(const LWTxtrParamFuncs &funcs);
  // Releases the per-time records made through the context and detaches its textures.
  void destroyContext(TextureContext *context);
  bool hasContext(const TextureContext *context) const;
  // Contexts alive: each holds callbacks into the module that made it.
  size_t contextCount() const { return contexts_.size(); }

  Texture *create(int returnType, const std::string &name, TextureContext *context, void *userData);
  void destroy(Texture *texture);
  bool has(const Texture *texture) const;
  // Whether any layer of any texture shows the image.
  bool usesImage(const Image *image) const;

 private:
  std::vector<std::unique_ptr<TextureContext>> contexts_;
  std::unordered_map<const Texture *, std::unique_ptr<Texture>> textures_;
};

TextureStore &textureStore();

}  // namespace horizel::host
