// How a surface channel is stored inside a scene data record: the host's own data of the
// channel's variant parameter, the envelopes of its value and, for a textured parameter,
// the envelopes of every texture layer and the images the layers use. Images are stored by
// name with the host's scene data for them; a name already in the scene (ignoring letter
// case) is reused on loading instead of loading the image again.
//
// Every writer and reader goes through the host's save and load states only and reports
// nothing: a reader changes only what it finds and leaves everything else as it was.
#pragma once

#include <cstdint>

#include "channels/surface_channel.h"
#include "lwsdk.h"

namespace horizel {

inline constexpr uint32_t kVprmId = LWID_('V', 'P', 'R', 'M');
inline constexpr uint32_t kVenvId = LWID_('V', 'E', 'N', 'V');
inline constexpr uint32_t kIenvId = LWID_('I', 'E', 'N', 'V');
inline constexpr uint32_t kIrefId = LWID_('I', 'R', 'E', 'F');
inline constexpr uint32_t kIvalId = LWID_('I', 'V', 'A', 'L');
inline constexpr uint32_t kIdatId = LWID_('I', 'D', 'A', 'T');

inline constexpr LWBlockIdent kChannelBlock{kVprmId, "Vparam"};
inline constexpr LWBlockIdent kValueEnvelopeBlock{kVenvId, "VparamEnv"};
inline constexpr LWBlockIdent kLayerEnvelopesBlock{kIenvId, "ImageEnvelope"};
inline constexpr LWBlockIdent kLayerEnvelopeDataBlock{kIenvId, "ImageEnvelopeData"};
inline constexpr LWBlockIdent kImageRefsBlock{kIrefId, "ImageRef"};
inline constexpr LWBlockIdent kValueBlock{kIvalId, "ImageRefValue"};
inline constexpr LWBlockIdent kImageRefBlock{kIdatId, "ImageRefData"};

// The lists handed to findBlk, each ended by a null entry.
extern const LWBlockIdent kChannelBlockList[3];
extern const LWBlockIdent kImageBlockList[6];

// Version written first in a channel block and in an image reference.
inline constexpr int32_t kChannelBlockVersion = 256;

// One channel block ("VPRM"). The reader leaves the parameter unchanged when the block is
// missing or of another version.
void writeChannelBlock(const SurfaceChannel &channel, const LWSaveState *state);
void readChannelBlock(const SurfaceChannel &channel, const LWLoadState *state);

// The envelopes of the texture's layers ("ImageEnvelope"). When the block is missing and
// the find meets the image references ("ImageRef") instead, that block is left entered and
// its ID returned, so that readImageRefs can still read it; otherwise returns 0.
void writeLayerEnvelopes(LWTextureID texture, const LWSaveState *state);
uint32_t readLayerEnvelopes(LWTextureID texture, const LWLoadState *state);

// The images of the texture's layers ("ImageRef"). `entered` is kIrefId when the block has
// already been entered (as readLayerEnvelopes reports), 0 to look for it.
void writeImageRefs(LWTextureID texture, const LWSaveState *state);
void readImageRefs(LWTextureID texture, const LWLoadState *state, uint32_t entered = 0);

// One image reference ("IDAT"). The reader gives null for a missing or unreadable
// reference, one of another version or one that holds no image.
void writeImageRef(const LWSaveState *state, LWImageID image);
LWImageID readImageRef(const LWLoadState *state);

// One 32-bit value in an "IVAL" block; a missing block reads as 0.
void writeValueBlock(const LWSaveState *state, int32_t value);
int32_t readValueBlock(const LWLoadState *state);

// The scene's first image whose name equals `name` ignoring the case of ASCII letters.
LWImageID findImageByName(const char *name);

}  // namespace horizel
