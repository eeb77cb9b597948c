/*
 * Builds the WebGPU descriptors for drawing models and their depth, and for their samplers,
 * without creating a GPU object. The two description classes hold every part a pipeline descriptor
 * points to, and both go through triangle_pipeline for what they share. Since the descriptor
 * points at the object's own members, a description must stay in place and alive until the
 * pipeline has been created, and a plain copy would still point into the original.
 */
#include "tarvelo/renderer/models/model_pipelines.h"

#include "pipeline_parts.h"

namespace tarvelo::renderer {

namespace {

WGPUStringView text(const char* s) { return pipeline_text(s); }

template <size_t N>
WGPUVertexBufferLayout vertex_buffer(const std::array<WGPUVertexAttribute, N>& attributes) {
  // Keeps a pointer to the caller's array, so attributes must outlive the layout; both callers
  // pass a member. The stride is that of the full vertex even when only some attributes are read.
  WGPUVertexBufferLayout buffer = WGPU_VERTEX_BUFFER_LAYOUT_INIT;
  buffer.stepMode = WGPUVertexStepMode_Vertex;
  buffer.arrayStride = model_vertex_stride;
  buffer.attributeCount = N;
  buffer.attributes = attributes.data();
  return buffer;
}

// Triangle lists of the model vertex buffer, clockwise in front, with a depth target.
WGPURenderPipelineDescriptor triangle_pipeline(const char* label, WGPUPipelineLayout layout,
                                               WGPUShaderModule module, const char* vertex_entry,
                                               const WGPUVertexBufferLayout* buffer, bool cull_back,
                                               const WGPUDepthStencilState* depth, uint32_t samples) {
  WGPURenderPipelineDescriptor d = WGPU_RENDER_PIPELINE_DESCRIPTOR_INIT;
  d.label = text(label);
  d.layout = layout;
  d.vertex.module = module;
  d.vertex.entryPoint = text(vertex_entry);
  d.vertex.bufferCount = 1;
  d.vertex.buffers = buffer;
  d.primitive.topology = WGPUPrimitiveTopology_TriangleList;
  d.primitive.frontFace = WGPUFrontFace_CW;
  d.primitive.cullMode = cull_back ? WGPUCullMode_Back : WGPUCullMode_None;
  d.depthStencil = depth;
  d.multisample.count = samples;
  // All sample bits set, so no sample is masked out.
  d.multisample.mask = 0xFFFFFFFF;
  return d;
}

}  // namespace

ModelPipelineDescription::ModelPipelineDescription(const ModelPipelineSetup& s) {
  // The index packs three switches into bits. Index 5 is 4 + 1: alpha test and depth writes
  // without blending. Index 2 blends and leaves depth unwritten.
  const bool alpha_test = (s.index & 4) != 0;
  const bool blended = (s.index & 2) != 0;
  const bool depth_write = (s.index & 1) != 0;
  const bool multisampled = s.sample_count > 1;

  // Offsets follow from the sizes before them: 12 bytes, 12 more make 24, 8 more make 32, then 4
  // for each packed value, which ends the data read here at byte 40. Formats, offsets and
  // locations must agree with the vertex data and the shader inputs.
  attributes = {attribute(WGPUVertexFormat_Float32x3, 0, 0), attribute(WGPUVertexFormat_Float32x3, 12, 1),
                attribute(WGPUVertexFormat_Float32x2, 24, 2), attribute(WGPUVertexFormat_Unorm8x4, 32, 3),
                attribute(WGPUVertexFormat_Unorm8x4, 36, 4)};
  buffer = vertex_buffer(attributes);

  // A fragment passes when its depth is at least the stored one, so greater values count as
  // nearer, as with the camera depth pipelines below.
  depth = depth_state(depth_write, WGPUCompareFunction_GreaterEqual);

  // Values for the shader's override constants, matched by name; WebGPU refuses a name the module
  // does not declare.
  constants = {constant("alpha_test", alpha_test), constant("alpha_to_coverage", alpha_test && multisampled),
               constant("hdr_output", s.hdr), constant("blended", blended)};
  blend = alpha_blending();
  target = WGPU_COLOR_TARGET_STATE_INIT;
  target.format = s.colour_format;
  target.writeMask = WGPUColorWriteMask_All;
  // Without a blend state the output simply replaces the target's colour.
  target.blend = blended ? &blend : nullptr;
  fragment = WGPU_FRAGMENT_STATE_INIT;
  fragment.module = s.module;
  fragment.entryPoint = text("fs_main");
  fragment.constantCount = constants.size();
  fragment.constants = constants.data();
  fragment.targetCount = 1;
  fragment.targets = &target;

  descriptor =
      triangle_pipeline("model", s.layout, s.module, "vs_main", &buffer, s.cull_back, &depth, s.sample_count);
  descriptor.multisample.alphaToCoverageEnabled = (blended || alpha_test) && multisampled;
  descriptor.fragment = &fragment;
}

const std::array<DepthPipelineSlot, depth_pipeline_slots>& depth_pipeline_slots_table() {
  using enum DepthPassClass;
  // The position in this table is the slot number used by DepthPipelineDescription and
  // ModelRenderer::depth_pipeline, so reordering rows changes what callers get. Slots 0 and 1
  // serve shadows, 2 to 9 the camera. A null entry name means no fragment stage.
  static const std::array<DepthPipelineSlot, depth_pipeline_slots> slots{{
      {shadow, false, false, false, nullptr},
      {shadow, true, false, false, "fs_cutout"},
      {camera, false, true, false, nullptr},
      {camera, true, true, false, "fs_cutout"},
      {camera, false, false, false, nullptr},
      {camera, true, false, false, "fs_cutout"},
      {camera, false, true, true, "fs_portal"},
      {camera, true, true, true, "fs_cutout_portal"},
      {camera, false, false, true, "fs_portal"},
      {camera, true, false, true, "fs_cutout_portal"},
  }};
  return slots;
}

DepthPipelineDescription::DepthPipelineDescription(int slot, WGPUShaderModule module,
                                                   WGPUPipelineLayout layout) {
  // The slot is not checked here; it must lie between 0 and depth_pipeline_slots - 1.
  const DepthPipelineSlot& s = depth_pipeline_slots_table()[size_t(slot)];
  // Same offsets and locations as in the full layout, so one vertex buffer serves both kinds of
  // pipeline.
  attributes = {attribute(WGPUVertexFormat_Float32x3, 0, 0), attribute(WGPUVertexFormat_Float32x2, 24, 2)};
  buffer = vertex_buffer(attributes);

  // Shadow depth runs the other way from the camera's: smaller is nearer. The positive bias pushes
  // stored depth away from the light, more on steep slopes, to keep surfaces from shadowing
  // themselves.
  if (s.pass == DepthPassClass::shadow) {
    depth = depth_state(true, WGPUCompareFunction_LessEqual);
    depth.depthBias = 2;
    depth.depthBiasSlopeScale = 2.0f;
  } else {
    depth = depth_state(true, WGPUCompareFunction_GreaterEqual);
  }
  fragment = WGPU_FRAGMENT_STATE_INIT;
  fragment.module = module;
  fragment.entryPoint = text(s.fragment_entry ? s.fragment_entry : "");

  descriptor = triangle_pipeline("model depth", layout, module, "vs_depth", &buffer, s.cull_back, &depth, 1);
  // With a null fragment stage only the rasterised depth is written, which suits rows that need no
  // discard.
  descriptor.fragment = s.fragment_entry ? &fragment : nullptr;
}

WGPUSamplerDescriptor sampler_descriptor(int kind) {
  WGPUSamplerDescriptor d = WGPU_SAMPLER_DESCRIPTOR_INIT;
  d.addressModeU = WGPUAddressMode_Repeat;
  d.addressModeV = WGPUAddressMode_Repeat;
  d.addressModeW = WGPUAddressMode_Repeat;
  d.lodMinClamp = 0;
  // Above the level count of any real texture, so by default every mip level can be used; a clamp
  // of 0 below confines sampling to the base level.
  d.lodMaxClamp = 32;
  d.magFilter = WGPUFilterMode_Linear;
  d.minFilter = WGPUFilterMode_Linear;
  d.mipmapFilter = WGPUMipmapFilterMode_Linear;
  switch (kind) {
    case 1:
      d.magFilter = WGPUFilterMode_Nearest;
      d.minFilter = WGPUFilterMode_Nearest;
      d.mipmapFilter = WGPUMipmapFilterMode_Nearest;
      d.lodMaxClamp = 0;
      break;
    case 2:
      d.mipmapFilter = WGPUMipmapFilterMode_Nearest;
      d.lodMaxClamp = 0;
      break;
    case 3:
      d.minFilter = WGPUFilterMode_Nearest;
      d.mipmapFilter = WGPUMipmapFilterMode_Nearest;
      break;
    case 4:
      d.mipmapFilter = WGPUMipmapFilterMode_Nearest;
      break;
    case 5:
      d.minFilter = WGPUFilterMode_Nearest;
      break;
    default:
      break;
  }
  const bool all_linear = d.magFilter == WGPUFilterMode_Linear && d.minFilter == WGPUFilterMode_Linear &&
                          d.mipmapFilter == WGPUMipmapFilterMode_Linear;
  // WebGPU allows anisotropy above 1 only when all three filters are linear. Kind 4 has a nearest
  // mip filter and gets 1; an unlisted kind keeps the linear defaults and gets 16.
  d.maxAnisotropy = all_linear ? 16 : 1;
  return d;
}

}  // namespace tarvelo::renderer
