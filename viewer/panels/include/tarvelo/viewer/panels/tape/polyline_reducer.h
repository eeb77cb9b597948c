#pragma once
// One chart series drawn with at most four points per pixel column (first, lowest, highest and
// last), so that its cost follows the chart's width rather than the number of values.

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace tarvelo::viewer {

class PolylineReducer {
 public:
  // A null draw list only counts what would be drawn.
  PolylineReducer(ImDrawList* list, ImU32 colour, float thickness)
      : list_(list), colour_(colour), thickness_(thickness) {}
  ~PolylineReducer() { finish(); }
  PolylineReducer(const PolylineReducer&) = delete;
  PolylineReducer& operator=(const PolylineReducer&) = delete;

  // A y that is not finite ends the line there (a gap).
  void add(float x, float y);
  // The same for n points at once: their x, the pixel column of each x (`column_of`), and y.
  void add_all(const float* xs, const int* columns, const float* ys, std::size_t n);
  static int column_of(float x);
  void flush();
  // Draws what is collected: a line of two or more points, a dot for one.
  void finish();

  std::uint64_t drawn_points() const { return drawn_; }
  std::uint64_t dots() const { return dots_; }

 private:
  void append(ImVec2 p);
  void draw_collected();

  ImDrawList* list_;
  ImU32 colour_;
  float thickness_;
  std::vector<ImVec2> points_;
  bool active_ = false;
  int column_ = 0;
  float x_ = 0, first_ = 0, lowest_ = 0, highest_ = 0, last_ = 0;
  std::uint64_t count_ = 0;
  bool carried_ = false;  // the list starts with the end of a piece already drawn
  std::uint64_t drawn_ = 0, dots_ = 0;
};

// Called for every value of a series: kept inline.
inline int PolylineReducer::column_of(float x) {
  const double c = std::floor(static_cast<double>(x));
  if (!(c > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (!(c < std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(c);
}

inline void PolylineReducer::add(float x, float y) {
  if (!std::isfinite(y) || !std::isfinite(x)) {
    flush();
    finish();
    return;
  }
  const int column = column_of(x);
  if (active_ && column == column_) {
    lowest_ = std::min(lowest_, y);
    highest_ = std::max(highest_, y);
    last_ = y;
    ++count_;
    return;
  }
  flush();
  active_ = true;
  column_ = column;
  x_ = x;
  first_ = lowest_ = highest_ = last_ = y;
  count_ = 1;
}

inline void PolylineReducer::add_all(const float* xs, const int* columns, const float* ys, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const float y = ys[i];
    if (active_ && columns[i] == column_ && std::isfinite(y) && std::isfinite(xs[i])) {
      lowest_ = std::min(lowest_, y);
      highest_ = std::max(highest_, y);
      last_ = y;
      ++count_;
    } else {
      add(xs[i], y);
    }
  }
}

}  // namespace tarvelo::viewer
