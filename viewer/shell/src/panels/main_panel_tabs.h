/*
 * Declares the calls that draw the main panel's contents and edit the state passed in by
 * reference.
 */
#pragma once
// The contents of the main panel's tabs, each in the current window.

#include "tarvelo/viewer/shell/frame/frame_settings.h"
#include "tarvelo/viewer/shell/frame/scene_clock_state.h"
#include "tarvelo/viewer/shell/views/viewer_camera.h"
#include "tarvelo/viewer/shell/window/viewer_scene.h"

namespace tarvelo::renderer {
// A forward declaration is enough, as the renderer is passed by pointer. Both functions that take
// it accept null and draw less.
class ModelRenderer;
}

namespace tarvelo::viewer {

void draw_general_tab(FrameSettings& settings, ClockState& clock, bool has_environment);
void draw_graphics_tab(FrameSettings& settings, renderer::ModelRenderer* renderer);
void draw_experimental_section(FrameSettings& settings);
void draw_world_tab(ViewerScene& scene, ViewerCamera& camera, FrameSettings& settings);
void draw_performance_tab(ViewerState& state, renderer::ModelRenderer* renderer);

}  // namespace tarvelo::viewer
