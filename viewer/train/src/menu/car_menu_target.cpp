// Where the car menu opens: the coupling or bogie nearest the cursor on the screen, or a part a
// window names.
#include <algorithm>
#include <cmath>
#include <span>

#include <imgui.h>

#include "core/train_model.h"
#include "menu/train_car_menu.h"
#include "tarvelo/viewer/train/frame/view_helpers.h"

namespace tarvelo::viewer {
namespace {

constexpr float kCouplingReach = 5.0f;
constexpr float kCouplingMaxSpeed = 0.1f;
constexpr float kBogieMaxSpeed = 3.0f;

bool finite(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

}  // namespace

// The part is taken as given, without a look at the train or car; draw() closes the menu again if
// the part turns out to have no items. Dropping the earlier choice keeps it from being carried out
// on the new part.
void TrainCarMenu::open(std::uint8_t kind, std::uint64_t train, std::uint64_t car, std::uint8_t end) {
  target_ = CarPart{kind, train, car, end, 0, 1};
  last_target_ = target_;
  chosen_.reset();
  // ImGui's popup calls need a current context, so without one this step is left out.
  if (ImGui::GetCurrentContext()) ImGui::CloseCurrentPopup();
}

void TrainCarMenu::pick(TrainModel& model, const glm::vec3& eye, const glm::mat4& view_projection,
                        const glm::vec2& cursor) {
  // The key works as a toggle: a press that closes the menu does not pick a new part as well.
  if (target_) {
    close();
    return;
  }
  const bool in_cab = model.engineer.in_cab();
  if (in_cab && model.car_views.current() == 0) return;
  if (model.units.empty() || !model.player_unit().train) return;
  // A matrix or cursor that is no number would score every point as NaN.
  if (!finite(view_projection) || !std::isfinite(cursor.x) || !std::isfinite(cursor.y) ||
      !std::isfinite(eye.x) || !std::isfinite(eye.y) || !std::isfinite(eye.z))
    return;

  ScreenPick nearest;
  nearest.eye = eye;
  nearest.view_projection = view_projection;
  nearest.mouse = cursor;
  nearest.best_score = 1e9f;
  for (std::size_t u = 0; u < model.units.size(); ++u) {
    const ViewUnit& unit = model.units[u];
    if (!unit.train || unit.current_positions.empty()) continue;
    const std::span<const simulation::TrainCar> cars = unit.train->cars();
    // The three lists can differ in length, and `i` indexes them all, so the shortest decides: 8,
    // 8 and 6 entries give 6 cars.
    const std::size_t count = std::min({unit.cars.size(), cars.size(), unit.current_positions.size()});
    for (std::size_t i = 0; i < count; ++i) {
      const simulation::TrainCar& car = cars[i];
      if (!car.type) continue;
      const CarPose pose = model.car_pose(unit, i, false);
      if (!pose.valid) continue;
      // A length or width of 1 or less counts as not given and is replaced, so that the ends and
      // the reach of a bogie stay usable.
      const float length = car.type->length > 1.0f ? car.type->length : 20.0f;
      const float width = car.type->width > 1.0f ? car.type->width : 3.1f;
      const float speed = std::abs(car.speed);
      // The columns of the pose matrix: 3 is the position, 1 the car's up and 2 its forward
      // direction.
      const glm::vec3 position(pose.model[3]);
      const glm::vec3 up(pose.model[1]);
      const glm::vec3 forward(pose.model[2]);
      const bool not_flipped = car.flipped == 0;
      for (const float s : {1.0f, -1.0f}) {
        // `s` runs along the car's own forward direction, while `end` is counted in the train's
        // order. On a flipped car, s = 1 is therefore kRear and s = -1 is kFront.
        const std::uint8_t end = (s > 0) == not_flipped ? CarPart::kFront : CarPart::kRear;
        // The first Unit's couplings can be picked at any speed, those of the others only when
        // nearly standing. The point lies half a car length from the middle, 10 for a length of
        // 20, and is raised by the up vector.
        if (speed < kCouplingMaxSpeed || u == 0)
          pick_nearest_on_screen(nearest, position + up + s * length / 2 * forward, kCouplingReach,
                                 {u, i, CarPart::kCoupling, end});
      }
      for (const float s : {1.0f, -1.0f}) {
        // The speed is the same for both bogies, so leaving the loop at the first one skips both.
        if (!(speed < kBogieMaxSpeed || u == 0)) break;
        // Entry 0 of the offsets goes with the kFront end, so it follows the train's order and not
        // the car's own as own_bogie() does.
        const std::size_t bogie = (s > 0) == not_flipped ? 0 : 1;
        const float given = car.bogie_offset[bogie];
        // An offset that is zero, negative or NaN falls back to a quarter of the length: 5 for a
        // car of 20.
        const float offset = given > 0 ? given : length / 4;
        const std::uint8_t end = (s > 0) == not_flipped ? CarPart::kFront : CarPart::kRear;
        pick_nearest_on_screen(nearest, position + s * offset * forward, 2 * width,
                               {u, i, CarPart::kBogie, end});
      }
    }
  }
  if (!nearest.best) return;
  // The Unit's index is exchanged for its train's id, by which draw() finds the Unit again in
  // later frames.
  const CarPart part{nearest.best->kind,
                     model.units[nearest.best->unit].train->id(),
                     nearest.best->car,
                     nearest.best->end,
                     0,
                     0};
  // A part with nothing to do opens no menu, and last_target_ keeps the part opened before.
  if (model.car_menu_actions(part).empty()) return;
  target_ = part;
  last_target_ = part;
}

}  // namespace tarvelo::viewer
