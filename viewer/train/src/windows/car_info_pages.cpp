// Which information windows are open: F5 opens the car window and steps through the train 15 cars
// a page, Shift+F5 shows the whole train, and a press past the last page closes it.
#include <algorithm>

#include "windows/train_windows.h"

namespace tarvelo::viewer {
namespace {

constexpr std::size_t kCarsPerPage = 15;

}  // namespace

void TrainWindows::cycle_car_info_pages(bool summary, const ViewUnit* followed) {
  if (!is_open(InfoWindow::car_info)) {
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
  set_open(InfoWindow::car_info, false);
}

void TrainWindows::open_car_info(bool whole) {
  set_open(InfoWindow::car_info, true);
  all_cars_info_ = whole;
  car_info_first_ = 0;
}

void TrainWindows::type_situation_name(std::string_view name) {
  situation_name_.fill('\0');
  std::copy_n(name.begin(), std::min(name.size(), situation_name_.size() - 1), situation_name_.begin());
}

}  // namespace tarvelo::viewer
