// The player takes a train: it becomes the driven one, and his view follows him into it.
#include <iostream>

#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

std::string TrainView::take_train(std::uint64_t train, std::uint64_t car, bool keep_view) {
  if (!units.empty() && units[0].train && units[0].role == kRoleDriven && units[0].train->id() == train)
    return {};
  const std::uint8_t mode = engineer.mode;
  const glm::vec3 position = engineer.position;
  if (std::string error = set_train_role(train, kRoleDriven); !error.empty()) return error;
  if (car != kAnyCar && static_cast<std::int64_t>(car) != driven_car && car < units[0].cars.size())
    select_driven_cab(car);
  if (!keep_view && mode == kEngineerOnGround) {
    viewed_cab.reset();
    viewed_car = driven_car;
    engineer.place_outside(position);
  } else if (driven_cab) {
    drop_second_cab(true);
  }
  followed_train = train;
  camera_follows = true;
  std::cout << "the player takes train " << units[0].name << '\n';
  return {};
}

}  // namespace tarvelo::viewer
