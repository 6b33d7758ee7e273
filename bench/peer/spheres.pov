// The peer renderer's copy of spheres_plane.json: the same camera, lights, spheres and ground.
#version 3.7;
global_settings { assumed_gamma 1.0 max_trace_level 8 ambient_light rgb 0 }
camera { perspective location <0, 3, -9> look_at <0, 0.5, 0> right x*1280/720 angle 50 }
background { color rgb <0.3, 0.4, 0.6> }
light_source { <4, 7, -3> color rgb <1, 0.95, 0.9>*0.9 }
light_source { <-5, 5, 4> color rgb <0.6, 0.7, 1>*0.5 }
plane { y, 0 pigment { rgb 0.78 } finish { ambient 0 diffuse 1 specular 0 reflection 0.3 } }
sphere { <-3, 0.5, -1>, 0.5 pigment { rgb <0.9, 0.2, 0.2> } finish { ambient 0 diffuse 1 specular 0 reflection 0.2 } }
sphere { <-1, 0.5, -1>, 0.5 pigment { rgb <0.2, 0.9, 0.2> } finish { ambient 0 diffuse 1 specular 0 reflection 0.2 } }
sphere { <1, 0.5, -1>, 0.5 pigment { rgb <0.2, 0.3, 0.9> } finish { ambient 0 diffuse 1 specular 0 reflection 0.2 } }
sphere { <3, 0.5, -1>, 0.5 pigment { rgb <0.9, 0.9, 0.2> } finish { ambient 0 diffuse 1 specular 0 reflection 0.2 } }
sphere { <-3, 0.5, 1.5>, 0.5 pigment { rgb <0.9, 0.5, 0.1> } finish { ambient 0 diffuse 1 specular 0 reflection 0.2 } }
sphere { <-1, 0.5, 1.5>, 0.5 pigment { rgb <0.6, 0.2, 0.8> } finish { ambient 0 diffuse 1 specular 0 reflection 0.2 } }
sphere { <1, 0.5, 1.5>, 0.5 pigment { rgb <0.2, 0.8, 0.8> } finish { ambient 0 diffuse 1 specular 0 reflection 0.2 } }
sphere { <3, 0.5, 1.5>, 0.5 pigment { rgb <0.9, 0.9, 0.9> } finish { ambient 0 diffuse 1 specular 0 reflection 0.2 } }
