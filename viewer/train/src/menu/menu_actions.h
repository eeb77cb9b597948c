#pragma once
// The car menu's actions by kind of part; the caller has found the part's Unit and car.

#include <cstdint>

#include "core/train_model.h"

namespace tarvelo::viewer {

void apply_coupling_action(TrainModel& view, std::size_t unit, const CarPart& part, std::int32_t action);
void apply_bogie_action(TrainModel& view, std::size_t unit, const CarPart& part, std::int32_t action);
// The cargo information of the part's car, shown for 30 s.
void show_cargo(TrainModel& view, std::size_t unit, const CarPart& part);

// Sound events go only to cars the Unit has a record of.
void queue_car_events(TrainModel::Unit& unit, std::uint64_t car, std::initializer_list<std::uint32_t> codes);

}  // namespace tarvelo::viewer
