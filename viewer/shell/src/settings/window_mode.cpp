/*
 * Maps a word to a window mode, with "window" as a second spelling of "windowed"; case matters,
 * and any other text gives no mode.
 */
#include "tarvelo/viewer/shell/settings/settings_store.h"

namespace tarvelo::viewer {

std::optional<WindowMode> parse_window_mode(std::string_view text) {
  if (text == "windowed" || text == "window") return WindowMode::windowed;
  if (text == "borderless") return WindowMode::borderless;
  if (text == "fullscreen") return WindowMode::fullscreen;
  return std::nullopt;
}

}  // namespace tarvelo::viewer
