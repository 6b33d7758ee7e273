/*
 * Connects the module to the host. activateHandler fills the host's handler record with the
 * rendering and instance callbacks and then looks up the services, while activateInterface builds
 * an options panel bound to the instance in the host's interface record. Both test the version
 * before they touch the record, whose layout depends on it.
 */
#include "module/activation.h"

#include "base/c_guard.h"
#include "base/host_services.h"
#include "module/handler_callbacks.h"
#include "module/panel_callbacks.h"
#include "panel/options_panel.h"

namespace horizel {

namespace {

// The panel of `plane` made with `panels`, or null.
LWXPanelID buildOptionsPanel(const LWXPanelFuncs *panels, PlaneInstance *plane) {
  if (!panels || !panels->create) return nullptr;
  LWXPanelID panel = panels->create(LWXP_VIEW, kPanelControls.data());
  if (!panel) return nullptr;
  // Only create is required; a missing optional function just leaves out its step, and the panel
  // is still returned.
  if (panels->hint) panels->hint(panel, 0, panelHints());
  if (panels->describe) panels->describe(panel, kPanelData.data(), &getPanelValue, &setPanelValue);
  if (panels->viewInst) panels->viewInst(panel, plane);
  // The plane is attached as the panel's data 0 as well as its view instance.
  if (panels->setData) panels->setData(panel, 0, plane);
  return panel;
}

}  // namespace

int activateHandler(int version, GlobalFunc *global, void *local, void * /*serverData*/) {
  return guarded<int>(AFUNC_BADGLOBAL, [&]() -> int {
    if (version != LWVOLUMETRIC_VERSION) return AFUNC_BADVERSION;
    auto *handler = static_cast<LWVolumetricHandler *>(local);
    if (!handler) return AFUNC_BADLOCAL;
    // `inst->priv` stays as the host set it.
    handler->inst->create = createInstance;
    handler->inst->destroy = destroyInstance;
    handler->inst->copy = copyInstance;
    handler->inst->load = loadInstance;
    handler->inst->save = saveInstance;
    handler->inst->descln = describeInstance;
    if (handler->item) {
      handler->item->useItems = useItems;
      handler->item->changeID = changeID;
    }
    handler->rend->init = initRender;
    handler->rend->cleanup = cleanupRender;
    handler->rend->newTime = newTime;
    handler->evaluate = evaluate;
    handler->flags = handlerFlags;
    // A null global skips the lookup but still answers AFUNC_OK, with the callbacks already in
    // place.
    if (global) lookupHostServices(global);
    return AFUNC_OK;
  });
}

int activateInterface(int version, GlobalFunc *global, void *local, void * /*serverData*/) {
  return guarded<int>(AFUNC_BADLOCAL, [&]() -> int {
    if (version != LWVOLUMETRIC_VERSION) return AFUNC_BADVERSION;
    const LWXPanelFuncs *panels = lookupPanelService(global);
    auto *ui = static_cast<LWInterface *>(local);
    if (!ui) return AFUNC_OK;
    // A null panel is a normal outcome here: the interface is still reported as activated.
    ui->panel = buildOptionsPanel(panels, static_cast<PlaneInstance *>(ui->inst));
    ui->options = nullptr;
    ui->command = nullptr;
    return AFUNC_OK;
  });
}

}  // namespace horizel
