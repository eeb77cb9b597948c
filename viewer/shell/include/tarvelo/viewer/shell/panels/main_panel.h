#pragma once
// The simulator's own interface: the main panel with its six tabs and the overlays around it.
// Once a frame on the main thread, after the scene's update; it opens and finishes the interface
// frame itself.

#include "tarvelo/viewer/shell/frame/frame_settings.h"
#include "tarvelo/viewer/shell/frame/scene_clock_state.h"
#include "tarvelo/viewer/shell/views/viewer_camera.h"
#include "tarvelo/viewer/shell/window/viewer_scene.h"

namespace tarvelo::renderer {
class ModelRenderer;
}

namespace tarvelo::viewer {

void draw_main_panel(ViewerScene& scene, ViewerCamera& camera, ClockState& clock,
                     renderer::ModelRenderer* renderer, ViewerState& state, bool has_environment);

// A slider with a typed entry beside it; true when the value changed in this frame.
bool slider_with_entry(const char* label, float& value, float min, float max, const char* display_format,
                       const char* entry_format, int slider_flags = 0);

}  // namespace tarvelo::viewer
