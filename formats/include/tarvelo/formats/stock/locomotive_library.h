#pragma once
// One auxiliary library of an engine (an AuxLibrary block of engextended) and the named values
// of parameter lists such as EngineParameters.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvelo::formats {

struct LocomotiveLibrary {
  // One named value of a list: `name ( value )`.
  struct Entry {
    std::string name;
    float value = 0;   // the number of the value, or of the quoted text
    std::string text;  // the quoted value without quotes; empty when not quoted
  };
  // One AuxCall.
  struct Call {
    std::string name;
    std::int32_t value = 0;
  };

  std::string name;
  std::string module;  // the library file
  std::int32_t variable_stack = 0;
  std::vector<Entry> parameters;
  std::vector<Call> calls;
  std::string sound;
  std::uint8_t sound_type = 1;  // 0 ambient, 2 routeforwagon, 1 any other
  std::array<float, 3> sound_position{};
  std::uint8_t sound_external = 0;
  std::uint8_t sound_own_stack = 0;
  std::uint8_t sound_single_wagon = 0;
};

}  // namespace tarvelo::formats
