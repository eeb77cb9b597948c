// Overlay windows at a place the player chose by dragging them, kept in the viewer settings.
#include "tarvelo/viewer/train/windows/saved_window.h"

#include <imgui.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "tarvelo/viewer/shell/settings/settings_store.h"

namespace tarvelo::viewer {
namespace {

// NoMove keeps ImGui from dragging the window, as begin_saved_window does that itself, and
// NoSavedSettings keeps the place out of ImGui's own file, so that the viewer's setting alone
// decides it.
constexpr ImGuiWindowFlags kOverlayFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
// Stops the build if the set of flags, or their values in the ImGui headers, should change.
static_assert(kOverlayFlags == 0x3116F);

// A number that starts after blanks; the text's rest follows it.
std::optional<float> next_number(std::string_view& text) {
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
  const char* first = text.data() + start;
  // std::from_chars does not accept a leading plus, so it is stepped over here.
  if (start < text.size() && *first == '+') ++first;
  float value = 0;
  const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
  if (error != std::errc()) return std::nullopt;
  // Counted from the start of the text, so the blanks and the plus go too: " 0.25 0.5" leaves "
  // 0.5" for the next call. On failure the text is left as it was.
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

}  // namespace

// Needs two finite numbers and pulls each into 0 to 1, so "1.3 0.2" gives (1, 0.2). Whatever
// follows the second number is ignored.
std::optional<glm::vec2> stored_window_position(std::string_view text) {
  const std::optional<float> x = next_number(text);
  const std::optional<float> y = x ? next_number(text) : std::nullopt;
  // "nan 0.5" would clamp to a place nobody chose; it keeps the default instead.
  if (!y || !std::isfinite(*x) || !std::isfinite(*y)) return std::nullopt;
  return glm::vec2(std::clamp(*x, 0.0f, 1.0f), std::clamp(*y, 0.0f, 1.0f));
}

void drag_saved_window(SavedWindowPosition& window, glm::vec2 delta, glm::vec2 display, glm::vec2 size) {
  // Written as negations so that a NaN size returns here as well as zero or a negative one.
  if (!(display.x > 0) || !(display.y > 0)) return;
  // The places of the anchor at which the window touches the display's left edge (a) and right
  // edge (b). A window 400 wide on 2000 gives 0 and 0.8 with anchor 0, and 0.2 and 1 with anchor
  // 1. A window wider than the display makes a the larger, hence the min and max: std::clamp needs
  // its bounds in order.
  const float a = window.anchor * size.x / display.x;
  const float b = 1.0f - (1.0f - window.anchor) * size.x / display.x;
  window.x = std::clamp(window.x + delta.x / display.x, std::min(a, b), std::max(a, b));
  // Vertically the place is that of the top edge. A window taller than the display is held at 0,
  // so its top stays visible.
  window.y = std::clamp(window.y + delta.y / display.y, 0.0f, std::max(0.0f, 1.0f - size.y / display.y));
}

// Places the window, begins it, then handles the drag, so a movement shows from the next frame on.
// The caller must call end_saved_window whatever this returns.
bool begin_saved_window(const std::string& name, SavedWindowPosition& window, float default_x,
                        float default_y) {
  const ImGuiIO& io = ImGui::GetIO();
  const glm::vec2 display(io.DisplaySize.x, io.DisplaySize.y);
  if (!window.loaded) {
    window.x = default_x;
    window.y = default_y;
    // Set before the setting is looked up, so a missing or unreadable one is not read again on
    // each frame and the default stays.
    window.loaded = true;
    if (const std::optional<std::string> stored = read_setting(window.key))
      if (const std::optional<glm::vec2> place = stored_window_position(*stored)) {
        window.x = place->x;
        window.y = place->y;
      }
  }
  ImGui::SetNextWindowPos(ImVec2(window.x * display.x, window.y * display.y), ImGuiCond_Always,
                          ImVec2(window.anchor, 0.0f));
  ImGui::SetNextWindowBgAlpha(0.75f);
  const bool shown = ImGui::Begin(name.c_str(), nullptr, kOverlayFlags);
  if (shown && display.x > 0 && display.y > 0) {
    if (ImGui::IsWindowHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) window.dragged = true;
    // The drag ends with the button's release, else the window would follow the mouse for good.
    if (window.dragged && !ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
      // The place is stored once, at the release, rather than on each frame of the drag. Four
      // decimals are finer than a pixel: 0.0001 of 1920 is about 0.2.
      window.dragged = false;
      char place[64];
      std::snprintf(place, sizeof place, "%.4f %.4f", double{window.x}, double{window.y});
      save_setting(window.key, place);
    }
    if (window.dragged) {
      const ImVec2 size = ImGui::GetWindowSize();
      drag_saved_window(window, glm::vec2(io.MouseDelta.x, io.MouseDelta.y), display,
                        glm::vec2(size.x, size.y));
    }
  }
  return shown;
}

void end_saved_window() { ImGui::End(); }

}  // namespace tarvelo::viewer
