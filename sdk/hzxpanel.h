/* Horizel's panel hints: hints beyond those of "LWXPanel" (lwxpanel.h) that a server may put
 * in the hint lists it gives the panel service, so that a host can say more about its
 * controls than their limits. Optional: a host that does not know a tag stops reading the
 * list at it (a hint list gives no lengths), so a server puts these after every other hint,
 * just before LWXPH_END, and a host that does not know them reads all the rest. Plain C. */
#ifndef HORIZEL_SDK_HZXPANEL_H
#define HORIZEL_SDK_HZXPANEL_H

#include "lwxpanel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A blur's samples per side: id, blur id, rays text, costly count. Control `id` holds a
 * whole number n; while control `blur id` holds a value other than 0, every hit traces
 * n × n rays of what `rays text` names (a word for messages, e.g. "reflection"), and none
 * when n is below 1. Counts above `costly count` make a render take very long. */
#define HZXPH_BLURSAMPLES 0x485A0001

/* What the values of a whole-number control mean: id, text for 0, text for 1, ..., 0 (a
 * null text ends the list). Control `id` holds 0 up to one less than the count of texts; a
 * host shows the text of the value it holds (e.g. "above the camera"), not the bare number. */
#define HZXPH_VALUENAMES 0x485A0002

#ifdef __cplusplus
}
#endif

#endif
