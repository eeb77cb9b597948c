/*
 * Hands out car ids from one atomic counter, starting at 1, and can raise it so that later ids lie
 * above a given one.
 */
#include "tarvelo/viewer/train/units/car_ids.h"

#include <atomic>

namespace tarvelo::viewer {
namespace {

std::atomic<std::uint32_t> last_car_id{0};

}  // namespace

std::uint32_t next_car_id() { return last_car_id.fetch_add(1, std::memory_order_relaxed) + 1; }

void keep_car_ids_above(std::uint32_t id) {
  std::uint32_t seen = last_car_id.load(std::memory_order_relaxed);
  // A failed exchange reloads seen, so the loop ends once the counter is high enough.
  while (seen < id && !last_car_id.compare_exchange_weak(seen, id, std::memory_order_relaxed)) {
  }
}

}  // namespace tarvelo::viewer
