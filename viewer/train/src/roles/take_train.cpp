// The player takes a train: it becomes the driven one, and his view follows him into it.
#include <iostream>

#include "core/train_model.h"

namespace tarvelo::viewer {

std::string TrainModel::take_train(std::uint64_t train, std::uint64_t car, bool keep_view) {
  if (!units.empty() && player_unit().train && player_unit().role == kRoleDriven &&
      player_unit().train->id() == train)
    return {};
  const std::uint8_t mode = engineer.state().mode;
  const glm::vec3 position = engineer.state().position;
  if (std::string error = set_train_role(train, kRoleDriven); !error.empty()) return error;
  // From the car he boards: its cab becomes the driven one, as when he walks into it.
  if (car != kAnyCar && car < player_unit().cars.size()) drive_car(car);
  if (!keep_view && mode == kEngineerOnGround) {
    cabs.view_driven();
    engineer.place_outside(position);
  } else if (cabs.driven()) {
    drop_second_cab(true);
  }
  following.follow(train);
  std::cout << "the player takes train " << player_unit().name << '\n';
  return {};
}

}  // namespace tarvelo::viewer
