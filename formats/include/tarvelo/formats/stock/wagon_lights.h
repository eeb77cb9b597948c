#pragma once
// One light of a car (a Light block of its Lights or RTSLights list).

#include "tarvelo/formats/text/text_cursor.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::formats {

struct WagonLights {
  struct State {
    std::uint32_t colour = 0xFFFFFFFFu;
    float duration = 0;
    std::array<float, 3> position{};
    std::array<float, 3> azimuth{};
    std::array<float, 3> elevation{};
    float transition = 0;
    float radius = 0;
    float angle = 0;
    float source_radius = 0;
  };

  std::uint8_t type = 0;
  std::uint8_t headlight = 0;
  std::uint8_t control = 0;
  std::uint8_t service = 0;
  std::uint8_t unit = 0;
  std::uint8_t time_of_day = 0;
  std::uint8_t weather = 0;
  float fade_in = 0;
  float fade_out = 0;
  float cycle = 0;
  std::string texture;
  std::vector<State> states;
  // Stored mode, start, length; the file writes start, length, mode.
  float attenuation_mode = 2.0f;
  float attenuation_start = 0.6f;
  float attenuation_length = 0.4f;
  float spot_exponent = 64.0f;
};

// `range` is the body of one Light block of the prepared text.
WagonLights parse_lights(std::string_view text, StfRange range);

}  // namespace tarvelo::formats
