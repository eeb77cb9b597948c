#pragma once
// The probe's car menu requests: the items of a coupling or bogie, the menu opened from a window
// or by a pick through a camera, a chosen item, the menu's report, and the car state the actions
// change (flags, handbrake, shoes, distributor, the coupling repair and the cargo information).

#include <string>

#include "session/probe_request.h"

namespace tarvelo::tools::train_probe {

std::string items(ProbeContext& c, const Fields& f);
std::string menu(ProbeContext& c, const Fields& f);
std::string choose(ProbeContext& c, const Fields& f);
std::string menupick(ProbeContext& c, const Fields& f);
std::string menutext(ProbeContext& c, const Fields& f);
std::string setflags(ProbeContext& c, const Fields& f);
std::string carstate(ProbeContext& c, const Fields& f);
std::string repair(ProbeContext& c, const Fields& f);
std::string cargo(ProbeContext& c, const Fields& f);

}  // namespace tarvelo::tools::train_probe
