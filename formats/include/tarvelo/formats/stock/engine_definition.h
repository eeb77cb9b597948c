#pragma once
// The Engine block of an .eng file with its diesel effects and locomotive-library settings.

#include "tarvelo/formats/stock/locomotive_library.h"
#include "tarvelo/formats/text/text_cursor.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::formats {

struct LineVoltage {
  std::array<float, 4> values{};
};

struct DieselExhaust {
  std::array<float, 3> position{};
  std::array<float, 3> direction{};
  float size = 0;
  std::uint32_t colour = 0xCF656577u;
  float density = 0;
  float mass = 1.0f;
  std::array<float, 2> magnitude{};
  std::array<float, 2> rate{};
  float dispersion = 0.5f;
  std::string texture;
};

struct EngineDefinition {
  std::uint8_t type = 3;           // 0 electric, 1 diesel, 2 steam, 3 other
  float max_power = 0;             // watts
  float max_force = 0;             // newtons
  float max_continuous_force = 0;  // newtons
  float max_velocity = 0;          // metres per second
  float max_current = 0;
  float sanding = 0;
  float max_sanding_time = -1;  // seconds
  float main_reservoir_volume = 0;
  float max_dynamic_brake_force = 0;  // newtons
  std::int32_t throttle_notches = 0;
  std::string library_module;
  std::int32_t library_module_value = 0;
  std::uint8_t has_cab_view = 0;
  std::string cabin;
  std::int32_t cabin_value = 0;
  std::uint8_t keep_exterior_in_cabin = 0;
  std::int32_t variable_stack = 0;
  std::string locomotive_series;
  std::int32_t num_engines = 0;
  std::int32_t num_axles = 0;
  std::int32_t max_slave_locos = 0;
  std::array<std::uint8_t, 2> sme_cable{};
  std::array<std::uint8_t, 2> hv_bus{};
  std::uint8_t excluded_pantographs = 0;  // bit n-1 for pantograph n
  std::uint8_t always_use_panto = 0;
  std::uint8_t lower_panto_on_stop = 0;
  float raise_second_panto_below_speed = 0;
  std::array<float, 2> line_current_velocity_increase{};
  std::string train_plugin;
  std::vector<LocomotiveLibrary::Entry> engine_parameters;
  std::vector<LocomotiveLibrary> aux_libraries;
  std::uint8_t has_brakes_library = 0;
  std::int32_t br_395id1 = -1;
  std::int32_t br_manu1 = -1;
  float br_zarpress = 0;
  std::int32_t br_redid1 = -1;
  std::int32_t br_kkid1 = -1;
  std::int32_t br_367id1 = -1;
  std::int32_t br_367oppol = -1;
  std::vector<LineVoltage> line_voltages;
  float max_line_current = 0;
  float line_current_burn_time = 0;
  float smoke_initial_magnitude = 0;
  float smoke_max_magnitude = 0;
  float smoke_initial_rate = 0;
  float smoke_max_rate = 0;
  std::vector<DieselExhaust> exhausts;
};

// `range` is the Engine body inside the prepared text; some keywords are read from the whole text.
EngineDefinition parse_engine(std::string_view text, StfRange range);
// The smoke settings and exhaust points of the Engine body.
void parse_diesel_effects(std::string_view text, StfRange range, EngineDefinition& engine);
// The engextended body: locomotive DLL, cab, line voltages, pantographs, auxiliary libraries.
void parse_locomotive_library(std::string_view text, StfRange range, EngineDefinition& engine);

}  // namespace tarvelo::formats
