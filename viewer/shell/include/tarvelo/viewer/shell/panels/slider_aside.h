#pragma once
// Sliders whose value text stands beside the knob rather than under it: in the room on the side
// of the knob with more of it, so the knob never covers the number.

namespace tarvelo::viewer {

// As ImGui's SliderFloat and SliderInt with `format`; `flags` are ImGuiSliderFlags.
bool slider_float_aside(const char* id, float* value, float min, float max, const char* format,
                        int flags = 0);
bool slider_int_aside(const char* id, int* value, int min, int max, const char* format, int flags = 0);

}  // namespace tarvelo::viewer
