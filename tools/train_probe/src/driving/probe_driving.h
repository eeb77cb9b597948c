#pragma once
// The probe's requests over the driven train's controls: the controllers by car, the driver's
// handles, one frame of driving and toggle keys, the toggles, the cars' sound events and the
// start view.

#include <string>

#include "session/probe_request.h"

namespace tarvelo::tools::train_probe {

std::string controllers(ProbeContext& c, const Fields& f);
std::string driver(ProbeContext& c, const Fields& f);
std::string input(ProbeContext& c, const Fields& f);
std::string toggles(ProbeContext& c, const Fields& f);
std::string events(ProbeContext& c, const Fields& f);
std::string startview(ProbeContext& c, const Fields& f);

}  // namespace tarvelo::tools::train_probe
