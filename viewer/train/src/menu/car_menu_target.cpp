// Where the car menu opens: the coupling or bogie nearest the cursor on the screen, or a part a
// window names.
#include <algorithm>
#include <cmath>
#include <span>

#include <imgui.h>

#include "tarvelo/viewer/train/frame/view_helpers.h"
#include "core/train_model.h"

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

void TrainModel::select_menu_target(std::uint8_t kind, std::uint64_t train, std::uint64_t car,
                                   std::uint8_t end) {
  menu_target = CarPart{kind, train, car, end, 0, 1};
  last_menu_target = menu_target;
  chosen_action.reset();
  if (ImGui::GetCurrentContext()) ImGui::CloseCurrentPopup();
}

void TrainModel::pick_car_part(const glm::vec3& eye, const glm::mat4& view_projection,
                              const glm::vec2& cursor) {
  if (menu_target) {
    menu_target.reset();
    chosen_action.reset();
    return;
  }
  const bool in_cab = engineer.mode == kEngineerSeated || engineer.mode == kEngineerStanding;
  if (in_cab && car_view == 0) return;
  if (units.empty() || !player_unit().train) return;
  // A matrix or cursor that is no number would score every point as NaN.
  if (!finite(view_projection) || !std::isfinite(cursor.x) || !std::isfinite(cursor.y) ||
      !std::isfinite(eye.x) || !std::isfinite(eye.y) || !std::isfinite(eye.z))
    return;

  ScreenPick pick;
  pick.eye = eye;
  pick.view_projection = view_projection;
  pick.mouse = cursor;
  pick.best_score = 1e9f;
  for (std::size_t u = 0; u < units.size(); ++u) {
    const Unit& unit = units[u];
    if (!unit.train || unit.current_positions.empty()) continue;
    const std::span<const simulation::TrainCar> cars = unit.train->cars();
    const std::size_t count = std::min({unit.cars.size(), cars.size(), unit.current_positions.size()});
    for (std::size_t i = 0; i < count; ++i) {
      const simulation::TrainCar& car = cars[i];
      if (!car.type) continue;
      const CarPose pose = car_pose(unit, i, false);
      if (!pose.valid) continue;
      const float length = car.type->length > 1.0f ? car.type->length : 20.0f;
      const float width = car.type->width > 1.0f ? car.type->width : 3.1f;
      const float speed = std::abs(car.speed);
      const glm::vec3 position(pose.model[3]);
      const glm::vec3 up(pose.model[1]);
      const glm::vec3 forward(pose.model[2]);
      const bool not_flipped = car.flipped == 0;
      for (const float s : {1.0f, -1.0f}) {
        const std::uint8_t end = (s > 0) == not_flipped ? CarPart::kFront : CarPart::kRear;
        if (speed < kCouplingMaxSpeed || u == 0)
          pick_nearest_on_screen(pick, position + up + s * length / 2 * forward, kCouplingReach,
                                 {u, i, CarPart::kCoupling, end});
      }
      for (const float s : {1.0f, -1.0f}) {
        if (!(speed < kBogieMaxSpeed || u == 0)) break;
        const std::size_t bogie = (s > 0) == not_flipped ? 0 : 1;
        const float given = car.bogie_offset[bogie];
        const float offset = given > 0 ? given : length / 4;
        const std::uint8_t end = (s > 0) == not_flipped ? CarPart::kFront : CarPart::kRear;
        pick_nearest_on_screen(pick, position + s * offset * forward, 2 * width,
                               {u, i, CarPart::kBogie, end});
      }
    }
  }
  if (!pick.best) return;
  const CarPart part{
      pick.best->kind, units[pick.best->unit].train->id(), pick.best->car, pick.best->end, 0, 0};
  if (car_menu_actions(part).empty()) return;
  menu_target = part;
  last_menu_target = part;
}

}  // namespace tarvelo::viewer
