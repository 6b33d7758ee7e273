#include "module/activation.h"

#include "module/c_guard.h"
#include "module/host_services.h"
#include "module/plane_instance.h"
#include "render/evaluate.h"
#include "scene/scene_data.h"

namespace horizel {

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
    if (global) lookupHostServices(global);
    return AFUNC_OK;
  });
}

}  // namespace horizel
