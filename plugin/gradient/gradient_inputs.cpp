/*
 * Computes the gradient inputs 1 to 36 at a shading point. prepareGradientTime makes a record
 * holding a snapshot of item parameters, evaluateGradientInput reads it for each point, and
 * releaseGradientTime frees it. The evaluation gathers position, normal, ray and services into one
 * Point, which the switch in evaluateInput and its helpers share. Item positions and axes come
 * from the snapshot, while light colours, ambient light, weight maps and occlusion are worked out
 * afresh at each evaluation.
 */
#include "gradient/gradient_inputs.h"

#include <cmath>
#include <new>

#include "base/c_guard.h"
#include "base/host_services.h"
#include "base/vector3d.h"
#include "gradient/occlusion.h"

namespace horizel {

namespace {

// Stretches a cosine from -1..1 to about -1.57..1.57. This is a linear scale and not an arc
// cosine: a cosine of 0.5 gives 0.785, where the angle itself would be 1.047.
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kThird = 1.0 / 3.0;

double positive(double x) {
  return x > 0.0 ? x : 0.0;
}
double mean(const Vector3d &c) {
  return (c.x + c.y + c.z) * kThird;
}

// The snapshot's vector for `item` and `code`, starting from `start` when the item is not
// in the snapshot (or there is none).
Vector3d lookup(const GradientTimeData *data, LWItemID item, int code, Vector3d start = {}) {
  double out[3];
  start.store(out);
  if (data) lookupItemParam(data->items, item, code, out);
  return Vector3d::from(out);
}

// Mirror of the view direction about the normal, both normalised, normalised again.
Vector3d reflectView(const Vector3d &v, const Vector3d &n) {
  // With v = (0, -1, 0) and n = (0, 1, 0) the dot product is -1, so the result is (0, 1, 0),
  // straight back up.
  return normalized(v - 2.0 * dot(v, n) * n);
}

// Working values shared by the inputs of one evaluation.
struct Point {
  const LWMicropol *mp;
  const GradientTimeData *data;
  const HostServices *services;
  Vector3d P, n, v;
  double time;
};

// Unit vector from the point towards the light picked for the input, or nothing when the
// input cannot be evaluated.
bool pickedLightDirection(const Point &pt, LWItemID light, Vector3d &L) {
  if (!pt.services->itemInfo || !pt.services->lightInfo || !light) return false;
  // Both branches give a vector running from the light towards the scene, so the single negation
  // below serves both. For a light at (0, 5, 0) and a point at the origin, L is first (0, -5, 0)
  // and ends as (0, 1, 0).
  if (pt.services->lightInfo->type(light) != LWLIGHT_DISTANT)
    L = pt.P - lookup(pt.data, light, LWIP_W_POSITION);
  else
    L = lookup(pt.data, light, LWIP_FORWARD);
  L = -normalized(L);
  return true;
}

// Sum over the scene's lights of term(L) times the light's mean colour.
template <class Term>
double lightLoop(const Point &pt, unsigned skipFlag, Term term) {
  const HostServices &s = *pt.services;
  if (!s.itemInfo || !s.lightInfo || !pt.mp->illuminate) return 0.0;
  double sum = 0.0;
  double direction[3] = {0, 0, 0}, color[3] = {0, 0, 0}, position[3];
  pt.P.store(position);
  for (LWItemID light = s.itemInfo->first(LWI_LIGHT, nullptr); light;
       light = s.itemInfo->next(light)) {
    // The caller chooses the flag: input 24 skips lights that give no diffuse light, 25 and 26
    // those that give no specular light.
    if (s.lightInfo->flags(light) & skipFlag) continue;
    // The exclusion test is asked only about real scene objects; a point without one is lit by all
    // lights that pass the flag test.
    if (s.objectInfo && !isNotSceneObject(pt.mp->objID) &&
        s.objectInfo->excluded(pt.mp->objID, light))
      continue;
    if (!pt.mp->illuminate(light, position, direction, color)) continue;
    // The host's direction runs from the light to the point, so it is turned round before the term
    // sees it.
    const Vector3d L = -normalized(Vector3d::from(direction));
    sum += term(L) * mean(Vector3d::from(color));
  }
  return sum;
}

double ambientTerm(const Point &pt) {
  const HostServices &s = *pt.services;
  if (isNotSceneObject(pt.mp->objID)) return 0.0;
  double c[3] = {0, 0, 0};
  auto sceneAmbient = [&] {
    if (s.lightInfo) s.lightInfo->ambient(pt.time, c);
  };
  if (s.objectInfo && pt.mp->illuminate) {
    // An object excluded from radiosity, a host without illuminate and an illuminate call that
    // answers zero all end at the scene's ambient colour. Without light info that leaves c at
    // zero, and so the result.
    if (s.objectInfo->excluded(pt.mp->objID, LWITEM_RADIOSITY)) {
      sceneAmbient();
    } else {
      double position[3], normal[3];
      pt.P.store(position);
      pt.n.store(normal);
      // For the radiosity item the normal goes in where a light's direction would come out, so a
      // copy is passed and pt.n stays as it was.
      if (!pt.mp->illuminate(LWITEM_RADIOSITY, position, normal, c)) sceneAmbient();
    }
  } else {
    sceneAmbient();
  }
  return mean(Vector3d::from(c));
}

double weightMap(const Point &pt, LWItemID map) {
  const LWObjectInfo *objectInfo = pt.services->objectInfo;
  if (!objectInfo || !map) return 0.0;
  LWMeshInfo *mesh = objectInfo->meshInfo(pt.mp->objID, 1);
  if (!mesh) return 0.0;
  // The map must be selected before pntVGet, which reads from the selected map.
  mesh->pntVSelect(mesh, map);
  double sum = 0.0;
  for (int i = 0; i < 4; ++i) {
    float value = 0.0f;
    // Null vertices and vertices without a value in the map add nothing, and the other weights are
    // not rescaled. Values 0.2 and 0.8 with weights 0.25 and 0.75 give 0.05 + 0.6 = 0.65.
    if (pt.mp->verts[i] && mesh->pntVGet(mesh, pt.mp->verts[i], &value))
      sum += value * pt.mp->weights[i];
  }
  // No path returns between the null test of the mesh and this line, so the mesh is always given
  // back; keep it so when adding an exit.
  if (mesh->destroy) mesh->destroy(mesh);
  return sum;
}

struct OcclusionLevel {
  int rings, sectors;
};
// Rings times sectors is the number of directions sampled, from 27 at the first level to 432 at
// the last.
constexpr OcclusionLevel kOcclusionLevels[5] = {{3, 9}, {6, 18}, {8, 24}, {10, 30}, {12, 36}};

double evaluateInput(const Point &pt, LWTxtrParamDesc *param, int number) {
  const HostServices &s = *pt.services;
  const LWMicropol &mp = *pt.mp;
  const LWItemID picked = param ? param->itemID : nullptr;
  const LWItemID item = picked ? picked : mp.objID;  // of the object inputs

  // Distance from the point to the item's world position (or the world origin).
  auto toObject = [&] {
    const Vector3d reference =
        isNotSceneObject(item) ? Vector3d{} : lookup(pt.data, item, LWIP_W_POSITION);
    // The whole vector is returned so that the distance inputs can pick or drop an axis before any
    // length is taken.
    return reference - pt.P;
  };
  // For an item outside the scene the fallback is a world axis, which makes inputs 12 to 14 equal
  // 15 to 17 as long as item info is present.
  auto objectAxis = [&](int code, Vector3d fallback) {
    const Vector3d axis = isNotSceneObject(item) ? fallback : lookup(pt.data, item, code);
    return dot(-normalized(axis), pt.n) * kHalfPi;
  };

  switch (number) {
    case 1:
      return mp.bumpHeight;
    case 2: {
      Vector3d A{0, 1, 0};
      if (s.itemInfo && mp.objID && !isNotSceneObject(mp.objID))
        A = lookup(pt.data, mp.objID, LWIP_UP);
      // Runs from 0, where the normal agrees with the up axis, through 1 at a right angle, to 2
      // where it points the opposite way.
      return 1.0 - dot(normalized(A), pt.n);
    }
    case 3:
      return mp.cosine * kHalfPi;
    case 4: {
      Vector3d L;
      if (!pickedLightDirection(pt, picked, L)) return 0.0;
      return positive(dot(pt.n, L)) * kHalfPi;
    }
    case 5:
      return mp.rayLength;
    case 6:
    case 7:
    case 8:
    case 9:
    case 18:
    case 19:
    case 20: {
      if (!s.itemInfo) return 0.0;
      // Take D = (3, 4, 12): input 6 gives the full length 13, input 7 gives 3, and input 18 drops
      // Z and gives 5.
      Vector3d D = toObject();
      switch (number) {
        case 7:
          return std::fabs(D.x);
        case 8:
          return std::fabs(D.y);
        case 9:
          return std::fabs(D.z);
        case 18:
          D.z = 0;
          break;
        case 19:
          D.x = 0;
          break;
        case 20:
          D.y = 0;
          break;
        default:
          break;
      }
      return length(D);
    }
    case 10:
      return weightMap(pt, picked);
    case 11: {
      if (!mp.rayCast) return 0.0;
      const double d = mp.rayCast(mp.wPos, mp.ray);
      // A negative distance means the ray met nothing; it becomes 0 and so reads the same as a hit
      // at the point itself.
      return d >= 0.0 ? d : 0.0;
    }
    case 12:
      return s.itemInfo ? objectAxis(LWIP_RIGHT, {1, 0, 0}) : 0.0;
    case 13:
      return s.itemInfo ? objectAxis(LWIP_UP, {0, 1, 0}) : 0.0;
    case 14:
      return s.itemInfo ? objectAxis(LWIP_FORWARD, {0, 0, 1}) : 0.0;
    case 15:
      return dot(Vector3d{-1, 0, 0}, pt.n) * kHalfPi;
    case 16:
      return dot(Vector3d{0, -1, 0}, pt.n) * kHalfPi;
    case 17:
      return dot(Vector3d{0, 0, -1}, pt.n) * kHalfPi;
    case 21: {
      Vector3d L;
      if (!pickedLightDirection(pt, picked, L)) return 0.0;
      // pt.v runs along the ray, so L - pt.v lies halfway between the light and the viewer once
      // normalised. The fourth power narrows the highlight: a cosine of 0.5 falls to 0.0625.
      const double c = positive(dot(pt.n, normalized(L - pt.v)));
      return c * c * c * c;
    }
    case 22: {
      Vector3d L;
      if (!pickedLightDirection(pt, picked, L)) return 0.0;
      return positive(dot(reflectView(pt.v, pt.n), L));
    }
    case 23:
      return ambientTerm(pt);
    case 24:
      return lightLoop(pt, LWLFL_NO_DIFFUSE,
                       [&](const Vector3d &L) { return positive(dot(pt.n, L)); });
    case 25:
      return lightLoop(pt, LWLFL_NO_SPECULAR, [&](const Vector3d &L) {
        const double c = positive(dot(pt.n, normalized(L + (-pt.v))));
        return c * c * c * c;
      });
    case 26: {
      const Vector3d R = reflectView(pt.v, pt.n);
      return lightLoop(pt, LWLFL_NO_SPECULAR,
                       [&](const Vector3d &L) { return positive(dot(R, L)); });
    }
    default:
      break;
  }
  // 27 to 31: ambient occlusion; 32 to 36: half occlusion, at five quality levels.
  if (isNotSceneObject(mp.objID)) return 0.0;
  // Input 33 gives (33 - 27) % 5 = 1 with half on, so 6 rings and 18 sectors; input 28 uses the
  // same level with half off.
  const int level = (number - 27) % 5;
  const int half = number >= 32 ? 1 : 0;
  double P[3], N[3];
  pt.P.store(P);
  pt.n.store(N);
  return sampleOcclusion(&mp, P, N, kOcclusionLevels[level].rings, kOcclusionLevels[level].sectors,
                         half);
}

}  // namespace

bool isNotSceneObject(LWItemID id) {
  const LWItemInfo *itemInfo = lookupLateServices().itemInfo;
  if (!itemInfo || !id) return true;
  // The id is only compared with the host's list and never dereferenced, so the id of a light
  // simply gives true. The walk makes the cost grow with the number of objects.
  for (LWItemID object = itemInfo->first(LWI_OBJECT, nullptr); object;
       object = itemInfo->next(object))
    if (object == id) return false;
  return true;
}

LWGradientTimeData prepareGradientTime(void * /*userData*/, LWTxtrParamDesc *param, int /*paramNb*/,
                                       LWTime time, LWFrame /*frame*/) {
  return guarded<LWGradientTimeData>(nullptr, [&]() -> LWGradientTimeData {
    if (!param) return nullptr;
    auto *record = new (std::nothrow) GradientTimeData;
    if (!record) return nullptr;
    record->time = time;
    record->items = createItemParamCache();
    fillItemParamCache(record->items, time);
    return record;
  });
}

void releaseGradientTime(LWTxtrParamDesc * /*param*/, int /*paramNb*/, LWGradientTimeData data) {
  guardedVoid([&] {
    auto *record = static_cast<GradientTimeData *>(data);
    if (!record) return;
    // The snapshot goes first because the record holds the pointer to it.
    destroyItemParamCache(record->items);
    delete record;
  });
}

double evaluateGradientInput(LWTxtrParamDesc *param, int paramNb, LWMicropol *mp,
                             LWGradientTimeData data) {
  return guarded<double>(0.0, [&]() -> double {
    // This range check also protects the occlusion table: the switch handles 1 to 26, so only 27
    // to 36 reach the level formula. A number 0 would give level -2.
    if (paramNb < 1 || paramNb > kGradientInputCount) return 1.0;
    if (!mp) return 0.0;
    const auto *record = static_cast<const GradientTimeData *>(data);
    // The values follow the field order of Point. Normal and ray are normalised here so that the
    // dot products with unit vectors are cosines; a missing record gives time 0 and leaves lookups
    // at their start values.
    Point pt{mp,
             record,
             &lookupLateServices(),
             Vector3d::from(mp->wPos),
             normalized(Vector3d::from(mp->wNorm)),
             normalized(Vector3d::from(mp->ray)),
             record ? record->time : 0.0};
    return evaluateInput(pt, param, paramNb);
  });
}

}  // namespace horizel
