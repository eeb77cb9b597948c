#pragma once
// The graphics settings record and the live settings of a run: one built from the other.

#include "tarvelo/viewer/shell/frame/viewer_state.h"
#include "tarvelo/viewer/shell/settings/graphics_settings.h"

namespace tarvelo::viewer {

// The graphics settings of the live fields, with the anti-aliasing of `graphics`.
GraphicsSettings graphics_settings_of(const FrameSettings& settings);
// Copies a record into the live fields (not the anti-aliasing).
void apply_graphics_settings(FrameSettings& settings, const GraphicsSettings& graphics);

}  // namespace tarvelo::viewer
