/*
 * Makes planes through the activated handler's records, turns their settings and channels into
 * values that can be compared, fills them with random content and passes them through the save and
 * load callbacks. Plain settings are reached through the member pointers in the rows of kSettings,
 * channels through host services. Those services are looked up in the current host at the moment
 * of use, so a host must exist before a channel is read or changed. PlaneFixture provides that
 * host and keeps a list of its planes, which its destructor destroys.
 */
#include "persistence_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "host/states/load_state.h"
#include "host/textures/images.h"
#include "module/handler_callbacks.h"

namespace horizel::test {

// The row's distance from the start of kSettings is the index, so `values` runs parallel to the
// table. A wrong name fails the test but still yields a reference: an unknown name gets entry 0, a
// channel's name the entry of that channel.
double &PlainSettings::operator[](std::string_view name) {
  const SettingRow *row = settingNamed(name);
  EXPECT_TRUE(row && !row->isChannel()) << name;
  return values[row ? row - kSettings : 0];
}

std::ostream &operator<<(std::ostream &out, const PlainSettings &s) {
  for (size_t i = 0; i < kSettingCount; ++i)
    if (!kSettings[i].isChannel()) out << kSettings[i].name << "=" << s.values[i] << " ";
  return out;
}

// An int converts to double without loss, so callers may compare results with ==. A channel row
// fails the test and gives 0.
double plainValue(const PlaneInstance &p, const SettingRow &row) {
  if (row.member.kind == SettingKind::Double) return p.*row.member.real;
  if (row.member.kind == SettingKind::Integer) return p.*row.member.integer;
  ADD_FAILURE() << row.name << " is a channel";
  return 0;
}

// A channel row matches neither branch and leaves the plane as it was. For an integer setting the
// fraction is cut off, so 2.9 is stored as 2.
void setPlainValue(PlaneInstance &p, const SettingRow &row, double value) {
  if (row.member.kind == SettingKind::Double) p.*row.member.real = value;
  if (row.member.kind == SettingKind::Integer) p.*row.member.integer = static_cast<int>(value);
}

PlainSettings plainOf(const PlaneInstance &p) {
  PlainSettings s;
  for (size_t i = 0; i < kSettingCount; ++i)
    if (!kSettings[i].isChannel()) s.values[i] = plainValue(p, kSettings[i]);
  return s;
}

// An integer starting at 4 becomes 5 to 16. A real number is drawn from the inner part of its
// range, 0.05 to 0.95 of the way from low to high; a missing limit is replaced by the initial
// value minus or plus 10.
double otherValue(const SettingRow &row, std::mt19937 &rng) {
  std::uniform_real_distribution<double> unit(0.05, 0.95);
  if (row.member.kind == SettingKind::Integer) {
    if (std::string_view(row.control) == "iBoolean") return row.initial == 0 ? 1 : 0;
    return row.initial + 1 + static_cast<int>(rng() % 12);
  }
  const double low = row.min ? *row.min : row.initial - 10;
  const double high = row.max ? *row.max : row.initial + 10;
  double value = low + (high - low) * unit(rng);
  // With no limits and an initial value of 1 the range is -9 to 11, and a draw of 0.5 lands on 1
  // again; it is then moved to (1 + 11) / 2 = 6.
  if (value == row.initial) value = (value + high) / 2;
  return value;
}

// Walks kRecordOrder, not the table, so the order is that of the records. channelsOf() builds on
// this list, so index i means the same channel in both results.
std::vector<const SettingRow *> channelRows() {
  std::vector<const SettingRow *> rows;
  for (uint8_t index : kRecordOrder)
    if (kSettings[index].isChannel()) rows.push_back(&kSettings[index]);
  return rows;
}

std::vector<SurfaceChannel *> channelsOf(PlaneInstance &p) {
  std::vector<SurfaceChannel *> channels;
  for (const SettingRow *row : channelRows()) channels.push_back(p.*row->member.channel);
  return channels;
}

namespace {
// randomize() puts its envelope keys at time 1.0, so these times lie on both sides of them.
const double kTimes[] = {0.0, 0.4, 1.3};

const void *service(const char *name) {
  return host::Host::current()->services().lookup(name);
}
}  // namespace

// Equality of two results also compares the vectors' lengths, so a missing layer or envelope shows
// as a difference even when the remaining values agree.
ChannelContent contentOf(const SurfaceChannel &channel) {
  const auto *vp = static_cast<const LWVParmFuncs *>(service(LWVPARMFUNCS_GLOBAL));
  const auto *tx = static_cast<const LWTextureFuncs *>(service(LWTEXTUREFUNCS_GLOBAL));
  const auto *ci = static_cast<const LWChannelInfo *>(service(LWCHANNELINFO_GLOBAL));
  const auto *envelopeFuncs = static_cast<const LWEnvelopeFuncs *>(service(LWENVELOPEFUNCS_GLOBAL));
  ChannelContent c;
  LWVParmID parm = channel.parameter();
  c.state = vp->getState(parm);
  for (double t : kTimes) {
    // Cleared for each time, so components that a one-value parameter leaves unwritten compare as
    // 0.
    double v[3] = {0, 0, 0};
    vp->getVal(parm, t, nullptr, v);
    c.values.insert(c.values.end(), v, v + 3);
  }
  if (LWTextureID texture = vp->getTex(parm)) {
    for (LWTLayerID l = tx->firstLayer(texture); l; l = tx->nextLayer(texture, l)) {
      // Pushed even when it stays null, which keeps one entry per layer and so the position of
      // layers without an image.
      LWImageID image = nullptr;
      tx->getParam(l, LWTXTAG_IMAGE, &image);
      c.layerImages.push_back(image);
      LWChanGroupID group = tx->layerEnvGroup(l);
      for (LWChannelID ch = group ? ci->nextChannel(group, nullptr) : nullptr; ch;
           ch = ci->nextChannel(group, ch))
        if (LWEnvelopeID e = ci->channelEnvelope(ch))
          for (double t : kTimes) c.layerOpacity.push_back(envelopeFuncs->evaluate(e, t));
    }
  }
  return c;
}

// Fills the records that make() and destroy() call. host_ is declared before records_ and planes_,
// so it is there for the activation and outlives the destructor's loop.
PlaneFixture::PlaneFixture() {
  EXPECT_EQ(activateHandler(records_), AFUNC_OK);
}

PlaneFixture::~PlaneFixture() {
  for (PlaneInstance *p : planes_) records_.inst.destroy(p);
}

PlaneInstance *PlaneFixture::make() {
  auto *p = static_cast<PlaneInstance *>(records_.inst.create(nullptr, nullptr, nullptr));
  EXPECT_NE(p, nullptr);
  if (p) planes_.push_back(p);
  return p;
}

// Taken off the list first, so the destructor doesn't destroy it a second time. A pointer that
// isn't on the list is ignored.
void PlaneFixture::destroy(PlaneInstance *p) {
  auto it = std::find(planes_.begin(), planes_.end(), p);
  if (it == planes_.end()) return;
  planes_.erase(it);
  records_.inst.destroy(p);
}

const LWVParmFuncs &PlaneFixture::vparm() const {
  return *static_cast<const LWVParmFuncs *>(service(LWVPARMFUNCS_GLOBAL));
}
const LWEnvelopeFuncs &PlaneFixture::envelopes() const {
  return *static_cast<const LWEnvelopeFuncs *>(service(LWENVELOPEFUNCS_GLOBAL));
}
const LWTextureFuncs &PlaneFixture::textures() const {
  return *static_cast<const LWTextureFuncs *>(service(LWTEXTUREFUNCS_GLOBAL));
}
const LWChannelInfo &PlaneFixture::channelInfo() const {
  return *static_cast<const LWChannelInfo *>(service(LWCHANNELINFO_GLOBAL));
}

// A uniform grey image of 4 by 4 pixels with three floats each, 48 in all.
LWImageID PlaneFixture::addImage(const std::string &name) {
  std::vector<float> rgb(4 * 4 * 3, 0.5f);
  return host::toId(host::imageStore().add(name, 4, 4, std::move(rgb)));
}

LWTextureID PlaneFixture::texture(SurfaceChannel &channel, int layers) {
  LWVParmID parm = channel.parameter();
  // Adds the texture bit to the present state, so an envelope bit set earlier survives.
  vparm().setState(parm, vparm().getState(parm) | LWVPSF_TEX);
  LWTextureID texture = vparm().getTex(parm);
  for (int i = 0; i < layers; ++i) textures().layerAdd(texture, LWTLT_CHECKER);
  return texture;
}

// One generator feeds all the choices, so an added, removed or reordered draw changes everything
// that follows it for the same seed.
void PlaneFixture::randomize(PlaneInstance &p, unsigned seed,
                             const std::vector<LWImageID> &images) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const SettingRow &row : kSettings)
    if (!row.isChannel()) setPlainValue(p, row, otherValue(row, rng));
  for (SurfaceChannel *channel : channelsOf(p)) {
    LWVParmID parm = channel->parameter();
    // The braces fix the order of the three draws from left to right; as function arguments their
    // order would be unspecified.
    const double value[3] = {unit(rng), unit(rng), unit(rng)};
    vparm().setVal(parm, value);
    if (rng() % 3 == 0) {
      vparm().setState(parm, vparm().getState(parm) | LWVPSF_ENV);
      // Starts as nulls so that slots getEnv leaves unfilled are skipped below.
      LWEnvelopeID valueEnvelopes[3] = {nullptr, nullptr, nullptr};
      vparm().getEnv(parm, valueEnvelopes);
      for (LWEnvelopeID e : valueEnvelopes)
        if (e) envelopes().createKey(e, 1.0, unit(rng));
    }
    if (channel->textureType() != LWVPTX_NONE && rng() % 2 == 0) {
      LWTextureID tex = texture(*channel, 1 + int(rng() % 3));
      for (LWTLayerID l = textures().firstLayer(tex); l; l = textures().nextLayer(tex, l)) {
        // The test for an empty list comes first and guards the remainder below against a division
        // by zero.
        if (!images.empty() && rng() % 2 == 0) {
          LWImageID image = images[rng() % images.size()];
          textures().setParam(l, LWTXTAG_IMAGE, &image);
        }
        LWChanGroupID group = textures().layerEnvGroup(l);
        for (LWChannelID ch = group ? channelInfo().nextChannel(group, nullptr) : nullptr; ch;
             ch = channelInfo().nextChannel(group, ch))
          if (LWEnvelopeID e = channelInfo().channelEnvelope(ch))
            envelopes().createKey(e, 1.0, unit(rng));
      }
    }
  }
}

// Uses EXPECT because ASSERT returns without a value and doesn't compile in a function that
// returns a string.
std::string saveInstanceTo(PlaneInstance *p, host::IoEncoding encoding) {
  host::SaveState state(encoding);
  EXPECT_EQ(saveInstance(p, state.record()), nullptr);
  EXPECT_EQ(state.depth(), 0);
  return state.data();
}

void loadInstanceFrom(PlaneInstance *p, host::IoEncoding encoding, const std::string &data) {
  host::LoadState state(encoding, data);
  EXPECT_EQ(loadInstance(p, state.record()), nullptr);
}

const char *encodingName(host::IoEncoding e) {
  return e == host::IoEncoding::Binary ? "binary" : "text";
}

}  // namespace horizel::test
