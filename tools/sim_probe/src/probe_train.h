#pragma once
// A whole train read from a file, run on a straight line of its own by the train step under the
// realistic air model, one line of car values a step.

#include <ostream>
#include <string>

namespace tarvelo::tools {

// FILE lines: car MASS LENGTH BRAKEFORCE; engine MASS LENGTH BRAKEFORCE MRVOLUME (both with
// twin-pipe air brakes, full force at 3.8 atm); rails CODE; limit (the brake force held to real
// stock's); then, once the cars are given: pressures CAR PIPE CYLINDER MR (both pipes at PIPE, the
// reservoirs at 4.8 atm); charging CAR front|rear (that end's charging pipe disconnected); speed V
// (m/s added to every car); steps N. CAR counts from 0 at the head. Each step prints its number,
// then per car its speed (m/s), brake force (N), main reservoir and cylinder (atm), skid distance
// (m) and sliding bogies (bit 0 the front one, bit 1 the rear one).
int run_train_probe(const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace tarvelo::tools
