#pragma once
// A cab's screens: per screen display the states of the elements it shows (its own or those of
// the screen it references), and the frame's composition of them into textured batches in the
// cab's frame, with the texts the frame shows.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/cabs/cab_interior.h"
#include "tarvelo/viewer/scenes/scene/cab_screen.h"
#include "tarvelo/viewer/train/cabs/cab_view.h"

namespace tarvelo::viewer {

class CabView::Screens {
 public:
  struct ElementState {
    std::vector<core::VirtualPath> textures;
    std::array<float, 4> area{};
    std::array<float, 4> uv{};
    std::array<float, 4> dll_area{};
    std::int32_t texture = 0;
    float value = 0;
    float blink = 0;
    std::vector<std::int32_t> ascii_glyphs;  // labels: per ASCII code its glyph, -1 for none
  };

  struct ScreenState {
    std::uint64_t display = 0;
    glm::vec3 topleft{0.0f};
    glm::vec3 topright{0.0f};
    glm::vec3 bottomright{0.0f};
    const formats::InteriorDetails::Screen* source = nullptr;
    std::vector<ElementState> elements;
  };

  struct ScreenText {
    std::int32_t display = 0;
    std::uint64_t element = 0;
    std::u16string text;
    bool visible = false;
    std::uint64_t characters = 0;
    std::uint64_t glyphs = 0;
  };

  // `interior` must outlive the screens; `shape` is the cab shape, whose folder holds the textures.
  Screens(const formats::InteriorDetails& interior, const core::VirtualPath& shape);

  // One frame over the cab's readings (null: every display and element at its initial state).
  // `hidden_displays` (one flag per display) marks the displays their blink hides now.
  void compose(const CabReadings* readings, float dt, std::vector<CabScreen>& batches,
               const std::vector<bool>* hidden_displays, std::vector<CabScreenArea>* quads);

  const formats::InteriorDetails* interior = nullptr;
  std::vector<ScreenState> screens;
  std::vector<ScreenText> texts;  // of the last compose
};

// Empties the list, keeping its batches' buffers for the screens of the next frames.
void recycle_screen_batches(std::vector<CabScreen>& batches);

}  // namespace tarvelo::viewer
