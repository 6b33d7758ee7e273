// "LW Item Info 3" over the current host's scene: objects, lights, the camera and the bones
// of each object. Objects, lights and the camera are unparented, so their item-local forms
// equal their world forms; a bone's parent is its object, and its world form composes its
// own transform with the object's.
#include "host/services/info/item_info_service.h"
#include "host/core/c_guard.h"
#include "host/core/host_state.h"
#include "host/services/standard_services.h"

namespace horizel::host {

namespace {

// Looked up anew by each service function, which gives its empty answer when no host is current.
const Scene *currentScene() {
  HostState *host = HostState::current();
  return host ? &host->scene() : nullptr;
}

// The object a bone belongs to, or null when its index names none.
const Object *boneObject(const Scene &scene, const Bone &bone) {
  // The sign is tested before the cast, since a negative index would turn into a huge size_t.
  return bone.object >= 0 && static_cast<size_t>(bone.object) < scene.objects.size()
             ? &scene.objects[bone.object]
             : nullptr;
}

// Tries each kind of item in turn. Null means that the scene has no such item, which type() and
// itemPose() rely on as their test for an unknown ID.
const ItemTransform *transformOf(const Scene &scene, LWItemID item) {
  if (const Object *object = findObject(scene, item)) return &object->xf;
  if (const Light *light = findLight(scene, item)) return &light->xf;
  if (const Camera *camera = findCamera(scene, item)) return &camera->xf;
  if (const Bone *bone = findBone(scene, item)) return &bone->xf;
  return nullptr;
}

// Starts a walk that next() continues. The parent matters for bones only; for the other types it
// is ignored.
LWItemID first(LWItemType type, LWItemID parent) {
  return guarded<LWItemID>(nullptr, [&]() -> LWItemID {
    const Scene *scene = currentScene();
    if (!scene) return nullptr;
    switch (type) {
      case LWI_OBJECT:
        return scene->objects.empty() ? nullptr : objectId(0);
      case LWI_LIGHT:
        return scene->lights.empty() ? nullptr : lightId(0);
      case LWI_CAMERA:
        return cameraId(0);
      case LWI_BONE: {
        // Makes sure the parent is an object of this scene before its index is compared with the
        // bones' object indices; the index of a light, say, would match the wrong bones.
        if (!findObject(*scene, parent)) return nullptr;
        size_t object = itemRefOf(parent).index;
        // The bones of all objects share one list. If their object indices are 0, 1, 0, the first
        // bone of object 1 is bone 1.
        for (size_t i = 0; i < scene->bones.size(); ++i)
          if (static_cast<size_t>(scene->bones[i].object) == object) return boneId(i);
        return nullptr;
      }
      default:
        return nullptr;
    }
  });
}

LWItemID next(LWItemID item) {
  return guarded<LWItemID>(nullptr, [&]() -> LWItemID {
    const Scene *scene = currentScene();
    if (!scene) return nullptr;
    // The index is used only after one of the lookups below has found the item in the scene.
    ItemRef ref = itemRefOf(item);
    if (findObject(*scene, item))
      return ref.index + 1 < scene->objects.size() ? objectId(ref.index + 1) : nullptr;
    if (findLight(*scene, item))
      return ref.index + 1 < scene->lights.size() ? lightId(ref.index + 1) : nullptr;
    if (const Bone *bone = findBone(*scene, item)) {
      // Skips bones of other objects: with object indices 0, 1, 0, the bone after bone 0 is bone
      // 2, and bone 1 has none after it.
      for (size_t i = ref.index + 1; i < scene->bones.size(); ++i)
        if (scene->bones[i].object == bone->object) return boneId(i);
    }
    return nullptr;  // the one camera, the last bone of an object, or an unknown ID
  });
}

LWItemType type(LWItemID item) {
  return guarded<LWItemType>(-1, [&]() -> LWItemType {
    const Scene *scene = currentScene();
    // The ID must name an item of the scene before its type is read from the ID itself.
    if (!scene || !transformOf(*scene, item)) return -1;
    return itemRefOf(item).type;
  });
}

// The text belongs to the item in the scene, so the pointer is good only while that name is
// neither changed nor destroyed.
const char *name(LWItemID item) {
  return guarded<const char *>(nullptr, [&]() -> const char * {
    const Scene *scene = currentScene();
    if (!scene) return nullptr;
    if (const Object *object = findObject(*scene, item)) return object->name.c_str();
    if (const Light *light = findLight(*scene, item)) return light->name.c_str();
    if (const Camera *camera = findCamera(*scene, item)) return camera->name.c_str();
    if (const Bone *bone = findBone(*scene, item)) return bone->name.c_str();
    return nullptr;
  });
}

LWItemID parent(LWItemID item) {
  return guarded<LWItemID>(nullptr, [&]() -> LWItemID {
    const Scene *scene = currentScene();
    if (!scene) return nullptr;
    // Only a bone has a parent. One whose object index names no object answers null, like an
    // unparented item.
    if (const Bone *bone = findBone(*scene, item))
      return boneObject(*scene, *bone) ? objectId(static_cast<size_t>(bone->object)) : nullptr;
    return nullptr;
  });
}

// Works out the whole pose with itemPose() and copies out the one vector asked for. With no scene,
// an unknown item or an unknown code, the caller's vector is left untouched.
void param(LWItemID item, LWItemParam code, LWTime time, LWDVector vector) {
  guardedVoid([&] {
    const Scene *scene = currentScene();
    if (!scene || !vector) return;
    std::optional<ItemPose> pose = itemPose(*scene, item, time);
    if (!pose) return;
    Vec3 value;
    switch (code) {
      case LWIP_POSITION:
        value = pose->local.position;
        break;
      case LWIP_RIGHT:
        value = pose->local.right;
        break;
      case LWIP_UP:
        value = pose->local.up;
        break;
      case LWIP_FORWARD:
        value = pose->local.forward;
        break;
      case LWIP_ROTATION:
        value = pose->rotation;
        break;
      case LWIP_SCALING:
        value = pose->scale;
        break;
      case LWIP_PIVOT:
        // Pivot position and pivot rotation are zero for every known item.
        value = Vec3{};
        break;
      case LWIP_W_POSITION:
        value = pose->world.position;
        break;
      case LWIP_W_RIGHT:
        value = pose->world.right;
        break;
      case LWIP_W_UP:
        value = pose->world.up;
        break;
      case LWIP_W_FORWARD:
        value = pose->world.forward;
        break;
      case LWIP_PIVOT_ROT:
        value = Vec3{};
        break;
      default:
        return;
    }
    value.store(vector);
  });
}

LWItemInfo itemInfo = {first, next, type, name, parent, param};

}  // namespace

// Builds the local pose from the item's keyed transform, then replaces the world frame for a bone
// that has an object. Rotation and scale stay relative to the parent even then.
std::optional<ItemPose> itemPose(const Scene &scene, LWItemID item, double time) {
  const ItemTransform *xf = transformOf(scene, item);
  if (!xf) return std::nullopt;
  ItemPose pose;
  pose.local = frameOf(*xf, time);
  // Final for objects, lights and the camera, and also for a bone whose index names no object.
  pose.world = pose.local;
  Vec3 hpb = xf->rotation.at(time);
  // Keyed angles are in degrees: a heading of 180 becomes about 3.14.
  pose.rotation = Vec3{radians(hpb.x), radians(hpb.y), radians(hpb.z)};
  pose.scale = xf->scale.at(time);
  if (const Bone *bone = findBone(scene, item)) {
    if (const Object *object = boneObject(scene, *bone)) {
      // The bone's local position is in the object's scaled frame; its axes turn with the
      // object but are not scaled, so that they stay unit vectors.
      ItemFrame of = frameOf(object->xf, time);
      Vec3 s = object->xf.scale.at(time);
      // Takes a vector given along the object's axes into world directions, without moving or
      // scaling it.
      auto turn = [&of](Vec3 v) { return of.right * v.x + of.up * v.y + of.forward * v.z; };
      // Scale first, then turn, then move: for an unrotated object at x = 10 with scale 2, a bone
      // at local x = 1 lands at 10 + 1 * 2 = 12.
      pose.world.position = of.position + turn(pose.local.position * s);
      pose.world.right = turn(pose.local.right);
      pose.world.up = turn(pose.local.up);
      pose.world.forward = turn(pose.local.forward);
    }
  }
  return pose;
}

void registerItemInfoService(ServiceRegistry &registry) {
  registry.add(LWITEMINFO_GLOBAL, &itemInfo);
}

}  // namespace horizel::host
