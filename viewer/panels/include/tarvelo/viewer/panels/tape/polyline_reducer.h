#pragma once
// One chart series drawn with at most four points per pixel column (first, lowest, highest and
// last), so that its cost follows the chart's width rather than the number of values.

#include <imgui.h>

#include <cstdint>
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

}  // namespace tarvelo::viewer
