#pragma once
// Car ids: one process-wide counter, so that an id names one car for the whole run.

#include <cstdint>

namespace tarvelo::viewer {

// The next id; the first is 1. Safe from any thread.
std::uint32_t next_car_id();

// Raises the counter to at least `id`, so that fresh ids never meet a saved one.
void keep_car_ids_above(std::uint32_t id);

}  // namespace tarvelo::viewer
