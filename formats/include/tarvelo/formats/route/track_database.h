#pragma once
// A route's track database (.tdb; also the road database .rdb): track nodes joined by pins and
// the table of track items along the track.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::formats {

struct TrackVectorSection {
  uint32_t section = 0;  // track-section id in tsection.dat
  uint32_t shape = 0;    // track-shape id in tsection.dat
  int32_t world_tile_x = 0;
  int32_t world_tile_z = 0;
  uint32_t world_id = 0;
  uint32_t flag1 = 0;
  uint32_t flag2 = 0;
  int32_t tile_x = 0;  // tile of the section's start
  int32_t tile_z = 0;
  float x = 0, y = 0, z = 0;     // start within the tile, metres
  float ax = 0, ay = 0, az = 0;  // radians

  bool operator==(const TrackVectorSection&) const = default;
};

struct TrackUid {
  int32_t world_tile_x = 0;
  int32_t world_tile_z = 0;
  uint32_t world_id = 0;
  int32_t tile_x = 0;
  int32_t tile_z = 0;
  float x = 0, y = 0, z = 0;
  float ax = 0, ay = 0, az = 0;

  bool operator==(const TrackUid&) const = default;
};

struct TrackPin {
  uint32_t node = 0;  // the node this pin links to
  uint32_t end = 0;   // which end of that node

  bool operator==(const TrackPin&) const = default;
};

enum TrackNodeKind : uint8_t { kTrackVectorNode = 0, kTrackJunctionNode = 1, kTrackEndNode = 2 };

struct TrackNode {
  uint32_t index = 0;
  uint8_t kind = kTrackEndNode;
  std::vector<TrackVectorSection> sections;
  std::vector<uint32_t> item_refs;
  uint32_t shape = 0;  // junctions: track shape id
  uint32_t first_value = 0;
  uint32_t third_value = 0;
  TrackUid uid;
  bool has_uid = false;
  uint32_t in_pins = 0;
  uint32_t out_pins = 0;
  std::vector<TrackPin> pins;

  bool operator==(const TrackNode&) const = default;
};

struct TrackSignalDir {
  uint32_t junction_node = 0;
  uint32_t second_value = 0;
  uint32_t branch = 0;
  uint32_t fourth_value = 0;

  bool operator==(const TrackSignalDir&) const = default;
};

enum class TrackItemKind : uint8_t {
  Empty = 0,
  Signal = 1,
  SpeedPost = 2,
  Platform = 3,
  Siding = 4,
  LevelCrossing = 5,
  Crossover = 6,
  Pickup = 7,
  CarSpawner = 8,
  SoundRegion = 9,
  Hazard = 10,
  Other = 11,
};

// The kind of an item block name, compared case-insensitively ("HazzardItem" has a double z).
TrackItemKind track_item_kind_from_name(std::string_view block_name);
// The reports' name of a kind, by its low 8 bits; "other" beyond the known kinds.
std::string_view track_item_kind_name(uint32_t kind);

struct TrackItem {
  uint32_t id = 0;
  TrackItemKind kind = TrackItemKind::Empty;
  std::string block_name;
  float distance = 0;
  uint32_t sdata_flags = 0;
  bool has_position = false;
  int32_t tile_x = 0, tile_z = 0;
  float x = 0, y = 0, z = 0;
  bool has_rdata = false;
  bool has_pdata = false;
  float rdata_x = 0, rdata_y = 0, rdata_z = 0;
  int32_t rdata_tile_x = 0, rdata_tile_z = 0;
  float pdata_x = 0, pdata_z = 0;
  int32_t pdata_tile_x = 0, pdata_tile_z = 0;
  uint32_t platform_flags = 0;
  uint32_t min_waiting_time = 0;
  uint32_t passengers_waiting = 0;
  uint32_t crossover_first = 0, crossover_second = 0;
  float pickup_value = 0;
  uint32_t pickup_flags = 0;
  std::string name;
  std::string station;
  uint32_t linked_item = 0xFFFFFFFFu;
  uint32_t signal_flags = 0;
  uint32_t signal_direction = 0;
  float signal_data = 0;
  std::vector<TrackSignalDir> signal_dirs;
  std::vector<float> speedpost_values;

  bool operator==(const TrackItem&) const = default;
};

struct TrackDatabase {
  uint32_t serial = 0;
  std::vector<TrackNode> nodes;  // the node with index n sits at position n
  std::vector<TrackItem> items;  // the item with id n sits at position n
  std::string error;

  // The node with that index; null for 0, past the end, and gaps.
  const TrackNode* node(uint32_t index) const;

  bool operator==(const TrackDatabase&) const = default;
};

// Node indices and item ids index their vectors directly, so they are bounded: an entry beyond
// what a file of that size could plausibly hold (or beyond kMaxTrackDbEntries) is dropped.
inline constexpr uint32_t kMaxTrackDbEntries = 1u << 22;
uint32_t track_db_entry_limit(size_t text_size);

struct SpeedPost {
  uint32_t flags = 0;
  bool limit = false;
  bool restriction_end = false;
  bool warning = false;
  bool passenger = false;
  bool freight = false;
  float speed = 0;  // m/s
  float number = 0;
  float angle = 0;  // radians

  bool operator==(const SpeedPost&) const = default;
};

TrackDatabase find_track_db(const core::Vfs& vfs, const core::VirtualPath& folder);
TrackDatabase parse_track_db(std::string_view bytes);
std::optional<SpeedPost> decode_speed_post(const TrackItem& item);

}  // namespace tarvelo::formats
