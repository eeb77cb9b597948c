#pragma once
// Dear ImGui's renderer back-end on our WebGPU device: draws a frame's ImDrawData into a render
// pass. It serves the current ImGui context and keeps its state in that context's IO, as ImGui's
// own back-ends do. Texture ids (ImTextureID) are WGPUTextureView handles.

#include <imgui.h>
#include <webgpu/webgpu.h>

#include <cstdint>
#include <string>

namespace tarvelo::renderer {

struct ImguiWebgpuSetup {
  WGPUDevice device = nullptr;
  int frames_in_flight = 3;
  WGPUTextureFormat target_format = WGPUTextureFormat_Undefined;
  WGPUTextureFormat depth_format = WGPUTextureFormat_Undefined;  // none: the pass has no depth
  uint32_t sample_count = 1;
  uint32_t sample_mask = 0xffffffffu;
  bool alpha_to_coverage = false;
};

// Creates the pipeline and the font texture; false with the reason on failure.
bool imgui_webgpu_init(const ImguiWebgpuSetup& setup, std::string& error);
void imgui_webgpu_shutdown();
// Rebuilds the font texture when the atlas lost it (after imgui_webgpu_invalidate).
void imgui_webgpu_new_frame();
// Drops the GPU objects; the next new frame makes them again.
void imgui_webgpu_invalidate();
// Records the frame into the pass; call once a frame, after ImGui::Render.
void imgui_webgpu_render(ImDrawData* draw_data, WGPURenderPassEncoder pass);

// What a draw callback finds in ImGui::GetPlatformIO().Renderer_RenderState while the frame is
// recorded.
struct ImguiWebgpuRenderState {
  WGPUDevice device = nullptr;
  WGPURenderPassEncoder pass = nullptr;
};

// An ImTextureID for a texture view, for ImGui::Image.
inline ImTextureID imgui_texture_id(WGPUTextureView view) {
  return static_cast<ImTextureID>(reinterpret_cast<uintptr_t>(view));
}

}  // namespace tarvelo::renderer
