#pragma once
// The probe's request for a car's exterior as the engineer walks over it: its ladders, planes and
// doors and the width he may stand within.

#include <string>

#include "session/probe_request.h"

namespace tarvelo::tools::train_probe {

std::string outside(ProbeContext& c, const Fields& f);

}  // namespace tarvelo::tools::train_probe
