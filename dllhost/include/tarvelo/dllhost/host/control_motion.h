#pragma once
// The motion of a cab control's continuous position towards its target, across stop groups: a
// group is a set of positions that the control passes in one go.

#include <vector>

namespace tarvelo::dllhost {

// The new continuous value from `current` towards `target` with `allowance` positions to go; at
// most 16 jumps across stop groups in one call.
float advance_control(float current, float target, float allowance,
                      const std::vector<std::vector<float>>* groups);

}  // namespace tarvelo::dllhost
