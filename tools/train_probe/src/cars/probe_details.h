#pragma once
// The probe's request for a car's shape details: its wheels, bogies, pantographs, doors and
// drags as read from its parsed shape, with its rail height and the simulation car's extents.

#include <string>

#include "session/probe_request.h"

namespace tarvelo::tools::train_probe {

std::string details(ProbeContext& c, const Fields& f);

}  // namespace tarvelo::tools::train_probe
