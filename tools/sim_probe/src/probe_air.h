#pragma once
// The realistic brake pipe of a train read from a file, one line of pressures a step.

#include "tarvelo/tools/sim_probe.h"

#include <ostream>
#include <string>

namespace tarvelo::tools {

// FILE lines: car LENGTH MASS KIND RATIO LEAK; loco MRVOLUME MR (after the first car); init PIPE
// ZR TC; plug CAR 0|1|2; hose CAR front|rear; steps N E EMERGENCY. CAR counts from 0 at the head.
int run_air_probe(const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace tarvelo::tools
