#pragma once
// Consists (.con): the engine and wagon entries of a train, and the brake-shoe kinds they share
// with brake equipment and situation files.

#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::formats {

enum class BrakeShoeKind : std::uint8_t { none = 0, cast_iron = 1, composite = 2, disc = 3, wood = 4 };

// Substring tests in order: "cast", "composite", "disc"/"disk", "wood"; otherwise none.
BrakeShoeKind brake_shoe_kind_from_name(std::string_view name);
// "cast_iron", "composite", "disc", "wood"; empty for none and unknown values.
const char* brake_shoe_kind_name(BrakeShoeKind kind);

struct FreightAnimation {
  std::string shape{};
  std::int32_t shape_value = 0;
  std::array<float, 3> position{};
  float mass = 0;  // kilograms when the file writes a unit
  float volume = 0;
  std::string cargo_type{};
  std::int32_t cargo_id = 0;
};

struct ConsistDefinition {
  struct Entry {
    bool engine = false;
    std::int32_t uid = 0;
    std::string file;    // car file name without extension
    std::string folder;  // folder under TRAINS/TRAINSET
    // The two names in the letter case of the file (the reader's own are lower-cased).
    std::string file_as_written{};
    std::string folder_as_written{};
    bool flip = false;
    bool cold = false;
    float hand_brake_percent = 0;
    bool has_hand_brake_percent = false;
    std::uint8_t place_drag = 0;
    std::vector<FreightAnimation> freight_animations{};
    std::array<BrakeShoeKind, 2> brake_shoes{BrakeShoeKind::none, BrakeShoeKind::none};
  };

  std::string name;
  float max_velocity = 0;  // as written
  float durability = 1.0f;
  std::vector<Entry> entries;
  std::string error;  // empty on success; name and entries may be set anyway
};

// The error of a name that no consist file has.
inline constexpr std::string_view kConsistNotFound = "consist not found";
struct ListedConsistFile {
  std::string name;  // the file name without ".con"
  core::VirtualPath file;
};
// Every ".con" (any letter case) under TRAINS/CONSISTS and its sub-folders, then under
// TRAINS/CONSISTS_RTS; a name in both (letter case aside) is listed once, as it was met first.
std::vector<ListedConsistFile> list_consist_files(const core::Vfs& vfs);

// TRAINS/CONSISTS_RTS/<name>.con, then TRAINS/CONSISTS/<name>.con; a name with a slash is a path.
// A name found in neither is looked for in their sub-folders, as the consist lists give it.
std::optional<core::VirtualPath> find_consist_file(const core::Vfs& vfs, std::string_view name);
ConsistDefinition load_consist(const core::Vfs& vfs, std::string_view name);
// The error of a TrainCfg without Engine or Wagon entries: well formed, but no train.
inline constexpr std::string_view kConsistWithoutCars = "consist has no engines or wagons";
ConsistDefinition parse_consist(std::string_view bytes);

}  // namespace tarvelo::formats
