#pragma once
// Wagon and engine files (.wag, .eng) with their RTS extension files (.rtswag, .rtseng).

#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/stock/brake_equipment.h"
#include "tarvelo/formats/stock/engine_definition.h"
#include "tarvelo/formats/stock/wagon_lights.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::formats {

enum class WagonType : std::uint8_t { freight = 0, carriage = 1, engine = 2, tender = 3, other = 4 };

struct WagonDefinition {
  WagonDefinition() = default;

  std::string name;
  WagonType type = WagonType::other;
  std::string shape;
  std::string freight_anim_shape;
  float width = 0;  // metres
  float height = 0;
  float length = 0;
  float mass = 0;          // kilograms
  float wheel_radius = 0;  // metres
  std::uint8_t num_wheels = 0;
  std::array<Coupling, 2> couplings{};  // front, rear
  std::array<float, 5> friction{};
  std::array<float, 4> adhesion{};
  float pantograph_raise_time = 3.0f;  // seconds
  float derail_rail_height = 0;
  float derail_rail_force = 240000;  // newtons
  float derail_buffer_force = 0;     // newtons
  double frame_spring_stiffness = 0;
  double frame_spring_damping = 0;
  std::array<float, 3> frame_osc_correction{1.0f, 1.0f, 1.0f};
  BrakeEquipment brakes;
  std::string brake_distributor_text;
  std::string brake_distributor_error;
  std::string exterior_sound;
  std::string cab_sound;
  std::vector<WagonLights> lights;
  std::optional<EngineDefinition> engine;
  std::string error;  // empty on success, else the first failure
};

// TRAINS/TRAINSET/<folder>/<name>.eng (engine) or .wag; an empty path when it does not parse.
core::VirtualPath trainset_file_path(std::string_view folder, std::string_view name, bool engine);

// Reads the car file with its extension file merged in, and its brake distributor script.
WagonDefinition load_rolling_stock_file(const core::Vfs& vfs, std::string_view folder, std::string_view name,
                                        bool engine);

WagonDefinition parse_wagon(std::string_view bytes);

// Reads a light list block (count, then light blocks) of the range into `lights`.
void parse_light_list(std::string_view text, StfRange range, std::vector<WagonLights>& lights,
                      std::string_view list_keyword, std::string_view light_keyword);

// b.eng -> b.rtseng; empty when the file name has no extension.
std::string rts_extension_path(std::string_view path);

// Puts the body of the first block of each keyword in `ext` first into the same block of `main`
// (or appends the block when `main` has none).
void merge_stf_blocks(std::string& main, std::string_view ext, const std::vector<std::string>& keywords);

}  // namespace tarvelo::formats
