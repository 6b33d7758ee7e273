// Channel blocks: a channel's host data, value envelopes, layer envelopes and layer images.
#include "channels/channel_block.h"

#include <gtest/gtest.h>

#include "host/states/load_state.h"
#include "host/states/save_state.h"
#include "host/textures/images.h"
#include "persistence_support.h"

namespace horizel {
namespace {

using host::IoEncoding;
using host::LoadState;
using host::SaveState;
using test::kBothEncodings;

// Returns the bytes of one channel block. A depth of 0 afterwards means that each block begun was
// also ended.
std::string saveChannel(const SurfaceChannel &channel, IoEncoding e) {
  SaveState save(e);
  writeChannelBlock(channel, save.record());
  EXPECT_EQ(save.depth(), 0);
  return save.data();
}

// The channel is const although loading changes its content: the parameter and its texture live in
// the host, and the channel leads to them. The depth check also holds for streams that are empty
// or of another version, so the reader must leave whatever block it entered.
void loadChannel(const SurfaceChannel &channel, IoEncoding e, const std::string &data) {
  LoadState load(e, data);
  readChannelBlock(channel, load.record());
  EXPECT_EQ(load.depth(), 0);
}

// Gives one entry per layer in layer order, null for a layer without an image, so that positions
// can be compared as well as images. A channel without a texture gives an empty list.
std::vector<LWImageID> layerImages(test::PlaneFixture &fx, const SurfaceChannel &channel) {
  std::vector<LWImageID> images;
  LWTextureID texture = fx.vparm().getTex(channel.parameter());
  for (LWTLayerID l = texture ? fx.textures().firstLayer(texture) : nullptr; l;
       l = fx.textures().nextLayer(texture, l)) {
    // Reset for each layer, so an image can't carry over from the layer before.
    LWImageID image = nullptr;
    fx.textures().getParam(l, LWTXTAG_IMAGE, &image);
    images.push_back(image);
  }
  return images;
}

TEST(ChannelBlock, OneEnvelopeBlockPerEnvelopedComponent) {
  test::PlaneFixture fx;
  PlaneInstance *plane = fx.make();
  fx.vparm().setState(plane->Kd->parameter(), LWVPSF_ENV);
  fx.vparm().setState(plane->color->parameter(), LWVPSF_ENV);
  // Ks is left without envelopes; Kd has one component and the colour three.
  const std::pair<SurfaceChannel *, int> cases[] = {
      {plane->Ks, 0}, {plane->Kd, 1}, {plane->color, 3}};
  for (const auto &[channel, expected] : cases) {
    // The text encoding lets a find pass over the host's own data to count the blocks.
    LoadState load(IoEncoding::Text, saveChannel(*channel, IoEncoding::Text));
    const LWLoadState *l = load.record();
    // Finding a block also enters it, so the reads below start at its content, with the version
    // first.
    ASSERT_EQ(l->findBlk(l, kChannelBlockList), kVprmId);
    int32_t version = 0;
    EXPECT_EQ(l->readI4(l, &version, 1), 1);
    EXPECT_EQ(version, 256);
    int envelopes = 0;
    // The found block has to be ended before the next search, which then continues behind it. The
    // loop stops at the first answer that is not an envelope block.
    while (l->findBlk(l, kChannelBlockList) == kVenvId) {
      ++envelopes;
      l->endBlk(l);
    }
    EXPECT_EQ(envelopes, expected) << channel->setupName();
  }
}

TEST(ChannelBlock, LayerImagesAreStoredByLayerIndexAndRestored) {
  test::PlaneFixture fx;
  LWImageID tiles = fx.addImage("Tiles"), marble = fx.addImage("Marble");
  PlaneInstance *plane = fx.make();
  LWTextureID texture = fx.texture(*plane->Kd, 4);
  LWTLayerID layer = fx.textures().firstLayer(texture);
  // One step from the first layer is index 1; the two steps below lead on to index 3. Layers 0 and
  // 2 stay without an image, so storing images by their count instead of their index would put
  // them back on the wrong layers.
  layer = fx.textures().nextLayer(texture, layer);
  fx.textures().setParam(layer, LWTXTAG_IMAGE, &tiles);
  layer = fx.textures().nextLayer(texture, fx.textures().nextLayer(texture, layer));
  fx.textures().setParam(layer, LWTXTAG_IMAGE, &marble);
  const std::vector<LWImageID> expected = {nullptr, tiles, nullptr, marble};
  ASSERT_EQ(layerImages(fx, *plane->Kd), expected);

  // Stored as the count 2, then (1, Tiles) and (3, Marble).
  LoadState load(IoEncoding::Text, saveChannel(*plane->Kd, IoEncoding::Text));
  const LWLoadState *l = load.record();
  // The entry with id 0 ends the list. Naming just the reference block makes the search pass over
  // the envelope blocks before it.
  const LWBlockIdent refsOnly[] = {kImageRefsBlock, {0, nullptr}};
  ASSERT_EQ(l->findBlk(l, kChannelBlockList), kVprmId);
  ASSERT_EQ(l->findBlk(l, refsOnly), kIrefId);
  EXPECT_EQ(readValueBlock(l), 2);
  EXPECT_EQ(readValueBlock(l), 1);
  EXPECT_EQ(readImageRef(l), tiles);
  EXPECT_EQ(readValueBlock(l), 3);
  EXPECT_EQ(readImageRef(l), marble);

  for (IoEncoding e : kBothEncodings) {
    // A new plane for each encoding, so images restored in the first pass can't stand in for the
    // second.
    PlaneInstance *fresh = fx.make();
    loadChannel(*fresh->Kd, e, saveChannel(*plane->Kd, e));
    EXPECT_EQ(layerImages(fx, *fresh->Kd), expected) << test::encodingName(e);
  }
}

TEST(ChannelBlock, AnImageNamedLikeASceneImageUpToCaseIsReusedAndNotLoaded) {
  test::PlaneFixture fx;
  LWImageID tiles = fx.addImage("Tiles");
  PlaneInstance *plane = fx.make();
  LWTextureID texture = fx.texture(*plane->Kr, 1);
  fx.textures().setParam(fx.textures().firstLayer(texture), LWTXTAG_IMAGE, &tiles);
  for (IoEncoding e : kBothEncodings) {
    const std::string saved = saveChannel(*plane->Kr, e);
    // Renamed after saving: the stream says "Tiles" while the scene has "TILES", so the match has
    // to ignore case.
    host::fromId(tiles)->setName("TILES");
    size_t imagesBefore = 0;
    for (auto *i = host::imageStore().first(); i; i = host::imageStore().next(i)) ++imagesBefore;
    PlaneInstance *fresh = fx.make();
    loadChannel(*fresh->Kr, e, saved);
    EXPECT_EQ(layerImages(fx, *fresh->Kr), std::vector<LWImageID>{tiles});
    size_t imagesAfter = 0;
    for (auto *i = host::imageStore().first(); i; i = host::imageStore().next(i)) ++imagesAfter;
    // An unchanged count shows that no second image was created beside the one in the scene.
    EXPECT_EQ(imagesAfter, imagesBefore);
    // Set back so that the next encoding also saves the name in its first spelling.
    host::fromId(tiles)->setName("Tiles");
  }
}

TEST(ChannelBlock, ImageReferencesAreReadWhenTheLayerEnvelopesAreMissing) {
  test::PlaneFixture fx;
  LWImageID tiles = fx.addImage("Tiles");
  PlaneInstance *plane = fx.make();
  LWTextureID texture = fx.texture(*plane->Kt, 2);
  LWTLayerID second = fx.textures().nextLayer(texture, fx.textures().firstLayer(texture));
  fx.textures().setParam(second, LWTXTAG_IMAGE, &tiles);
  for (IoEncoding e : kBothEncodings) {
    // A channel block as written, but without its "ImageEnvelope" block.
    SaveState save(e);
    const LWSaveState *s = save.record();
    const int32_t version = kChannelBlockVersion;
    // The parts follow in the order the reader expects: version, host data, image references.
    s->beginBlk(s, &kChannelBlock, 0);
    s->writeI4(s, &version, 1);
    fx.vparm().save(plane->Kt->parameter(), s);
    writeImageRefs(texture, s);
    s->endBlk(s);

    PlaneInstance *fresh = fx.make();
    const test::ChannelContent before = test::contentOf(*fresh->Kt);
    loadChannel(*fresh->Kt, e, save.data());
    EXPECT_EQ(layerImages(fx, *fresh->Kt), (std::vector<LWImageID>{nullptr, tiles}))
        << test::encodingName(e);
    EXPECT_EQ(test::contentOf(*fresh->Kt).values, test::contentOf(*plane->Kt).values);
    // Without this, a load that did nothing could pass the line above if both planes held the same
    // values from the start.
    EXPECT_NE(test::contentOf(*fresh->Kt), before);
  }
}

TEST(ChannelBlock, MissingOrOtherVersionBlocksLeaveTheChannelAlone) {
  test::PlaneFixture fx;
  PlaneInstance *source = fx.make();
  const double value[3] = {0.25, 0.5, 0.75};
  fx.vparm().setVal(source->color->parameter(), value);
  for (IoEncoding e : kBothEncodings) {
    SaveState other(e);
    // One above the version 256 that a channel is saved with; the rest of the block is valid, so
    // the number alone must cause the refusal.
    const int32_t version = 257;
    other.record()->beginBlk(other.record(), &kChannelBlock, 0);
    other.record()->writeI4(other.record(), &version, 1);
    fx.vparm().save(source->color->parameter(), other.record());
    other.record()->endBlk(other.record());
    // The empty stream has no channel block at all.
    const std::string streams[] = {"", other.data()};
    for (const std::string &stream : streams) {
      PlaneInstance *fresh = fx.make();
      // Taken from the new plane before loading, because the content must match what it was, not
      // the saved colour.
      const test::ChannelContent before = test::contentOf(*fresh->color);
      loadChannel(*fresh->color, e, stream);
      EXPECT_EQ(test::contentOf(*fresh->color), before) << test::encodingName(e);
    }
  }
}

}  // namespace
}  // namespace horizel
