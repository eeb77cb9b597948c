#pragma once
// The activity's one test of a time of day, shared by its traffic, block points and triggers.

namespace tarvelo::viewer {

// The clock has reached `at`: from `at` on, for the twelve hours after it, across midnight.
bool activity_clock_reached(double clock, double at);

}  // namespace tarvelo::viewer
