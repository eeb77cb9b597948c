// Which information windows are open: F5 opens the car window and steps through the train 15 cars
// a page, Shift+F5 shows the whole train, and a press past the last page closes it.
#include <algorithm>

#include "windows/train_windows.h"

namespace tarvelo::viewer {
namespace {

constexpr std::size_t kCarsPerPage = 15;

}  // namespace

void TrainWindows::cycle_car_info_pages(bool summary, const ViewUnit* followed) {
  if (!car_info_open_) {
    open_car_info(summary);
    return;
  }
  if (!all_cars_info_ && followed) {
    if (summary) {
      all_cars_info_ = true;
      return;
    }
    car_info_first_ += kCarsPerPage;
    if (car_info_first_ < followed->cars.size()) return;
  }
  car_info_open_ = false;
}

void TrainWindows::open_car_info(bool whole) {
  car_info_open_ = true;
  all_cars_info_ = whole;
  car_info_first_ = 0;
}

bool TrainWindows::is_open(InfoWindow window) const {
  switch (window) {
    case InfoWindow::car_info:
      return car_info_open_;
    case InfoWindow::limits:
      return limits_open_;
    case InfoWindow::stations:
      return stations_open_;
  }
  return false;
}

void TrainWindows::set_open(InfoWindow window, bool open) {
  switch (window) {
    case InfoWindow::car_info:
      car_info_open_ = open;
      break;
    case InfoWindow::limits:
      limits_open_ = open;
      break;
    case InfoWindow::stations:
      stations_open_ = open;
      break;
  }
}

void TrainWindows::type_situation_name(std::string_view name) {
  situation_name_.fill('\0');
  std::copy_n(name.begin(), std::min(name.size(), situation_name_.size() - 1), situation_name_.begin());
}

}  // namespace tarvelo::viewer
