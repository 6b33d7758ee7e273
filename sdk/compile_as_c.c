/* Proves the interface headers are plain C. */
#include "hzpasses.h"
#include "hzxpanel.h"
#include "lwsdk.h"

int horizel_sdk_compiles_as_c(void) {
  return (int)sizeof(LWMicropol) > 0 && (int)sizeof(HzPassesFuncs) > 0 &&
         (int)sizeof(HzGroundLightFuncs) > 0 && HZVEF_RADIOSITY != 0;
}
