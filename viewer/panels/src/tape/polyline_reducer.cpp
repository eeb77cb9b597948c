/*
 * Thins a series to a few points per column and draws them as joined polylines. A column's first,
 * lowest, highest and last values pass from flush to append, which collects points and draws them
 * in pieces; finish must close the series, or the last column and piece stay undrawn.
 */
#include "tarvelo/viewer/panels/tape/polyline_reducer.h"

#include <cmath>
#include <limits>

namespace tarvelo::viewer {

namespace {
constexpr std::size_t kPiece = 1000;

}  // namespace

void PolylineReducer::flush() {
  if (!active_) return;
  active_ = false;
  append({x_, first_});
  if (count_ > 1) {
    append({x_, lowest_});
    append({x_, highest_});
    append({x_, last_});
  }
}

// Equal neighbours are dropped, so a flat column of many samples leaves one point.
void PolylineReducer::append(ImVec2 p) {
  if (!points_.empty() && points_.back().x == p.x && points_.back().y == p.y) return;
  points_.push_back(p);
  if (points_.size() >= kPiece) {
    draw_collected();
    // The next piece starts at this point so that the two join. carried_ tells finish that a lone
    // point left over is already drawn and needs no dot.
    const ImVec2 last = points_.back();
    points_.clear();
    points_.push_back(last);
    carried_ = true;
  }
}

void PolylineReducer::draw_collected() {
  if (points_.size() >= 2) {
    if (list_)
      list_->AddPolyline(points_.data(), static_cast<int>(points_.size()), colour_, ImDrawFlags_None,
                         thickness_);
    drawn_ += points_.size();
  }
}

void PolylineReducer::finish() {
  flush();
  if (points_.size() == 1 && !carried_) {
    if (list_) list_->AddCircleFilled(points_[0], thickness_, colour_, 6);
    ++dots_;
    ++drawn_;
  } else {
    draw_collected();
  }
  points_.clear();
  carried_ = false;
}

}  // namespace tarvelo::viewer
