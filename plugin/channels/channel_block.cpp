/*
 * Saves a surface channel as nested blocks through the host's save and load states, and reads it
 * back. writeChannelBlock and readChannelBlock drive the rest: first the variant parameter, then
 * its envelopes, then, for a textured parameter, the layer envelopes and the image references.
 * Both sides take these steps in the same order, so a change to one needs the matching change to
 * the other. A block that a reader enters must be ended on every path, early returns included.
 */
#include "channels/channel_block.h"

#include "base/host_services.h"

namespace horizel {

const LWBlockIdent kChannelBlockList[3] = {kChannelBlock, kValueEnvelopeBlock, {0, nullptr}};
// One list serves all levels below the texture, so a reader can meet any of these blocks and has
// to compare the returned id with the one it wants.
const LWBlockIdent kImageBlockList[6] = {kImageRefsBlock,         kValueBlock,
                                         kImageRefBlock,          kLayerEnvelopesBlock,
                                         kLayerEnvelopeDataBlock, {0, nullptr}};

namespace {

constexpr int kImageNameMax = 512;

// Folds only the letters A to Z, whatever the locale; other bytes must match exactly. "Rock.TGA"
// equals "rock.tga".
bool equalIgnoringCase(const char *a, const char *b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (; *a && *b; ++a, ++b)
    if (lower(*a) != lower(*b)) return false;
  // At least one string has ended here, so they are equal only if both have: "sky" and "sky2"
  // differ at this point.
  return *a == *b;
}

// Calls `visit(envelope)` for every envelope of the texture's layers, layer after layer
// and, within a layer, channel after channel of the layer's envelope group.
template <class Visit>
void forEachLayerEnvelope(LWTextureID texture, Visit visit) {
  // If a needed service or function is missing, nothing is visited, so a count made with this walk
  // is then 0.
  const HostServices &late = lookupLateServices();
  const LWTextureFuncs *tx = late.textureFuncs;
  const LWChannelInfo *ci = late.channelInfo;
  if (!texture || !tx || !tx->firstLayer || !tx->nextLayer || !tx->layerEnvGroup || !ci ||
      !ci->nextChannel || !ci->channelEnvelope)
    return;
  for (LWTLayerID layer = tx->firstLayer(texture); layer; layer = tx->nextLayer(texture, layer)) {
    LWChanGroupID group = tx->layerEnvGroup(layer);
    if (!group) continue;
    for (LWChannelID ch = ci->nextChannel(group, nullptr); ch; ch = ci->nextChannel(group, ch))
      if (LWEnvelopeID envelope = ci->channelEnvelope(ch)) visit(envelope);
  }
}

// The layer's image, or null when the layer has none or its image cannot be read.
LWImageID layerImage(const LWTextureFuncs *tx, LWTLayerID layer) {
  LWImageID image = nullptr;
  if (!tx->getParam || !tx->getParam(layer, LWTXTAG_IMAGE, &image)) return nullptr;
  return image;
}

// The block is written even when the envelope service cannot save, and is then empty, so the
// number of blocks does not depend on the service.
void saveEnvelope(const LWSaveState *state, const LWBlockIdent &ident, LWEnvelopeID envelope) {
  const LWEnvelopeFuncs *envelopeFuncs = lookupLateServices().envelopeFuncs;
  state->beginBlk(state, &ident, 0);
  if (envelopeFuncs && envelopeFuncs->save) envelopeFuncs->save(envelope, state);
  state->endBlk(state);
}

// Finds the next block of `list`; when it is `wanted`, loads the envelope from it. The
// block (or the failed find) is ended either way.
void loadEnvelope(const LWLoadState *state, const LWBlockIdent *list, uint32_t wanted,
                  LWEnvelopeID envelope) {
  if (state->findBlk(state, list) == wanted) {
    const LWEnvelopeFuncs *envelopeFuncs = lookupLateServices().envelopeFuncs;
    if (envelopeFuncs && envelopeFuncs->load) envelopeFuncs->load(envelope, state);
  }
  state->endBlk(state);
}

}  // namespace

void writeValueBlock(const LWSaveState *state, int32_t value) {
  state->beginBlk(state, &kValueBlock, 0);
  state->writeI4(state, &value, 1);
  state->endBlk(state);
}

// Gives 0 when the next block found is not a value block or its number cannot be read. Callers
// cannot tell this from a stored 0, which is a valid layer index as well as an empty count.
int32_t readValueBlock(const LWLoadState *state) {
  int32_t value = 0;
  if (state->findBlk(state, kImageBlockList) == kIvalId) {
    int32_t read = 0;
    if (state->readI4(state, &read, 1) == 1) value = read;
  }
  state->endBlk(state);
  return value;
}

// The first match in the host's order wins when several names differ only in case.
LWImageID findImageByName(const char *name) {
  const LWImageList *images = lookupLateServices().imageList;
  if (!name || !images || !images->first || !images->next || !images->name) return nullptr;
  for (LWImageID image = images->first(); image; image = images->next(image)) {
    const char *candidate = images->name(image);
    if (candidate && equalIgnoringCase(candidate, name)) return image;
  }
  return nullptr;
}

void writeImageRef(const LWSaveState *state, LWImageID image) {
  const LWImageList *images = lookupLateServices().imageList;
  const int32_t version = kChannelBlockVersion;
  // The writer stores 1 here; readImageRef takes 0 to mean that there is no image.
  const int16_t flag = 1;
  const char *name = images && images->name ? images->name(image) : nullptr;
  state->beginBlk(state, &kImageRefBlock, 0);
  state->writeI4(state, &version, 1);
  state->writeI2(state, &flag, 1);
  state->writeStr(state, name ? name : "");
  // The scene data must come directly after the name, because readImageRef hands the state to
  // sceneLoad at that point.
  if (images && images->sceneSave) images->sceneSave(state, image);
  state->endBlk(state);
}

LWImageID readImageRef(const LWLoadState *state) {
  if (state->findBlk(state, kImageBlockList) != kIdatId) {
    state->endBlk(state);
    return nullptr;
  }
  int32_t version = 0;
  if (state->readI4(state, &version, 1) != 1) version = 0;
  if (version != kChannelBlockVersion) {
    state->endBlk(state);
    return nullptr;
  }
  int16_t flag = 0;
  if (state->readI2(state, &flag, 1) != 1) flag = 0;
  // Terminated whatever the host delivers.
  char name[kImageNameMax] = {};
  // A failed read may have left part of a name in the buffer, so it is emptied.
  if (state->readStr(state, name, kImageNameMax) <= 0) name[0] = '\0';
  name[kImageNameMax - 1] = '\0';
  if (flag == 0) {
    state->endBlk(state);
    return nullptr;
  }
  // An image the host already holds under this name is used as it is; only without a match is one
  // loaded from the stored scene data.
  LWImageID image = findImageByName(name);
  if (!image) {
    const LWImageList *images = lookupLateServices().imageList;
    if (images && images->sceneLoad) image = images->sceneLoad(state);
  }
  state->endBlk(state);  // skips the stored scene data of an image found by name
  return image;
}

void writeLayerEnvelopes(LWTextureID texture, const LWSaveState *state) {
  state->beginBlk(state, &kLayerEnvelopesBlock, 0);
  int32_t count = 0;
  // The count stands before the envelopes in the block, so the layers are walked twice: once to
  // count, once to save.
  forEachLayerEnvelope(texture, [&](LWEnvelopeID) { ++count; });
  writeValueBlock(state, count);
  forEachLayerEnvelope(texture, [&](LWEnvelopeID envelope) {
    saveEnvelope(state, kLayerEnvelopeDataBlock, envelope);
  });
  state->endBlk(state);
}

// Returns kIrefId with that block still entered, or 0 with its own block ended. The caller must
// pass the result to readImageRefs, which then reads on inside the entered block and ends it.
uint32_t readLayerEnvelopes(LWTextureID texture, const LWLoadState *state) {
  uint32_t found = state->findBlk(state, kImageBlockList);
  // The image references follow the layer envelopes: meeting them means the envelopes are
  // missing. Keep them entered for their reader rather than skipping them.
  if (found == kIrefId) return kIrefId;
  if (found != kIenvId) {
    state->endBlk(state);
    return 0;
  }
  readValueBlock(state);  // the stored count; the walk below decides what is read
  forEachLayerEnvelope(texture, [&](LWEnvelopeID envelope) {
    loadEnvelope(state, kImageBlockList, kIenvId, envelope);
  });
  state->endBlk(state);
  return 0;
}

void writeImageRefs(LWTextureID texture, const LWSaveState *state) {
  const LWTextureFuncs *tx = lookupLateServices().textureFuncs;
  state->beginBlk(state, &kImageRefsBlock, 0);
  int32_t count = 0;
  const bool walkable = texture && tx && tx->firstLayer && tx->nextLayer;
  if (walkable)
    for (LWTLayerID layer = tx->firstLayer(texture); layer; layer = tx->nextLayer(texture, layer))
      if (layerImage(tx, layer)) ++count;
  writeValueBlock(state, count);
  // A count other than 0 implies that the walk was possible, so tx and its functions need no
  // second test here.
  if (count != 0) {
    // Counts every layer, also those without an image. For three layers of which the first and
    // third have images, the block holds the count 2, index 0 and its reference, then index 2 and
    // its reference.
    int32_t index = 0;
    for (LWTLayerID layer = tx->firstLayer(texture); layer;
         layer = tx->nextLayer(texture, layer), ++index) {
      if (LWImageID image = layerImage(tx, layer)) {
        writeValueBlock(state, index);
        writeImageRef(state, image);
      }
    }
  }
  state->endBlk(state);
}

void readImageRefs(LWTextureID texture, const LWLoadState *state, uint32_t entered) {
  // When readLayerEnvelopes has already entered the block, a second findBlk would search inside
  // it, so the search is skipped.
  if (entered != kIrefId && state->findBlk(state, kImageBlockList) != kIrefId) {
    state->endBlk(state);
    return;
  }
  const int32_t count = readValueBlock(state);
  const LWTextureFuncs *tx = lookupLateServices().textureFuncs;
  // A count of zero or below stores no reference.
  if (count <= 0 || !texture || !tx || !tx->firstLayer || !tx->nextLayer) {
    state->endBlk(state);
    return;
  }
  // The layers are walked once, forwards, so the stored indices must ascend. With count 2 and
  // indices 0 and 2, layer 0 takes the first reference, layer 1 is passed over and layer 2 takes
  // the second. If the texture has fewer layers than an index asks for, the walk ends and the
  // remaining references go unused.
  int32_t want = readValueBlock(state);
  int32_t done = 0;
  int32_t index = 0;
  for (LWTLayerID layer = tx->firstLayer(texture); layer;
       layer = tx->nextLayer(texture, layer), ++index) {
    if (index != want) continue;
    LWImageID image = readImageRef(state);
    // Set even when the reference yielded null, so the layer does not silently keep the image it
    // had.
    if (tx->setParam) tx->setParam(layer, LWTXTAG_IMAGE, &image);
    // Leaves before reading another index, since none is stored after the last reference.
    if (++done >= count) break;
    want = readValueBlock(state);
  }
  state->endBlk(state);
}

void writeChannelBlock(const SurfaceChannel &channel, const LWSaveState *state) {
  const HostServices &late = lookupLateServices();
  const LWVParmFuncs *vp = late.vparmFuncs;
  LWVParmID parameter = channel.parameter();
  const int32_t version = kChannelBlockVersion;
  state->beginBlk(state, &kChannelBlock, 0);
  state->writeI4(state, &version, 1);
  // Without the service or a parameter, the block holds nothing but the version.
  if (vp && parameter) {
    if (vp->save) vp->save(parameter, state);
    LWEnvelopeID envelopes[3] = {nullptr, nullptr, nullptr};
    if (vp->getEnv) vp->getEnv(parameter, envelopes);
    if (envelopes[0]) saveEnvelope(state, kValueEnvelopeBlock, envelopes[0]);
    // The second and third envelopes are saved only as a pair, after the first; readChannelBlock
    // applies the same test.
    if (envelopes[1] && envelopes[2]) {
      saveEnvelope(state, kValueEnvelopeBlock, envelopes[1]);
      saveEnvelope(state, kValueEnvelopeBlock, envelopes[2]);
    }
    if (vp->getState && (vp->getState(parameter) & LWVPSF_TEX)) {
      // A null texture still gets both blocks, each with a count of 0.
      LWTextureID texture = vp->getTex ? vp->getTex(parameter) : nullptr;
      writeLayerEnvelopes(texture, state);
      writeImageRefs(texture, state);
    }
  }
  state->endBlk(state);
}

void readChannelBlock(const SurfaceChannel &channel, const LWLoadState *state) {
  if (state->findBlk(state, kChannelBlockList) != kVprmId) {
    state->endBlk(state);
    return;
  }
  int32_t version = 0;
  if (state->readI4(state, &version, 1) != 1) version = 0;
  const LWVParmFuncs *vp = lookupLateServices().vparmFuncs;
  LWVParmID parameter = channel.parameter();
  if (version != kChannelBlockVersion || !vp || !parameter) {
    state->endBlk(state);
    return;
  }
  // The parameter is loaded before its envelopes, state and texture are asked for, so it is the
  // parameter as loaded that decides which further blocks are looked for.
  if (vp->load) vp->load(parameter, state);
  LWEnvelopeID envelopes[3] = {nullptr, nullptr, nullptr};
  if (vp->getEnv) vp->getEnv(parameter, envelopes);
  if (envelopes[0]) loadEnvelope(state, kChannelBlockList, kVenvId, envelopes[0]);
  if (envelopes[1] && envelopes[2]) {
    loadEnvelope(state, kChannelBlockList, kVenvId, envelopes[1]);
    loadEnvelope(state, kChannelBlockList, kVenvId, envelopes[2]);
  }
  if (vp->getState && (vp->getState(parameter) & LWVPSF_TEX)) {
    LWTextureID texture = vp->getTex ? vp->getTex(parameter) : nullptr;
    uint32_t entered = readLayerEnvelopes(texture, state);
    readImageRefs(texture, state, entered);
  }
  state->endBlk(state);
}

}  // namespace horizel
