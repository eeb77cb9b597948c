#pragma once
// The fixed WGSL texts the model and depth shaders are assembled from.

#include <string_view>

namespace tarvelo::renderer {

extern const std::string_view wgsl_light_record;
extern const std::string_view wgsl_light_functions;
// Draw, Instance and Local, read by the model and the depth shaders alike.
extern const std::string_view wgsl_model_records;
// The doorway tests on a portal matrix and its door vector, whichever uniform holds them.
extern const std::string_view wgsl_portal_geometry;
extern const std::string_view wgsl_common_prefix;
extern const std::string_view wgsl_fog_ring;
// fog_for, which reads `frame.fog_distance` and `frame.fog_colour`.
extern const std::string_view wgsl_fog;
extern const std::string_view wgsl_path0_body;
extern const std::string_view wgsl_path1_body;
extern const std::string_view wgsl_depth_shader;

}  // namespace tarvelo::renderer
