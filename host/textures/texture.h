// Layered textures.
//
// A texture is a stack of layers, the first at the bottom. Each layer yields a colour and a
// scalar at a shading point, which are composited over what lies below by the layer's
// opacity (an envelope in the layer's own channel group) and blend mode. Procedural layers
// are filtered over the record's `spotSize`, so distant and grazing hits see an average
// instead of aliasing.
//
// Gradient layers may take their input from the texture's context (texture_context.h). The
// per-time records of such layers are made by `newTime` and released when the time changes,
// at `cleanup` and when the texture goes away.
//
// Evaluation only reads: render threads evaluate at once while nothing changes the texture.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/animation/envelopes.h"
#include "host/scene/vec3.h"
#include "host/textures/images.h"
#include "host/textures/texture_context.h"
#include "lwtexture.h"
#include "lwvparm.h"

namespace horizel::host {

struct GradientKey {
  double input = 0;
  Vec3 color;
  double value = 0;
};

class Texture;

struct TextureLayer {
  Texture *owner = nullptr;
  int type = LWTLT_CHECKER;
  ChannelGroup *group = nullptr;  // the layer's own channels
  Envelope *opacity = nullptr;    // "Opacity" in `group`
  int blend = LWTXBLEND_NORMAL;
  bool invert = false;
  Vec3 color{1, 1, 1}, color2{0, 0, 0};  // checker cells / grid lines / noise high use `color`
  double value = 1, value2 = 0;
  // Projection: texture space is centred on `center`, turned by `rotation` (heading, pitch,
  // bank in degrees) and scaled by `size`; planar layers lie across `axis` (0 X, 1 Y, 2 Z).
  Vec3 center{0, 0, 0}, size{1, 1, 1}, rotation{0, 0, 0};
  int axis = 1;
  Vec3 right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};  // from `rotation`
  Image *image = nullptr;                              // image layers
  int octaves = 4;                                     // noise
  double lineWidth = 0.1;                              // grid, as a fraction of a cell
  // Gradient layers.
  GradientInput input = GradientInput::None;
  int inputNumber = 0;     // for context inputs, from 1
  LWTxtrParamDesc desc{};  // the layer's own copy of the context input's descriptor
  std::string inputName, itemName;
  std::vector<GradientKey> keys;  // sorted by input
  // Per-time record of a context input.
  LWGradientTimeData timeData = nullptr;
  bool hasTimeData = false;
  double timeDataTime = 0;

  void setRotation(Vec3 degrees);
};

class Texture {
 public:
  Texture(int returnType, std::string name, TextureContext *context, void *userData)
      : returnType_(returnType), name_(std::move(name)), context_(context), userData_(userData) {}
  Texture(const Texture &) = delete;
  Texture &operator=(const Texture &) = delete;

  int returnType() const { return returnType_; }
  const std::string &name() const { return name_; }
  TextureContext *context() const { return context_; }
  void detachContext(const TextureContext *context);
  // Moves the layers' groups under `group`.
  void setEnvGroup(ChannelGroup *group);
  // The box new layers are fitted to (from the owner's automatic size).
  void setAutoSize(Vec3 min, Vec3 max);

  TextureLayer *addLayer(int type);
  void removeLayers();
  const std::vector<std::unique_ptr<TextureLayer>> &layers() const { return layers_; }
  TextureLayer *nextLayer(const TextureLayer *layer) const;

  // A gradient layer's input by name: the context's inputs first, then the host's own.
  // `item` names the scene item picked for inputs that take one. False, with the reason in
  // `error`, when the name or item is unknown.
  bool setGradientInput(TextureLayer &layer, const std::string &name, const std::string &item,
                        std::string *error);

  void newTime(double time, int frame);
  void cleanup();  // releases the per-time records
  double time() const { return time_; }

  // Composites the layers over `color` and `scalar` at the shading point and returns the
  // combined opacity of the layers.
  double composite(const LWMicropol &mp, Vec3 &color, double &scalar) const;
  // The spatial gradient of the layers' scalar value, by central differences over about
  // the spot size.
  Vec3 gradient(const LWMicropol &mp) const;
  // The C evaluation: colour textures fill three values, scalar ones the first, vector ones
  // the gradient. Returns the combined opacity.
  double evaluate(const LWMicropol &mp, double *value) const;

  // Deep copy of the layers (new groups and envelopes; images shared).
  void copyFrom(const Texture &other);
  void save(const LWSaveState *state) const;
  // Replaces the layers; false, leaving them unchanged, when the data cannot be read.
  bool load(const LWLoadState *state);

  ~Texture();

 private:
  void releaseTimeData(TextureLayer &layer);
  bool sampleLayer(const TextureLayer &layer, const LWMicropol &mp, double previous, Vec3 &color,
                   double &scalar) const;

  int returnType_;
  std::string name_;
  TextureContext *context_;
  void *userData_;
  ChannelGroup *envGroup_ = nullptr;
  std::vector<std::unique_ptr<TextureLayer>> layers_;
  double time_ = 0;
  bool hasAutoSize_ = false;
  Vec3 autoMin_, autoMax_;
};

// Per-time records of context inputs made by paramTime and not yet given to paramCleanup,
// and how many paramTime calls were made, over every host of the process (for leak tests).
size_t liveGradientTimeRecords();
size_t gradientTimeCalls();

inline LWTextureID toId(Texture *t) {
  return reinterpret_cast<LWTextureID>(t);
}
inline Texture *fromId(LWTextureID id) {
  return reinterpret_cast<Texture *>(id);
}
inline LWTLayerID toId(TextureLayer *l) {
  return reinterpret_cast<LWTLayerID>(l);
}
inline TextureLayer *fromId(LWTLayerID id) {
  return reinterpret_cast<TextureLayer *>(id);
}

}  // namespace horizel::host
