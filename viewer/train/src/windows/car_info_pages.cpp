// The pages of the car information window: F5 opens it and steps through the train 15 cars a
// page, Shift+F5 shows the whole train, and a press past the last page closes it.
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {
namespace {

constexpr std::size_t kCarsPerPage = 15;

}  // namespace

void TrainView::cycle_car_info_pages(bool summary) {
  if (!car_info_open) {
    car_info_open = true;
    all_cars_info = summary;
    car_info_first = 0;
    return;
  }
  if (!all_cars_info)
    if (const Unit* unit = followed_unit()) {
      if (summary) {
        all_cars_info = true;
        return;
      }
      car_info_first += kCarsPerPage;
      if (car_info_first < unit->cars.size()) return;
    }
  car_info_open = false;
}

}  // namespace tarvelo::viewer
