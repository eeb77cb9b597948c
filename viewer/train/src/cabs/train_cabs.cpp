// The cabs of the player's train: which is driven, which viewed, and the kept ones.
#include "cabs/train_cabs.h"

#include "core/train_model.h"

namespace tarvelo::viewer {
namespace {

// The id of the player's car `car`; none past his cars.
std::optional<std::uint32_t> car_id(const TrainModel& trains, std::int64_t car) {
  if (trains.units.empty() || car < 0 || static_cast<std::uint64_t>(car) >= trains.player_unit().cars.size())
    return std::nullopt;
  return trains.player_unit().cars[static_cast<std::size_t>(car)].id;
}

}  // namespace

// The pointer is borrowed; it dangles once the entry is replaced, forgotten or its taken cab is
// destroyed.
CabView* TrainCabs::kept(std::uint32_t id) const {
  const auto it = kept_.find(id);
  return it != kept_.end() ? it->second.get() : nullptr;
}

// Ownership goes to the caller, and the entry is erased so that no null cab stays in the map.
std::unique_ptr<CabView> TrainCabs::take_kept(std::uint32_t id) {
  const auto it = kept_.find(id);
  if (it == kept_.end()) return nullptr;
  std::unique_ptr<CabView> taken = std::move(it->second);
  kept_.erase(it);
  return taken;
}

// A cab already kept under this id is destroyed.
CabView* TrainCabs::keep(std::uint32_t id, std::unique_ptr<CabView> cab) {
  std::unique_ptr<CabView>& slot = kept_[id];
  slot = std::move(cab);
  return slot.get();
}

// The former driven cab is destroyed, not kept. No car is viewed until view_driven() or view_car()
// sets one.
void TrainCabs::drive(std::unique_ptr<CabView> cab, std::int64_t car) {
  second_.reset();
  driven_ = std::move(cab);
  driven_car_ = driven_ ? car : -1;
  viewed_car_ = -1;
}

void TrainCabs::forget(bool kept_too) {
  second_.reset();
  driven_.reset();
  driven_car_ = -1;
  viewed_car_ = -1;
  if (kept_too) kept_.clear();
}

void TrainCabs::view_driven() {
  second_.reset();
  viewed_car_ = driven_car_;
}

// Finds the second cab's id through viewed_car_, so it must run before that changes. If the car no
// longer exists, the cab is destroyed.
void TrainCabs::put_back_second(const TrainModel& trains) {
  if (second_ && viewed_car_ != driven_car_)
    if (const std::optional<std::uint32_t> id = car_id(trains, viewed_car_)) keep(*id, std::move(second_));
  second_.reset();
}

// Destroys any second cab still held; call put_back_second() first to keep it.
void TrainCabs::view_second(std::unique_ptr<CabView> cab, std::int64_t car) {
  second_ = std::move(cab);
  viewed_car_ = car;
}

// Expects a second cab. After the swap second_ holds the formerly driven one, and its car index is
// saved before being overwritten, because keeping it needs that car's id.
void TrainCabs::drive_second(const TrainModel& trains, std::int64_t car) {
  std::swap(driven_, second_);
  const std::int64_t former = driven_car_;
  driven_car_ = car;
  viewed_car_ = car;
  if (second_)
    if (const std::optional<std::uint32_t> id = car_id(trains, former)) keep(*id, std::move(second_));
  second_.reset();
}

}  // namespace tarvelo::viewer
