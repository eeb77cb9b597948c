#pragma once
// The graphics settings shown as sliders, each declared once: the game's graphics tab and the
// simulator's main panel both draw them from here. Texts are the text table's keys.

#include <array>

namespace tarvelo::viewer {

struct GraphicsSlider {
  const char* key;    // the settings key it is saved under
  const char* label;  // the same on both screens
  float min, max;
  const char* display;              // the slider's format
  const char* entry;                // the typed entry's format
  int flags = 0;                    // ImGuiSliderFlags
  const char* help = nullptr;       // the note both screens show with it
  const char* below_one = nullptr;  // shown in place of the value below 1
};

struct GraphicsIntSlider {
  const char* key;
  const char* label;
  int min, max;
  const char* help = nullptr;
};

namespace graphics_sliders {

inline constexpr int logarithmic = 1 << 5;  // ImGuiSliderFlags_Logarithmic, without ImGui's header

inline constexpr GraphicsSlider exposure{"exposure", "Exposure", 0.25f, 4.0f, "%.2f", "%.2f", logarithmic};
inline constexpr GraphicsSlider night_exposure{"night_exposure", "Night exposure", 0.5f,       6.0f,
                                               "%.2f",           "%.2f",           logarithmic};
inline constexpr GraphicsSlider saturation{"saturation", "Saturation", 0.5f, 1.8f, "%.2f", "%.2f"};
inline constexpr GraphicsSlider shadow_distance{"shadow_distance", "Shadow distance", 100.0f,
                                                1000.0f,           "%.0f m",          "%.0f"};
inline constexpr GraphicsIntSlider shadow_cascades{
    "shadow_cascades", "Shadow cascades", 2, 4,
    "Pieces the shadow distance is split into: more keeps the middle distance sharp, each one more pass."};
inline constexpr GraphicsSlider shadow_softness{
    "shadow_softness", "Shadow softness", 0.5f, 4.0f, "%.1f", "%.1f"};
inline constexpr GraphicsIntSlider lamp_shadows{
    "lamp_shadows", "Lamp shadows", 0, 8,
    "Lamps that throw shadows: those lighting the cab (or the view) most, by power, direction and reach, so "
    "a floodlight does not shine through the roof. Each is one more pass."};
inline constexpr GraphicsSlider light_range{
    "light_range",
    "Light range",
    0.0f,
    3000.0f,
    "%.0f m",
    "%.0f",
    0,
    "How far the scenery's lamps and floodlights still light the scene; at 0 as RTS's MaxLightDistance.",
    "as RTS"};
inline constexpr GraphicsSlider headlight_reach{
    "headlight_reach",
    "Headlight reach",
    1.0f,
    5.0f,
    "x%.1f",
    "%.1f",
    0,
    "How far the trains' headlights and searchlights reach, as a factor of their .eng; 1 as RTS."};
inline constexpr GraphicsSlider lamps_daylight{
    "lamps_daylight",
    "Lamps in daylight",
    0.0f,
    1.0f,
    "%.2f",
    "%.2f",
    0,
    "How strong lamps are in full daylight against the night: an eye used to the sun hardly sees a cab "
    "lamp. 1: as at night."};
inline constexpr GraphicsSlider night_ambient{
    "night_ambient",
    "Night sky light",
    0.5f,
    8.0f,
    "%.2f",
    "%.2f",
    logarithmic,
    "The environment's ambient light at night, as a factor: the unlit surroundings brighter, the lamps as "
    "they are. No effect by day."};
inline constexpr GraphicsSlider ground_bounce{
    "ground_bounce",
    "Ground bounce",
    0.0f,
    0.5f,
    "%.2f",
    "%.2f",
    0,
    "Light the sunlit ground throws back onto bogies and the underframe, as the ground's reflectance "
    "(ballast and grass about 0.2). 0: none."};
inline constexpr GraphicsSlider cloud_cover{"cloud_cover", "Cloud cover", 0.0f, 100.0f, "%.0f %%", "%.0f"};
inline constexpr GraphicsSlider cloud_shadow_darkness{"cloud_shadow_darkness",
                                                      "Cloud shadow darkness (the sun a thick cloud takes)",
                                                      0.0f,
                                                      100.0f,
                                                      "%.0f %%",
                                                      "%.0f"};
inline constexpr GraphicsSlider cloud_shadow_sharpness{
    "cloud_shadow_sharpness", "Cloud shadow sharpness (1: soft, as the clouds)", 1.0f, 10.0f, "%.1f", "%.1f"};
inline constexpr GraphicsSlider forest_clearance_distance{
    "forest_clearance_distance", "Trees from the track's or road's edge", 0.5f, 20.0f, "%.1f m", "%.1f"};
// Each screen words the field of view its own way; its range and entry are shared.
inline constexpr GraphicsSlider fov{"fov", "Field of view", 15.0f, 100.0f, "%.1f", "%.1f"};

inline constexpr std::array<const GraphicsSlider*, 15> all{&exposure,
                                                           &night_exposure,
                                                           &saturation,
                                                           &shadow_distance,
                                                           &shadow_softness,
                                                           &light_range,
                                                           &headlight_reach,
                                                           &lamps_daylight,
                                                           &night_ambient,
                                                           &ground_bounce,
                                                           &cloud_cover,
                                                           &cloud_shadow_darkness,
                                                           &cloud_shadow_sharpness,
                                                           &forest_clearance_distance,
                                                           &fov};
inline constexpr std::array<const GraphicsIntSlider*, 2> all_int{&shadow_cascades, &lamp_shadows};

}  // namespace graphics_sliders

// The slider with its typed entry beside it, its display through the text table (below_one in
// place of the value under 1); true when the value changed.
bool draw_graphics_slider(const char* id, float& value, const GraphicsSlider& slider);

}  // namespace tarvelo::viewer
