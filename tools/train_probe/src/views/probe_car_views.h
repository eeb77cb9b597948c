#pragma once
// The probe's car views and cab hand-over requests: F3 on the probe's own camera, driving another
// car, viewing a car's cab, trains handed back, and the cars' sound changes for the network.

#include <string>

#include "session/probe_request.h"

namespace tarvelo::tools::train_probe {

std::string cycleview(ProbeContext& c, const Fields& f);
std::string drivecar(ProbeContext& c, const Fields& f);
std::string viewcab(ProbeContext& c, const Fields& f);
std::string resume(ProbeContext& c, const Fields& f);
std::string resumeleft(ProbeContext& c, const Fields& f);
std::string sounds(ProbeContext& c, const Fields& f);

}  // namespace tarvelo::tools::train_probe
