#pragma once
// The angles drawing turns a car's wheels and bogies by.

#include <cstdint>

namespace tarvelo::viewer {

// The wheel angle for a travelled distance: within one turn, the other way round for a car that
// runs reversed. A radius of 0.05 m or less (none given) counts as 0.5 m.
float wheel_angle(double distance, float radius, bool flipped);

// A bogie's yaw to draw: within -pi..pi, turned by pi when that brings it nearer the body, and 0
// when it still stands more than 0.5 rad off (or is not a number).
float bogie_draw_yaw(float yaw);

}  // namespace tarvelo::viewer
