#pragma once
// The route window's message area: short texts the player reads over the world, each for some
// seconds (a lasting one until the scene ends), newest at the bottom. Every text shown is kept
// for the capture's report.

#include <cstddef>
#include <string>
#include <vector>

namespace tarvelo::viewer {

class ScreenMessages {
 public:
  static constexpr double kShownSeconds = 12.0;
  static constexpr std::size_t kMostShown = 4;

  // From now (seconds on any steady clock) for kShownSeconds, or for good when lasting.
  void add(std::string text, double now, bool lasting = false);
  // The texts to show now, oldest first, at most kMostShown.
  std::vector<std::string> shown(double now) const;
  // Every text added, in order.
  const std::vector<std::string>& history() const { return history_; }
  // Into the interface frame's message area; nothing when none is shown.
  void draw(double now) const;

 private:
  struct Line {
    std::string text;
    double until = 0;  // a lasting line: infinity
  };
  std::vector<Line> lines_;
  std::vector<std::string> history_;
};

}  // namespace tarvelo::viewer
