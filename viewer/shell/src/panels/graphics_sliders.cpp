/*
 * Draws a graphics slider from its description through slider_with_entry.
 */
#include "tarvelo/viewer/shell/panels/graphics_sliders.h"

#include <imgui.h>

#include "tarvelo/viewer/shell/panels/main_panel.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {

// The constant reaches ImGui as a slider flag, so the two values must stay equal.
static_assert(graphics_sliders::logarithmic == ImGuiSliderFlags_Logarithmic);

bool draw_graphics_slider(const char* id, float& value, const GraphicsSlider& slider) {
  // With below_one set, 0.99 takes it and 1.0 already takes display.
  const char* display = slider.below_one && value < 1.0f ? slider.below_one : slider.display;
  return slider_with_entry(id, value, slider.min, slider.max, tr(display), slider.entry, slider.flags);
}

}  // namespace tarvelo::viewer
