#pragma once
// World tiles (.w): the objects placed on one 2048 m tile of a route.

#include "tarvelo/formats/text/text_cursor.h"
#include "tarvelo/formats/world/world_tile_name.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::formats {

enum WorldObjectKind : int32_t {
  kWorldStatic = 0,
  kWorldTrackObj = 1,
  kWorldGantry = 2,
  kWorldCollideObject = 3,
  kWorldSignal = 4,
  kWorldSpeedpost = 5,
  kWorldTransfer = 6,
  kWorldForest = 7,
  kWorldLevelCr = 8,
  kWorldPickup = 9,
  kWorldCarSpawner = 10,
  kWorldDyntrack = 11,
  kWorldPlatform = 12,
};

// The keyword of a kind; "Unknown" for any other value.
std::string_view world_object_kind_name(int32_t kind);

// Some kinds of object, for reading a tile's objects of those kinds alone.
class WorldObjectKinds {
 public:
  WorldObjectKinds(WorldObjectKind kind) : bits_(bit(kind)) {}  // NOLINT(google-explicit-constructor)
  WorldObjectKinds(std::initializer_list<WorldObjectKind> kinds) {
    for (const WorldObjectKind kind : kinds) bits_ |= bit(kind);
  }
  bool contains(WorldObjectKind kind) const { return (bits_ & bit(kind)) != 0; }

 private:
  static uint32_t bit(WorldObjectKind kind) { return kind >= 0 && kind < 32 ? 1u << kind : 0u; }
  uint32_t bits_ = 0;
};

struct WorldSignalUnit {
  uint32_t index = 0;
  uint32_t track_item = 0;

  bool operator==(const WorldSignalUnit&) const = default;
};

// One section of a Dyntrack as written: SectionCurve ( curve ) id a b, where curve 0 is a straight
// of a metres and 1 a curve of a radians (signed as it turns) on a radius of b metres.
struct DynamicTrackSection {
  uint32_t id = 0;
  uint32_t curve = 0;
  float a = 0;
  float b = 0;

  bool operator==(const DynamicTrackSection&) const = default;
};

struct WorldObjectPlacement {
  WorldObjectKind kind = kWorldStatic;
  uint32_t uid = 0;
  std::filesystem::path file_name;
  int32_t tile_x = 0;
  int32_t tile_z = 0;
  double x = 0, y = 0, z = 0;
  std::array<float, 4> rotation{0, 0, 0, 1};  // quaternion x, y, z, w
  uint32_t signal_sub_objects = 0;
  std::vector<WorldSignalUnit> signal_units;
  uint32_t collide_flags = 0;
  uint32_t static_flags = 0;
  float transfer_width = 100;
  float transfer_height = 100;
  std::string tree_texture;
  float area_width = 100, area_height = 100;
  float scale_min = 0, scale_max = 0;
  uint32_t population = 0;
  float tree_width = 0, tree_height = 0;
  bool forest_valid = false;
  std::array<float, 2> crossing_parameters{25, 50};
  float crash_probability = 0;
  std::array<uint32_t, 2> crossing_data{0, 0};
  std::array<float, 3> crossing_timing{60, 60, 5};
  std::vector<uint32_t> track_items;
  std::vector<uint32_t> road_items;
  float car_frequency = 30;
  float car_average_speed = 20;
  // Dyntrack: its sections (unused slots left out) and the dynamic track shape of SectionIdx.
  std::vector<DynamicTrackSection> dynamic_sections;
  uint32_t section_index = 0;
  // Platform: PlatformData's flags and the names it carries; its items are in track_items.
  uint32_t platform_data = 0;
  std::string platform_name;
  std::string station_name;

  bool operator==(const WorldObjectPlacement&) const = default;
};

struct WorldTile {
  int32_t tile_x = 0;
  int32_t tile_z = 0;
  std::vector<WorldObjectPlacement> objects;
  std::string error;
  // Objects that were left out because one of their fields was malformed, one line each
  // ("<Keyword> UiD <n>: <field> ..."). They are not errors of the tile.
  std::vector<std::string> warnings;

  bool operator==(const WorldTile&) const = default;
};

// With `only` given the tile holds the objects of those kinds alone: the others are passed over
// unread, so neither they nor their warnings are in it.
WorldTile load_world_tile(const core::Vfs& vfs, const core::VirtualPath& path,
                          std::optional<WorldObjectKinds> only = std::nullopt);
WorldTile parse_world_tile(std::string_view bytes, std::string_view file_name,
                           std::optional<WorldObjectKinds> only = std::nullopt);

// Reads one object block from a cursor standing after its opening bracket, up to and including
// its closing bracket. A field that is malformed loses this object only; when warning is given
// it receives what was wrong.
std::optional<WorldObjectPlacement> parse_world_objects(TextCursor& cursor, WorldTileCoords tile,
                                                        WorldObjectKind kind, std::string* warning = nullptr);

}  // namespace tarvelo::formats
