// "LW Object Info 4" over the current host's scene: mesh access with weight maps, and light
// exclusion. `meshInfo`, `pntVSelect`, `pntVGet` and `excluded` run on render threads for
// every shaded point, so mesh access records come from a small per-thread pool and nothing
// on that path allocates unless the pool is exhausted. A mesh access is destroyed on the
// thread that asked for it.
#include "host/services/info/object_info_service.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "host/core/c_guard.h"
#include "host/core/host_state.h"
#include "host/services/standard_services.h"

namespace horizel::host {

namespace {

// Weight map handles: the index into the table plus one, above this base.
constexpr uintptr_t kWeightMapHandleBase = 0x50000000u;

struct WeightMapKey {
  size_t object;
  std::string name;
};

struct WeightMapTable : HostPart {
  std::vector<WeightMapKey> keys;
};

const Scene *currentScene() {
  HostState *host = HostState::current();
  return host ? &host->scene() : nullptr;
}

const WeightMapKey *weightMapKeyOf(void *handle) {
  HostState *host = HostState::current();
  const WeightMapTable *table = host ? host->findPart<WeightMapTable>() : nullptr;
  auto bits = reinterpret_cast<uintptr_t>(handle);
  if (!table || bits <= kWeightMapHandleBase) return nullptr;
  size_t index = bits - kWeightMapHandleBase - 1;
  return index < table->keys.size() ? &table->keys[index] : nullptr;
}

// One mesh access handed out by meshInfo. `info` comes first so that the record and its
// LWMeshInfo share an address.
struct MeshAccess {
  LWMeshInfo info;
  const Mesh *mesh;
  const std::vector<float> *selected;  // the weight map pntVGet reads, or null
  bool inUse;
  bool pooled;
};
static_assert(std::is_standard_layout_v<MeshAccess>);

// Enough for nested use on one thread; more fall back to the heap.
constexpr int kPoolSize = 8;
thread_local MeshAccess meshPool[kPoolSize];

MeshAccess *accessOf(LWMeshInfo *mesh) {
  return mesh ? static_cast<MeshAccess *>(mesh->priv) : nullptr;
}

void destroyMesh(LWMeshInfo *mesh) {
  guardedVoid([&] {
    MeshAccess *access = accessOf(mesh);
    if (!access) return;
    if (access->pooled)
      access->inUse = false;
    else
      delete access;
  });
}

int meshNumPoints(LWMeshInfo *mesh) {
  return guarded<int>(0, [&]() -> int {
    MeshAccess *access = accessOf(mesh);
    return access ? static_cast<int>(access->mesh->vertices.size()) : 0;
  });
}

void *pntVSelect(LWMeshInfo *mesh, void *vmap) {
  return guarded<void *>(nullptr, [&]() -> void * {
    MeshAccess *access = accessOf(mesh);
    if (!access) return nullptr;
    access->selected = nullptr;
    const WeightMapKey *key = weightMapKeyOf(vmap);
    if (!key) return nullptr;
    auto it = access->mesh->weightMaps.find(key->name);
    if (it == access->mesh->weightMaps.end()) return nullptr;
    access->selected = &it->second;
    return vmap;
  });
}

int pntVGet(LWMeshInfo *mesh, LWPntID point, float *vector) {
  return guarded<int>(0, [&]() -> int {
    MeshAccess *access = accessOf(mesh);
    if (!access || !access->selected || !vector) return 0;
    // Point IDs are vertex indices plus one, so that no point is null.
    auto bits = reinterpret_cast<uintptr_t>(point);
    if (bits == 0) return 0;
    size_t index = bits - 1;
    if (index >= access->mesh->vertices.size() || index >= access->selected->size()) return 0;
    float value = (*access->selected)[index];
    if (std::isnan(value)) return 0;
    vector[0] = value;
    return 1;
  });
}

const Object *objectOf(LWItemID id) {
  const Scene *scene = currentScene();
  return scene ? findObject(*scene, id) : nullptr;
}

const char *filename(LWItemID id) {
  return guarded<const char *>(nullptr, [&]() -> const char * {
    const Object *object = objectOf(id);
    return object && !object->meshFile.empty() ? object->meshFile.c_str() : nullptr;
  });
}

int numPoints(LWItemID id) {
  return guarded<int>(0, [&]() -> int {
    const Object *object = objectOf(id);
    return object && object->shape == Shape::Mesh ? static_cast<int>(object->mesh.vertices.size())
                                                  : 0;
  });
}

LWMeshInfo *meshInfo(LWItemID id, int /*frozen: meshes do not deform*/) {
  return guarded<LWMeshInfo *>(nullptr, [&]() -> LWMeshInfo * {
    const Object *object = objectOf(id);
    if (!object || object->shape != Shape::Mesh) return nullptr;
    MeshAccess *access = nullptr;
    for (MeshAccess &slot : meshPool) {
      if (!slot.inUse) {
        access = &slot;
        access->pooled = true;
        break;
      }
    }
    if (!access) {
      access = new MeshAccess{};
      access->pooled = false;
    }
    access->inUse = true;
    access->mesh = &object->mesh;
    access->selected = nullptr;
    access->info = LWMeshInfo{access, destroyMesh, meshNumPoints, pntVSelect, pntVGet};
    return &access->info;
  });
}

bool listed(const std::vector<std::string> &names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

int excluded(LWItemID objectId, LWItemID lightId) {
  return guarded<int>(0, [&]() -> int {
    const Object *object = objectOf(objectId);
    if (!object) return 0;
    if (lightId == LWITEM_RADIOSITY) return listed(object->excludedLights, "radiosity");
    if (lightId == LWITEM_CAUSTICS) return listed(object->excludedLights, "caustics");
    const Scene *scene = currentScene();
    const Light *light = findLight(*scene, lightId);
    return light && listed(object->excludedLights, light->name);
  });
}

LWObjectInfo objectInfo = {filename, numPoints, meshInfo, excluded};

}  // namespace

void *weightMapHandle(HostState &host, size_t objectIndex, const std::string &mapName) {
  const Scene &scene = host.scene();
  if (objectIndex >= scene.objects.size()) return nullptr;
  const Object &object = scene.objects[objectIndex];
  if (object.shape != Shape::Mesh || !object.mesh.weightMaps.count(mapName)) return nullptr;
  auto &keys = host.part<WeightMapTable>().keys;
  size_t index = 0;
  while (index < keys.size() && !(keys[index].object == objectIndex && keys[index].name == mapName))
    ++index;
  if (index == keys.size()) keys.push_back({objectIndex, mapName});
  return reinterpret_cast<void *>(kWeightMapHandleBase + index + 1);
}

void registerObjectInfoService(ServiceRegistry &registry) {
  registry.add(LWOBJECTINFO_GLOBAL, &objectInfo);
}

}  // namespace horizel::host
