#pragma once
// The track and road centre lines that forests keep their trees off: short segments with a
// half-width on a 32 m grid, one instance installed for the whole process.

#include <cstdint>
#include <memory>
#include <vector>

namespace tarvelo::renderer {

struct ClearanceSegment {
  double x1 = 0, z1 = 0, x2 = 0, z2 = 0;  // absolute metres: tile × 2048 + local
  float half_width = 0;
};

class ForestClearance {
 public:
  ForestClearance();
  ~ForestClearance();
  ForestClearance(const ForestClearance&) = delete;
  ForestClearance& operator=(const ForestClearance&) = delete;

  // Enters the segment in every grid cell of its bounding box (the half-width does not widen it).
  // A box beyond a tile's worth of cells is entered piece by piece along the segment, 32 m a
  // piece; a segment with a coordinate that is not finite, or longer than 65536 pieces, is kept
  // in segments() but entered in no cell, and counted.
  void add_segment(double x1, double z1, double x2, double z2, float half_width);
  uint64_t left_out_segments() const;

  // The smallest distance from the point to a segment of the cells within ± max_distance,
  // less that segment's half-width; max_distance when nothing is nearer. Safe from many
  // threads once the instance is no longer changed.
  double distance_to(double x, double z, double max_distance) const;

  const std::vector<ClearanceSegment>& segments() const;
  // The indices entered in cell (i, j); empty for a cell that holds none.
  std::vector<uint32_t> cell_segments(int64_t i, int64_t j) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

struct ForestClearanceView {
  std::shared_ptr<const ForestClearance> clearance;  // null when nothing is to be kept clear
  float distance = 0;
};

struct ForestTreeCounts {
  uint64_t kept = 0;
  uint64_t removed = 0;
};

// The process-wide clearance and its distance, under one lock.
void set_forest_clearance(std::shared_ptr<const ForestClearance> clearance);
void set_forest_clearance_distance(float distance);  // negative becomes 0
float forest_clearance_distance();
// The installed clearance and the distance when the distance is above 0 and the clearance holds
// a segment; otherwise {null, 0}.
ForestClearanceView forest_clearance();

// How far each side of its centre line a track and a road keep trees off.
inline constexpr float track_clearance_half_width = 1.5f;
inline constexpr float road_clearance_half_width = 3.5f;

// Trees kept and removed by every forest built so far.
void count_forest_trees(uint64_t kept, uint64_t removed);
ForestTreeCounts forest_tree_counts();

}  // namespace tarvelo::renderer
