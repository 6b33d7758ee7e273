/* The whole plug-in interface in one include. */
#ifndef HORIZEL_SDK_LWSDK_H
#define HORIZEL_SDK_LWSDK_H

#include "hzenvironment.h"
#include "hzgroundlight.h"
#include "hzvolume.h"
#include "lwenvelope.h"
#include "lwimage.h"
#include "lwinterface.h"
#include "lwio.h"
#include "lwiteminfo.h"
#include "lwlightinfo.h"
#include "lwmicropol.h"
#include "lwmodule.h"
#include "lwobjectinfo.h"
#include "lwsceneinfo.h"
#include "lwtexture.h"
#include "lwtypes.h"
#include "lwvolume.h"
#include "lwvparm.h"
#include "lwxpanel.h"

#endif
