/*
 * Carries the graphics choices between the live and the saved settings by assigning their common
 * GraphicsChoices part whole.
 */
#include "tarvelo/viewer/shell/frame/frame_settings.h"

namespace tarvelo::viewer {

GraphicsSettings graphics_settings_of(const FrameSettings& settings) {
  // Starting from the stored copy keeps the fields outside GraphicsChoices.
  GraphicsSettings g = settings.graphics;
  static_cast<GraphicsChoices&>(g) = settings;
  return g;
}

void apply_graphics_settings(FrameSettings& settings, const GraphicsSettings& g) {
  static_cast<GraphicsChoices&>(settings) = g;
}

}  // namespace tarvelo::viewer
