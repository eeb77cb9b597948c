#pragma once
// The viewer's time for budgets and reports: the steady clock in nanoseconds.

#include <cstdint>

namespace tarvelo::viewer {

std::int64_t steady_clock_ns();

}  // namespace tarvelo::viewer
