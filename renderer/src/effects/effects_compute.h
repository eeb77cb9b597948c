#pragma once
// The compute work of the scene effects: ambient occlusion from the depth pre-pass, its blur and
// the assignment of lamps to view-space clusters.

#include "scene_effects_impl.h"

#include <webgpu/webgpu.h>

#include <glm/vec2.hpp>

#include <array>
#include <string_view>
#include <vector>

namespace tarvelo::renderer {

// The Effects struct text that every shader reading the block starts with.
std::string_view effects_struct_wgsl();

// A pipeline of one group layout from the WGSL text; null on failure. The caller owns it.
WGPUComputePipeline create_compute_pipeline(WGPUDevice device, WGPUBindGroupLayout layout,
                                            std::string_view source, const char* entry,
                                            const std::vector<WGPUConstantEntry>& constants);

// The three layouts and five pipelines.
void make_compute_objects(SceneEffects::Impl& effects);
// The workgroups (x, y) of the GTAO and the blur dispatch, each sized by its target.
std::array<glm::uvec2, 2> occlusion_workgroups(const SceneEffects::Impl& effects);
// GTAO and its blur, dispatched with those workgroups.
void record_occlusion(const SceneEffects::Impl& effects, WGPUCommandEncoder encoder);
void record_cluster_assignment(const SceneEffects::Impl& effects, WGPUCommandEncoder encoder);

}  // namespace tarvelo::renderer
