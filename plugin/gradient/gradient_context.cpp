/*
 * Offers the module's gradient inputs to the host's texture layers through one shared context, and
 * hands that context back when it is no longer wanted. getGradientInputContext creates it on first
 * need, gives it the three callbacks from gradient_inputs and adds the table rows in order.
 * evaluateInput chooses its formula by row number, so the row order must match its case numbers:
 * the 21st row is answered by case 21. The context pointer is the only changing state here, and
 * getting, destroying and forgetting all work on it.
 */
#include "gradient/gradient_context.h"

#include "base/host_services.h"
#include "gradient/gradient_inputs.h"

namespace horizel {

namespace {

// End of the angle inputs' ranges. The evaluation side multiplies cosines by the same constant, so
// a cosine of 1 lands exactly on the end of the range.
constexpr double kHalfPi = 1.5707963267948966;

// The inputs in the order the host numbers them from 1, ended by an all-zero record.
// Columns: name, range start, range end, value kind, flags, kind of item the user may pick.
const LWTxtrParamDesc kGradientInputTable[kGradientInputCount + 1] = {
    {"Bump", 0, 1, 2, 4, -1, nullptr, nullptr},
    {"Slope", 0, 1, 2, 12, -1, nullptr, nullptr},
    {"Incidence Angle", 0, kHalfPi, 5, 12, -1, nullptr, nullptr},
    {"Light Incidence", 0, kHalfPi, 5, 12, 1, nullptr, nullptr},
    {"Distance to Camera", 0, 10, 3, 4, 2, nullptr, nullptr},
    {"Distance to Object", 0, 10, 3, 4, 0, nullptr, nullptr},
    {"X Distance to Object", 0, 10, 3, 4, 0, nullptr, nullptr},
    {"Y Distance to Object", 0, 10, 3, 4, 0, nullptr, nullptr},
    {"Z Distance to Object", 0, 10, 3, 4, 0, nullptr, nullptr},
    {"Weight Map", -1, 1, 4, 4, 4, nullptr, nullptr},
    {"Surface Thickness", 0, 1, 3, 4, -1, nullptr, nullptr},
    {"Object X Axis", -kHalfPi, kHalfPi, 5, 12, 0, nullptr, nullptr},
    {"Object Y Axis", -kHalfPi, kHalfPi, 5, 12, 0, nullptr, nullptr},
    {"Object Z Axis", -kHalfPi, kHalfPi, 5, 12, 0, nullptr, nullptr},
    {"World X Axis", -kHalfPi, kHalfPi, 5, 12, -1, nullptr, nullptr},
    {"World Y Axis", -kHalfPi, kHalfPi, 5, 12, -1, nullptr, nullptr},
    {"World Z Axis", -kHalfPi, kHalfPi, 5, 12, -1, nullptr, nullptr},
    {"XY Distance to Object", 0, 10, 3, 4, 0, nullptr, nullptr},
    {"YZ Distance to Object", 0, 10, 3, 4, 0, nullptr, nullptr},
    {"ZX Distance to Object", 0, 10, 3, 4, 0, nullptr, nullptr},
    {"Light Specular Incidence", 0, 1, 2, 12, 1, nullptr, nullptr},
    {"Light Phong Incidence", 0, 1, 2, 12, 1, nullptr, nullptr},
    {"Gradient Ambient", 0, 1, 2, 4, -1, nullptr, nullptr},
    {"Gradient Diffuse", 0, 1, 2, 4, -1, nullptr, nullptr},
    {"Gradient Specular", 0, 1, 2, 4, -1, nullptr, nullptr},
    {"Gradient Phong", 0, 1, 2, 4, -1, nullptr, nullptr},
    {"Ambient Occlusion (Preview)", 0, 1, 2, 12, -1, nullptr, nullptr},
    {"Ambient Occlusion (Low)", 0, 1, 2, 12, -1, nullptr, nullptr},
    {"Ambient Occlusion (Medium)", 0, 1, 2, 12, -1, nullptr, nullptr},
    {"Ambient Occlusion (High)", 0, 1, 2, 12, -1, nullptr, nullptr},
    {"Ambient Occlusion (Very High)", 0, 1, 2, 12, -1, nullptr, nullptr},
    {"Half Occlusion (Preview)", 0, 1, 2, 12, -1, nullptr, nullptr},
    {"Half Occlusion (Low)", 0, 1, 2, 12, -1, nullptr, nullptr},
    {"Half Occlusion (Medium)", 0, 1, 2, 12, -1, nullptr, nullptr},
    {"Half Occlusion (High)", 0, 1, 2, 12, -1, nullptr, nullptr},
    {"Half Occlusion (Very High)", 0, 1, 2, 12, -1, nullptr, nullptr},
    {nullptr, 0, 0, 0, 0, 0, nullptr, nullptr},
};

// Written on the host's main thread while channels are created; only read afterwards.
LWTxtrContextID gradientContext = nullptr;

// Asks for the service anew at each use instead of keeping the pointer, in line with
// GFUSE_TRANSIENT. Null while the module has no global function.
const LWTextureFuncs *askTextureService() {
  GlobalFunc *global = hostServices.global;
  if (!global) return nullptr;
  return static_cast<const LWTextureFuncs *>(global(LWTEXTUREFUNCS_GLOBAL, GFUSE_TRANSIENT));
}

}  // namespace

const LWTxtrParamDesc *gradientInputTable() {
  return kGradientInputTable;
}

LWTxtrContextID getGradientInputContext() {
  lookupLateServices();
  if (gradientContext) return gradientContext;
  const LWTextureFuncs *textures = askTextureService();
  if (!textures) return nullptr;
  // What prepareGradientTime returns comes back to the other two callbacks as their data argument,
  // so all three must agree on GradientTimeData.
  LWTxtrParamFuncs funcs{evaluateGradientInput, prepareGradientTime, releaseGradientTime};
  gradientContext = textures->contextCreate(funcs);
  // Rows are added only to a context that was really made, and the null name ends the walk. After
  // a failed creation the pointer stays null, so the next call tries again.
  if (gradientContext)
    for (const LWTxtrParamDesc *row = kGradientInputTable; row->name; ++row)
      textures->contextAddParam(gradientContext, *row);
  return gradientContext;
}

// A second call in a row finds a null pointer and does nothing, so the last plane's destruction
// and the module's shutdown may both come here.
void destroyGradientInputContext() {
  if (!gradientContext) return;
  if (const LWTextureFuncs *textures = askTextureService())
    if (textures->contextDestroy) textures->contextDestroy(gradientContext);
  // The next texturable channel makes a new one; the host keeps no callback into us now.
  gradientContext = nullptr;
}

void forgetGradientInputContext() {
  gradientContext = nullptr;
}

}  // namespace horizel
