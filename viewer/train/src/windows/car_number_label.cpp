/*
 * Builds the car captions shown to the player: a name picked by fallback from series to file name,
 * then the car's number unpacked into three groups.
 */
#include "tarvelo/viewer/train/windows/car_number_label.h"

#include <cstdio>

namespace tarvelo::viewer {

std::string car_label_name(const ViewCar& car) {
  const formats::WagonDefinition* definition = car.definition;
  if (definition && definition->engine && !definition->engine->locomotive_series.empty())
    return definition->engine->locomotive_series;
  return car.file_as_written.empty() ? car.file : car.file_as_written;
}

std::string car_number_label(const ViewCar& car) {
  char number[40];
  // The groups are the bits from 18 up, the eight below them and the lowest ten: 263169 prints as
  // [0001-0001-0001].
  std::snprintf(number, sizeof number, "[%04u-%04u-%04u]", car.number >> 18, (car.number >> 10) & 0xFFu,
                car.number & 0x3FFu);
  return car_label_name(car) + number;
}

}  // namespace tarvelo::viewer
