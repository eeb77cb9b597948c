#include "tarvelo/renderer/terrain/forest_clearance.h"

#include "tarvelo/formats/text/text_numbers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace tarvelo::renderer {

namespace {

constexpr double cell_size = 32.0;
// A segment's bounding box is entered whole up to a tile's worth of cells (2048 m square).
constexpr double max_box_cells = 64.0 * 64.0;
// Pieces of a longer segment; beyond them (some 2000 km) it is no track of any route.
constexpr double max_pieces = 65536.0;

// FNV-1a over the key's eight bytes, low byte first.
struct CellKeyHash {
  size_t operator()(int64_t key) const {
    uint64_t bits = uint64_t(key);
    uint64_t hash = 14695981039346656037ull;
    for (int i = 0; i < 8; ++i) {
      hash ^= (bits >> (8 * i)) & 0xFFu;
      hash *= 1099511628211ull;
    }
    return size_t(hash);
  }
};

int64_t cell_key(int64_t i, int64_t j) { return int64_t((uint64_t(i) << 32) | uint64_t(uint32_t(j))); }

// Cell index of a coordinate; coordinates beyond any route are pinned, so that spans of cells
// stay countable.
int64_t cell_of(double v) {
  constexpr int64_t limit = 4000000000000000;
  return std::clamp(formats::saturate_to_i64(std::floor(v / cell_size)), -limit, limit);
}

struct GlobalClearance {
  std::mutex mutex;
  std::shared_ptr<const ForestClearance> current;
  float distance = 0;
};

GlobalClearance& global() {
  static GlobalClearance g;
  return g;
}

std::atomic<uint64_t> trees_kept{0};
std::atomic<uint64_t> trees_removed{0};

}  // namespace

struct ForestClearance::Impl {
  std::vector<ClearanceSegment> segments;
  std::unordered_map<int64_t, std::vector<uint32_t>, CellKeyHash> cells;
  uint64_t left_out = 0;

  // Every cell of the box, each once for this segment even where the boxes of its pieces overlap.
  void enter_box(uint32_t index, double x1, double z1, double x2, double z2) {
    const int64_t i0 = cell_of(std::min(x1, x2)), i1 = cell_of(std::max(x1, x2));
    const int64_t j0 = cell_of(std::min(z1, z2)), j1 = cell_of(std::max(z1, z2));
    for (int64_t i = i0; i <= i1; ++i)
      for (int64_t j = j0; j <= j1; ++j) {
        std::vector<uint32_t>& list = cells[cell_key(i, j)];
        if (list.empty() || list.back() != index) list.push_back(index);
      }
  }

  double segment_clearance(const ClearanceSegment& s, double x, double z) const {
    const double dx = s.x2 - s.x1, dz = s.z2 - s.z1;
    const double length2 = dx * dx + dz * dz;
    double t = length2 > 0 ? ((x - s.x1) * dx + (z - s.z1) * dz) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - (s.x1 + t * dx), z - (s.z1 + t * dz)) - s.half_width;
  }
};

ForestClearance::ForestClearance() : impl_(std::make_unique<Impl>()) {}
ForestClearance::~ForestClearance() = default;

void ForestClearance::add_segment(double x1, double z1, double x2, double z2, float half_width) {
  const uint32_t index = uint32_t(impl_->segments.size());
  impl_->segments.push_back({x1, z1, x2, z2, half_width});
  if (!std::isfinite(x1) || !std::isfinite(z1) || !std::isfinite(x2) || !std::isfinite(z2)) {
    ++impl_->left_out;
    return;
  }
  const double cells_across = double(cell_of(std::max(x1, x2)) - cell_of(std::min(x1, x2)) + 1);
  const double cells_along = double(cell_of(std::max(z1, z2)) - cell_of(std::min(z1, z2)) + 1);
  if (cells_across * cells_along <= max_box_cells) {
    impl_->enter_box(index, x1, z1, x2, z2);
    return;
  }
  // A box this large comes from a damaged database: walking it could take hours. The segment goes
  // into the boxes of its short pieces instead, which hold every point of it, so distances do not
  // change; one too long even for that is left out.
  const double pieces = std::ceil(std::hypot(x2 - x1, z2 - z1) / cell_size);
  if (!(pieces <= max_pieces)) {
    ++impl_->left_out;
    return;
  }
  for (double k = 0; k < pieces; ++k) {
    const double t0 = k / pieces, t1 = (k + 1) / pieces;
    impl_->enter_box(index, x1 + (x2 - x1) * t0, z1 + (z2 - z1) * t0, x1 + (x2 - x1) * t1,
                     z1 + (z2 - z1) * t1);
  }
}

uint64_t ForestClearance::left_out_segments() const { return impl_->left_out; }

double ForestClearance::distance_to(double x, double z, double max_distance) const {
  double result = max_distance;
  if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(max_distance) || max_distance < 0)
    return result;
  const int64_t i0 = cell_of(x - max_distance), i1 = cell_of(x + max_distance);
  const int64_t j0 = cell_of(z - max_distance), j1 = cell_of(z + max_distance);
  const double square = double(i1 - i0 + 1) * double(j1 - j0 + 1);
  if (square > double(impl_->cells.size())) {
    // A square wider than the grid itself: walking the stored cells gives the same answer.
    for (const auto& [key, indices] : impl_->cells) {
      const int64_t i = key >> 32;
      const int64_t j = int32_t(uint32_t(uint64_t(key) & 0xFFFFFFFFu));
      if (i < i0 || i > i1 || j < j0 || j > j1) continue;
      for (uint32_t index : indices)
        result = std::min(result, impl_->segment_clearance(impl_->segments[index], x, z));
    }
    return result;
  }
  for (int64_t i = i0; i <= i1; ++i)
    for (int64_t j = j0; j <= j1; ++j) {
      const auto found = impl_->cells.find(cell_key(i, j));
      if (found == impl_->cells.end()) continue;
      for (uint32_t index : found->second)
        result = std::min(result, impl_->segment_clearance(impl_->segments[index], x, z));
    }
  return result;
}

const std::vector<ClearanceSegment>& ForestClearance::segments() const { return impl_->segments; }

std::vector<uint32_t> ForestClearance::cell_segments(int64_t i, int64_t j) const {
  const auto found = impl_->cells.find(cell_key(i, j));
  return found == impl_->cells.end() ? std::vector<uint32_t>{} : found->second;
}

void set_forest_clearance(std::shared_ptr<const ForestClearance> clearance) {
  std::shared_ptr<const ForestClearance> previous;
  {
    std::lock_guard lock(global().mutex);
    previous = std::exchange(global().current, std::move(clearance));
  }
  // The previous instance is released outside the lock; forests still building keep theirs.
}

void set_forest_clearance_distance(float distance) {
  std::lock_guard lock(global().mutex);
  global().distance = distance > 0 ? distance : 0.0f;
}

float forest_clearance_distance() {
  std::lock_guard lock(global().mutex);
  return global().distance;
}

ForestClearanceView forest_clearance() {
  std::lock_guard lock(global().mutex);
  const GlobalClearance& g = global();
  if (!(g.distance > 0) || !g.current || g.current->segments().empty()) return {};
  return {g.current, g.distance};
}

void count_forest_trees(uint64_t kept, uint64_t removed) {
  trees_kept.fetch_add(kept, std::memory_order_relaxed);
  trees_removed.fetch_add(removed, std::memory_order_relaxed);
}

ForestTreeCounts forest_tree_counts() {
  return {trees_kept.load(std::memory_order_relaxed), trees_removed.load(std::memory_order_relaxed)};
}

}  // namespace tarvelo::renderer
