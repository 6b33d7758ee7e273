// "LWXPanel": records the panels servers describe in the current host's PanelStore. The
// host draws nothing; the panels are applied to scene settings and shown as text.
#include "host/core/c_guard.h"
#include "host/core/host_state.h"
#include "host/panel/panel.h"
#include "host/services/standard_services.h"

namespace horizel::host {

namespace {

Panel *panelOf(LWXPanelID id) {
  return panelFromId(id);
}

// Null is the answer both when there is no current host and when the guard steps in on a failure.
// The store comes from part() as a reference, so it needs no null check here, unlike findPart() in
// xpDestroy.
LWXPanelID xpCreate(int type, const LWXPanelControl *controls) {
  return guarded<LWXPanelID>(nullptr, [&]() -> LWXPanelID {
    HostState *host = HostState::current();
    if (!host) return nullptr;
    return reinterpret_cast<LWXPanelID>(host->part<PanelStore>().create(type, controls));
  });
}

// With no current host, or no panel store in it, there is nothing to destroy and the call does
// nothing.
void xpDestroy(LWXPanelID id) {
  guardedVoid([&] {
    if (HostState *host = HostState::current())
      if (PanelStore *store = host->findPart<PanelStore>()) store->destroy(id);
  });
}

void xpDescribe(LWXPanelID id, const LWXPanelDataDesc *data, LWXPanelGetFunc *get,
                LWXPanelSetFunc *set) {
  guardedVoid([&] {
    if (Panel *p = panelOf(id)) p->describe(data, get, set);
  });
}

// The hints go to the panel as a whole, because the control number is dropped.
void xpHint(LWXPanelID id, uint32_t /*control*/, const LWXPanelHint *hints) {
  guardedVoid([&] {
    if (Panel *p = panelOf(id)) p->hint(hints);
  });
}

void xpViewInst(LWXPanelID id, void *inst) {
  guardedVoid([&] {
    if (Panel *p = panelOf(id)) p->viewInstance(inst);
  });
}

void xpSetData(LWXPanelID id, uint32_t control, void *data) {
  guardedVoid([&] {
    if (Panel *p = panelOf(id)) p->setData(control, data);
  });
}

// Null is also the answer for an id that gives no panel, so a caller cannot tell that case from a
// failure inside the guard.
void *xpGetData(LWXPanelID id, uint32_t control) {
  return guarded<void *>(nullptr, [&]() -> void * {
    Panel *p = panelOf(id);
    return p ? p->data(control) : nullptr;
  });
}

// Entries match the fields of LWXPanelFuncs by position, so their order must follow that struct.
LWXPanelFuncs xpanelFuncs = {1,      xpCreate,   xpDestroy, xpDescribe,
                             xpHint, xpViewInst, xpSetData, xpGetData};

}  // namespace

void registerXPanelService(ServiceRegistry &registry) {
  registry.add(LWXPANELFUNCS_GLOBAL, &xpanelFuncs);
}

}  // namespace horizel::host
