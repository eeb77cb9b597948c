#pragma once
// RTS path files (.pat): a chain of nodes standing at points of the world, read, listed and
// written.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::formats {

struct TrackPathPoint {
  int32_t tile_x = 0;
  int32_t tile_z = 0;
  double x = 0, y = 0, z = 0;
  uint32_t kind = 0;  // 2: on a junction; anything else: plain track
  uint32_t aux = 0;   // carried unchanged

  bool operator==(const TrackPathPoint&) const = default;
};

inline constexpr uint32_t kPathNoNext = 0xFFFFFFFFu;
inline constexpr uint32_t kPathReversal = 1;
inline constexpr uint32_t kPathWait = 2;

struct TrackPathNode {
  uint32_t flags = 0;  // bits 0-1: 1 reversal, 2 wait (seconds in bits 16-31)
  uint32_t next = kPathNoNext;
  uint32_t alt_next = kPathNoNext;
  uint32_t point = 0;

  bool operator==(const TrackPathNode&) const = default;
};

struct TrackPath {
  std::string name;  // the handle; set by the loader from the file name
  std::string path_name;
  std::string display_name;
  std::string start_name;
  std::string end_name;
  std::vector<TrackPathPoint> points;
  std::vector<TrackPathNode> nodes;
  std::string error;

  bool operator==(const TrackPath&) const = default;
};

std::vector<TrackPath> list_route_paths(const core::Vfs& vfs, const core::VirtualPath& route);
std::vector<TrackPath> load_route_paths(const core::Vfs& vfs, const core::VirtualPath& folder);
// Drops the paths no train can follow: those that did not parse and those without points.
void remove_unusable_paths(std::vector<TrackPath>& paths);
TrackPath parse_path(std::string_view bytes);
// The complete bytes of a path file: UTF-16LE with a byte-order mark and CR LF line ends.
std::string write_path(const TrackPath& path);

}  // namespace tarvelo::formats
