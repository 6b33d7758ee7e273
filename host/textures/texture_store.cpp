/*
 * Owns textures and contexts through unique pointers and hands out raw pointers that double as
 * their handles. A handle is looked up by address before it is used, so null or unknown ones are
 * ignored without being read. A texture only borrows its context, which is why a context is
 * detached from the textures before it goes.
 */
#include "host/textures/texture_store.h"

#include <algorithm>

#include "host/core/host_state.h"

namespace horizel::host {

TextureContext *TextureStore::createContext(const LWTxtrParamFuncs &funcs) {
  contexts_.push_back(std::make_unique<TextureContext>(funcs));
  return contexts_.back().get();
}

void TextureStore::destroyContext(TextureContext *context) {
  if (!hasContext(context)) return;
  // Detaching comes first, while the context still exists, so that no texture keeps a pointer to
  // freed memory.
  for (auto &[id, t] : textures_) t->detachContext(context);
  std::erase_if(contexts_, [context](const auto &c) { return c.get() == context; });
}

bool TextureStore::hasContext(const TextureContext *context) const {
  return context && std::any_of(contexts_.begin(), contexts_.end(),
                                [context](const auto &c) { return c.get() == context; });
}

Texture *TextureStore::create(int returnType, const std::string &name, TextureContext *context,
                              void *userData) {
  // An unknown context is dropped and the texture is made without one.
  if (context && !hasContext(context)) context = nullptr;
  auto owned = std::make_unique<Texture>(returnType, name, context, userData);
  Texture *raw = owned.get();
  textures_.emplace(raw, std::move(owned));
  return raw;
}

void TextureStore::destroy(Texture *texture) {
  if (!has(texture)) return;
  texture->removeLayers();
  textures_.erase(texture);
}

bool TextureStore::has(const Texture *texture) const {
  return texture && textures_.count(texture) != 0;
}

bool TextureStore::usesImage(const Image *image) const {
  for (const auto &[id, t] : textures_)
    for (const auto &l : t->layers())
      if (l->image == image) return true;
  return false;
}

TextureStore &textureStore() {
  return HostState::current()->part<TextureStore>();
}

}  // namespace horizel::host
