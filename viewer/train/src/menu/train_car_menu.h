#pragma once
// The car menu: open at a coupling or bogie the player picked on the screen, or that a window
// names; its window with the items of that part, the item chosen for the frame to carry out, and
// the cargo text of a car that one item shows for a while.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "tarvelo/viewer/train/frame/frame_state.h"
#include "tarvelo/viewer/train/menu/car_menu.h"

namespace tarvelo::viewer {

class TrainModel;

class TrainCarMenu {
 public:
  // The car-menu key: picks the part nearest the cursor (normalized device coordinates), or closes
  // an open menu.
  void pick(TrainModel& model, const glm::vec3& eye, const glm::mat4& view_projection,
            const glm::vec2& cursor);
  // Opens the menu on that part, as a window asks.
  void open(std::uint8_t kind, std::uint64_t train, std::uint64_t car, std::uint8_t end);
  void close() {
    target_.reset();
    chosen_.reset();
  }
  // The item the frame carries out next; an open menu only takes it.
  void choose(std::int32_t action) {
    if (target_) chosen_ = action;
  }
  bool is_open() const { return target_.has_value(); }
  const std::optional<CarPart>& target() const { return target_; }
  const std::optional<CarPart>& last_target() const { return last_target_; }
  const std::optional<std::int32_t>& chosen() const { return chosen_; }

  // Once a frame: closes a menu whose car is gone or left behind, and carries out the choice.
  void pass(TrainModel& model, const glm::vec3& eye);
  void draw(TrainModel& model);
  // The report line of its state and the cars about the part.
  std::string report(const TrainModel& model) const;

  // A car's cargo, on the screen for 30 s.
  void show_cargo(std::string text) {
    cargo_text_ = std::move(text);
    cargo_time_ = 30.0f;
  }
  void age_cargo_text(float dt) { cargo_time_ = cargo_time_ > dt ? cargo_time_ - dt : 0.0f; }
  const std::string& cargo_text() const { return cargo_text_; }
  float cargo_time() const { return cargo_time_; }

  // The one coupling being fixed; the repair ends when its time has run.
  const std::optional<CouplingRepair>& repair() const { return repair_; }
  void start_repair(const CouplingRepair& repair) { repair_ = repair; }
  // `dt` seconds on: the repair whose time ran out now, which is over.
  std::optional<CouplingRepair> repair_done(float dt) {
    if (!repair_) return std::nullopt;
    repair_->seconds_left -= dt;
    if (repair_->seconds_left > 0) return std::nullopt;
    return std::exchange(repair_, std::nullopt);
  }
  // The seam by which tests change the repair under way.
  void set_repair_for_tests(std::optional<CouplingRepair> repair) { repair_ = repair; }

 private:
  std::optional<CarPart> target_;       // while open
  std::optional<CarPart> last_target_;  // the last one opened, for the report
  std::optional<std::int32_t> chosen_;
  std::string cargo_text_;
  float cargo_time_ = 0.0f;
  std::optional<CouplingRepair> repair_;
};

}  // namespace tarvelo::viewer
