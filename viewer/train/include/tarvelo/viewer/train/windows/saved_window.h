#pragma once
// Overlay windows that the player drags about and the viewer settings remember: the place is
// kept relative to the display (0..1 on both axes) under a setting key, as "x y".

#include <optional>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

namespace tarvelo::viewer {

struct SavedWindowPosition {
  std::string key;     // the viewer setting that holds the place
  float x = 0, y = 0;  // relative to the display
  float anchor = 0;    // the window's horizontal pivot: 0 left edge, 1 right edge
  bool loaded = false;
  bool dragged = false;
};

// A stored place "x y", each clamped to 0..1; none unless two finite numbers lead the text.
std::optional<glm::vec2> stored_window_position(std::string_view text);
// One frame's drag by `delta` pixels of a window of `size` on a display of `display` pixels.
void drag_saved_window(SavedWindowPosition& window, glm::vec2 delta, glm::vec2 display, glm::vec2 size);
// Begins the overlay window at its place (read from the settings the first time) and lets the
// mouse drag it; true when it is shown. Always end it with end_saved_window.
bool begin_saved_window(const std::string& name, SavedWindowPosition& window, float default_x,
                        float default_y);
void end_saved_window();

}  // namespace tarvelo::viewer
