#pragma once
// How tape messages and the car windows name a car.

#include <string>

#include "tarvelo/viewer/train/units/view_car.h"

namespace tarvelo::viewer {

// The engine's locomotive series when it names one, else the car's file name (as the consist
// writes it); the tape's file is named after it too.
std::string car_label_name(const ViewCar& car);
// That name followed at once by the car's number as "[%04u-%04u-%04u]" (bits 18 and up, 10 to 17,
// 0 to 9).
std::string car_number_label(const ViewCar& car);

}  // namespace tarvelo::viewer
