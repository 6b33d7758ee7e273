// The record of one volumetric instance: the settings of one ground plane and its eleven
// surface channels.
#pragma once

#include "channels/surface_channel.h"

namespace horizel {

// Fields are named by the keys under which the scene data stores them.
struct PlaneInstance {
  double altitude = 0.0;            // the plane is y == altitude
  int cast_shadow = 1;              // non-zero: rays from lights are blocked by the plane
  SurfaceChannel *color = nullptr;  // owned, like every channel below
  SurfaceChannel *Kl = nullptr;
  SurfaceChannel *Kd = nullptr;
  SurfaceChannel *Ks = nullptr;
  SurfaceChannel *gloss = nullptr;
  SurfaceChannel *Kr = nullptr;
  SurfaceChannel *Kt = nullptr;
  SurfaceChannel *c_spec = nullptr;
  SurfaceChannel *c_tran = nullptr;
  SurfaceChannel *eta = nullptr;
  SurfaceChannel *bump = nullptr;
  int fog_flag = 1;          // non-zero: scene fog applies to the plane
  double fog_scale = 1.0;    // factor on the fog's distances
  double refl_blur = 0.0;    // 0: one sharp reflection ray
  double tran_blur = 0.0;    // 0: one sharp refraction ray
  int refl_blur_sample = 4;  // samples per side of the blurred reflection grid
  int tran_blur_sample = 4;
  int enhance_aa = 0;       // non-zero: spot size grows at grazing angles
  int shadow_catcher = 0;   // non-zero: only the shadows on the plane show, over what is behind
  double fade_start = 0.0;  // camera rays: the plane fades out from this distance ...
  double fade_end = 0.0;    // ... to this one; off unless the end lies beyond the start
  char description[132];    // text returned by descln
};

}  // namespace horizel
