#pragma once
// The probe's car-view requests: the followed train and where the views from the first and the
// last car aim the camera.

#include <string>

#include "session/probe_request.h"

namespace tarvelo::tools::train_probe {

std::string follow(ProbeContext& c, const Fields& f);
std::string carview(ProbeContext& c, const Fields& f);

}  // namespace tarvelo::tools::train_probe
