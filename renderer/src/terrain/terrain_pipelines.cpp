// The terrain renderer's pipelines: triangle lists with no face culled, Depth32Float written,
// reversed depth in the main pass and ordinary depth in shadow maps.

#include "tarvelo/renderer/terrain/terrain_renderer.h"

#include "models/pipeline_parts.h"
#include "tarvelo/renderer/terrain/terrain_mesh.h"

#include <array>
#include <vector>

namespace tarvelo::renderer {

namespace {

// Builds the terrain renderer's render pipelines from one shared description. A create method
// fills a PipelineShape with its entry points, vertex layout and whatever differs from the
// defaults, then build() turns the shape into a WebGPU descriptor and asks the device for the
// pipeline. The setup brings the device, shader module, pipeline layout, colour format, sample
// count and HDR switch. No state is shared between calls, so pipelines can be made side by side
// from copies of one setup. The defaults describe an opaque, single-sampled pipeline with the main
// pass's depth test.
struct PipelineShape {
  const char* label;
  const char* vertex_entry;
  const char* fragment_entry;  // null: no fragment stage
  uint64_t stride;
  std::vector<WGPUVertexAttribute> attributes;
  // A second buffer of one record that every vertex reads (stride 0); none when empty.
  std::vector<WGPUVertexAttribute> record_attributes{};
  bool blended = false;
  WGPUDepthStencilState depth = depth_state(true, WGPUCompareFunction_GreaterEqual);
  uint32_t samples = 1;
  bool experimental = false;
};

// Returns null before reaching the device when the device, module or layout is null, so a failed
// shader or layout ends as a missing pipeline. The descriptor points at locals of this function
// and at the shape's vectors, which must stay alive until the create call returns.
WGPURenderPipeline build(const TerrainPipelineSetup& setup, const PipelineShape& shape) {
  if (!setup.device || !setup.module || !setup.layout) return nullptr;
  std::array<WGPUVertexBufferLayout, 2> buffers{WGPU_VERTEX_BUFFER_LAYOUT_INIT,
                                                WGPU_VERTEX_BUFFER_LAYOUT_INIT};
  buffers[0].stepMode = WGPUVertexStepMode_Vertex;
  buffers[0].arrayStride = shape.stride;
  buffers[0].attributeCount = shape.attributes.size();
  buffers[0].attributes = shape.attributes.data();
  buffers[1].stepMode = WGPUVertexStepMode_Vertex;
  buffers[1].arrayStride = 0;
  buffers[1].attributeCount = shape.record_attributes.size();
  buffers[1].attributes = shape.record_attributes.data();

  // The overrides are handed to the fragment stage alone, so a module used with a fragment entry
  // has to declare both names, while the depth module needs neither.
  const std::array<WGPUConstantEntry, 2> constants{constant("experimental", shape.experimental),
                                                   constant("hdr_output", setup.hdr)};
  const WGPUBlendState blend = alpha_blending();
  WGPUColorTargetState target = WGPU_COLOR_TARGET_STATE_INIT;
  target.format = setup.colour_format;
  target.writeMask = WGPUColorWriteMask_All;
  target.blend = shape.blended ? &blend : nullptr;
  WGPUFragmentState fragment = WGPU_FRAGMENT_STATE_INIT;
  fragment.module = setup.module;
  fragment.entryPoint = pipeline_text(shape.fragment_entry ? shape.fragment_entry : "");
  fragment.constantCount = constants.size();
  fragment.constants = constants.data();
  fragment.targetCount = 1;
  fragment.targets = &target;

  WGPURenderPipelineDescriptor d = WGPU_RENDER_PIPELINE_DESCRIPTOR_INIT;
  d.label = pipeline_text(shape.label);
  d.layout = setup.layout;
  d.vertex.module = setup.module;
  d.vertex.entryPoint = pipeline_text(shape.vertex_entry);
  // The second slot counts only when the shape has record attributes: terrain draws need two
  // vertex buffers bound, water, surface and depth draws just one.
  d.vertex.bufferCount = shape.record_attributes.empty() ? 1 : 2;
  d.vertex.buffers = buffers.data();
  d.primitive.topology = WGPUPrimitiveTopology_TriangleList;
  d.depthStencil = &shape.depth;
  d.multisample.count = shape.samples;
  d.multisample.mask = 0xFFFFFFFF;
  // With no fragment entry the whole stage is dropped, so the target and constants filled in above
  // go unused and the pipeline has no colour output.
  d.fragment = shape.fragment_entry ? &fragment : nullptr;
  return wgpuDeviceCreateRenderPipeline(setup.device, &d);
}

}  // namespace

WGPURenderPipeline TerrainRenderer::create_terrain_pipeline(const TerrainPipelineSetup& setup,
                                                            bool experimental) {
  // The vertex attributes span 8 bytes: a float at 0 and two 16-bit values at 4. Locations 2 and 3
  // read the record buffer, four floats at 0 and four at 16, so a record takes at least 32 bytes.
  PipelineShape shape{
      "terrain",
      "vs_main",
      "fs_main",
      sizeof(TerrainVertex),
      {attribute(WGPUVertexFormat_Float32, 0, 0), attribute(WGPUVertexFormat_Snorm16x2, 4, 1)},
      {attribute(WGPUVertexFormat_Float32x4, 0, 2), attribute(WGPUVertexFormat_Float32x4, 16, 3)}};
  shape.samples = setup.samples;
  shape.experimental = experimental;
  return build(setup, shape);
}

WGPURenderPipeline TerrainRenderer::create_water_pipeline(const TerrainPipelineSetup& setup,
                                                          bool experimental, bool blended) {
  // The offsets follow from packed floats: 3 * 4 = 12, then 12 + 2 * 4 = 20, with the last pair
  // ending at 28. They have to change together with WaterVertex. The fragment entry is the
  // terrain's own.
  PipelineShape shape{
      blended ? "terrain-water-blended" : "terrain-water",
      "vs_water",
      "fs_main",
      sizeof(WaterVertex),
      {attribute(WGPUVertexFormat_Float32x3, 0, 0), attribute(WGPUVertexFormat_Float32x2, 12, 1),
       attribute(WGPUVertexFormat_Float32x2, 20, 2)}};
  shape.blended = blended;
  shape.samples = setup.samples;
  shape.experimental = experimental;
  return build(setup, shape);
}

WGPURenderPipeline TerrainRenderer::create_surface_pipeline(const TerrainPipelineSetup& setup,
                                                            bool experimental) {
  PipelineShape shape{
      "water-surface",
      "vs_surface",
      "fs_surface",
      sizeof(SurfaceVertex),
      {attribute(WGPUVertexFormat_Float32x3, 0, 0), attribute(WGPUVertexFormat_Float32, 12, 1)}};
  shape.blended = true;
  shape.samples = setup.samples;
  shape.experimental = experimental;
  return build(setup, shape);
}

WGPURenderPipeline TerrainRenderer::create_depth_pipeline(const TerrainPipelineSetup& setup,
                                                          DepthPassKind kind) {
  const bool shadow = kind == DepthPassKind::shadow;
  // Reads just the first float of a vertex but keeps the full TerrainVertex stride, so the
  // terrain's vertex buffers serve here unchanged.
  PipelineShape shape{shadow ? "terrain-shadow" : "terrain-depth",
                      "vs_depth",
                      nullptr,
                      sizeof(TerrainVertex),
                      {attribute(WGPUVertexFormat_Float32, 0, 0)}};
  if (shadow) {
    shape.depth = depth_state(true, WGPUCompareFunction_LessEqual);
    // With ordinary depth a positive bias stores the surface slightly farther from the light, and
    // the slope term adds more on steep faces, which keeps a surface from shadowing itself.
    shape.depth.depthBias = 2;
    shape.depth.depthBiasSlopeScale = 2.0f;
  } else {
    // Larger is nearer in reversed depth: over a stored 0.3, a fragment at 0.5 passes and one at
    // 0.2 fails.
    shape.depth = depth_state(true, WGPUCompareFunction_GreaterEqual);
  }
  return build(setup, shape);
}

}  // namespace tarvelo::renderer
