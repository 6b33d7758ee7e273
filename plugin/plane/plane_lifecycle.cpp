#include "plane/plane_lifecycle.h"

#include <cstring>
#include <new>

#include "base/host_services.h"
#include "base/server_identity.h"
#include "plane/setting_table.h"

namespace horizel {

namespace {

// Calls `visit(row)` for every channel setting, in the order of the records.
template <class Visit>
void forEachChannelInRecordOrder(Visit visit) {
  for (uint8_t index : kRecordOrder)
    if (kSettings[index].isChannel()) visit(kSettings[index]);
}

void destroyChannels(PlaneInstance &plane) {
  forEachChannelInRecordOrder([&](const SettingRow &row) {
    SurfaceChannel *&channel = plane.*row.member.channel;
    delete channel;
    channel = nullptr;
  });
}

bool makeChannel(PlaneInstance &plane, const SettingRow &row, LWChanGroupID group) {
  const ChannelParameter &parameter = row.channel;
  auto *channel = new (std::nothrow) SurfaceChannel(parameter.name, parameter.valueType,
                                                    parameter.textureType, group, kServerName);
  if (!channel) return false;
  // A host without variant parameters gets a plane all the same, its channels at zero.
  plane.*row.member.channel = channel;
  return true;
}

void setInitialValue(PlaneInstance &plane, const SettingRow &row) {
  switch (row.member.kind) {
    case SettingKind::Double:
      plane.*row.member.real = row.initial;
      break;
    case SettingKind::Integer:
      plane.*row.member.integer = static_cast<int>(row.initial);
      break;
    case SettingKind::Channel: {
      const double value[3] = {row.initial, row.initial, row.initial};
      const LWVParmFuncs *vp = lateServices().vparmFuncs;
      if (vp && vp->setVal) vp->setVal((plane.*row.member.channel)->parameter(), value);
      break;
    }
  }
}

// The channels of one creation pass, then their values. False when a channel could not be
// made; the channels of the pass made before it stay with the plane.
bool makeChannels(PlaneInstance &plane, int pass, LWChanGroupID group) {
  bool ok = true;
  forEachChannelInRecordOrder([&](const SettingRow &row) {
    if (row.pass == pass) ok = ok && makeChannel(plane, row, group);
  });
  if (!ok) return false;
  forEachChannelInRecordOrder([&](const SettingRow &row) {
    if (row.pass == pass) setInitialValue(plane, row);
  });
  return true;
}

}  // namespace

PlaneInstance *makePlane() {
  auto *plane = new (std::nothrow) PlaneInstance;
  if (!plane) return nullptr;
  // 1. The instance's channel group; every channel lives in it.
  LWChanGroupID group = createChannelGroup(kServerName);
  for (const SettingRow &row : kSettings)
    if (!row.isChannel()) setInitialValue(*plane, row);
  // 2. The channels, pass by pass.
  for (int pass = 1; pass <= lastChannelPass(); ++pass) {
    if (!makeChannels(*plane, pass, group)) {
      destroyPlane(plane);
      return nullptr;
    }
  }
  return plane;
}

void destroyPlane(PlaneInstance *plane) {
  if (!plane) return;
  destroyChannels(*plane);
  delete plane;
}

void copyPlane(PlaneInstance &to, const PlaneInstance &from) {
  // 1. Channel contents, parameter onto parameter; each instance keeps its own channels.
  const LWVParmFuncs *vp = lateServices().vparmFuncs;
  forEachChannelInRecordOrder([&](const SettingRow &row) {
    SurfaceChannel *d = to.*row.member.channel;
    const SurfaceChannel *s = from.*row.member.channel;
    if (d && s && vp && vp->copy) vp->copy(d->parameter(), s->parameter());
  });
  // 2. Every other setting, and the description.
  for (const SettingRow &row : kSettings) {
    if (row.member.kind == SettingKind::Double) to.*row.member.real = from.*row.member.real;
    if (row.member.kind == SettingKind::Integer) to.*row.member.integer = from.*row.member.integer;
  }
  std::memcpy(to.description, from.description, sizeof to.description);
}

void advanceChannels(PlaneInstance &plane, double time, int frame) {
  for (const SettingRow &row : kSettings)
    if (row.isChannel())
      if (SurfaceChannel *channel = plane.*row.member.channel) channel->advanceTime(time, frame);
}

void releaseChannels(PlaneInstance &plane) {
  for (const SettingRow &row : kSettings)
    if (row.isChannel())
      if (SurfaceChannel *channel = plane.*row.member.channel) channel->releaseRenderState();
}

}  // namespace horizel
