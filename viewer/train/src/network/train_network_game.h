#pragma once
// The network game as the trains see it: whether one runs, and which of the view's trains are the
// player's own there. His own he may board and drive; their sounds go to the server.

#include <cstdint>
#include <set>
#include <utility>

namespace tarvelo::viewer {

class TrainNetworkGame {
 public:
  bool on() const { return on_; }
  void set_on(bool on) { on_ = on; }

  // The player may take train `id`: any alone, only his own in a network game.
  bool may_take(std::uint64_t id) const { return !on_ || own_.contains(id); }
  bool owns(std::uint64_t id) const { return own_.contains(id); }
  bool sends_sounds(std::uint64_t id) const { return sound_sent_.contains(id); }
  const std::set<std::uint64_t>& own_trains() const { return own_; }

  // Train `id` is the player's, its sounds told to the server.
  void own(std::uint64_t id) {
    own_.insert(id);
    sound_sent_.insert(id);
  }
  // The server took train `id` from the player; its leaving the view follows.
  void give_up(std::uint64_t id) { own_.erase(id); }
  // Train `id` left the view or is another player's now.
  void forget(std::uint64_t id) {
    own_.erase(id);
    sound_sent_.erase(id);
  }

  // The seam by which tests make the player's own trains and those whose sounds are sent apart.
  void set_for_tests(std::set<std::uint64_t> own, std::set<std::uint64_t> sound_sent) {
    own_ = std::move(own);
    sound_sent_ = std::move(sound_sent);
  }

 private:
  bool on_ = false;
  std::set<std::uint64_t> own_;
  std::set<std::uint64_t> sound_sent_;
};

}  // namespace tarvelo::viewer
