#pragma once
// tsection.dat: the standard track sections and track shapes, GLOBAL's common file merged with a
// route's own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::formats {

struct TrackSection {
  uint32_t id = 0;
  float gauge = 0;   // metres
  float length = 0;  // metres; the arc length for a curved section
  float radius = 0;  // metres
  float angle = 0;   // degrees (curve, signed) or the skew
  bool curved = false;
  bool skew = false;

  bool operator==(const TrackSection&) const = default;
};

struct TrackShapePath {
  float x = 0, y = 0, z = 0;
  float angle = 0;
  std::vector<uint32_t> sections;

  bool operator==(const TrackShapePath&) const = default;
};

struct CrossoverPoint {
  float x = 0, y = 0, z = 0;

  bool operator==(const CrossoverPoint&) const = default;
};

struct TrackShape {
  uint32_t id = 0;
  std::string file_name;
  uint32_t num_paths = 0;
  std::optional<uint32_t> main_route;
  float clearance = 0;
  std::vector<TrackShapePath> paths;
  std::vector<CrossoverPoint> crossover_points;
  bool tunnel = false;
  bool road = false;
  bool crossover = false;
  bool manual_junction = false;
  // A dynamic track shape: one TrackPath of a route's own file, its sections from the origin.
  bool dynamic = false;

  bool operator==(const TrackShape&) const = default;
};

struct TrackSections {
  std::unordered_map<uint32_t, TrackSection> sections;
  std::unordered_map<uint32_t, TrackShape> shapes;
  std::string error;
  // Entries of a route's own file that were left out, one English line each.
  std::vector<std::string> problems;

  TrackSections() = default;
  TrackSections(TrackSections&&) = default;
  TrackSections& operator=(TrackSections&&) = default;
  // Owners keep pointers into the maps, so the value is moved, never copied.
  TrackSections(const TrackSections&) = delete;
  TrackSections& operator=(const TrackSections&) = delete;

  // Every entry of other replaces the one with the same id and its problems are appended; error is
  // left as it was.
  void merge(TrackSections&& other);
  // Leaves out the dynamic track shapes that name a section none of the files defines.
  void drop_unresolved_paths();
  const TrackSection* find_section(uint32_t id) const;
  const TrackShape* find_shape(uint32_t id) const;

  bool operator==(const TrackSections&) const = default;
};

// The arc length of a curve of the given radius (m) and angle (degrees), in single precision.
float track_curve_length(float radius, float angle_degrees);

TrackSections load_tsection(const core::Vfs& vfs, const core::VirtualPath& route_folder);
TrackSections parse_tsection(std::string_view bytes);

}  // namespace tarvelo::formats
