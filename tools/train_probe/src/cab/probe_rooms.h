#pragma once
// The probe's room requests over the viewed cab: the room of a cab-frame point, and how much of
// the outside is heard in a room with the doors and windows as they stand.

#include <string>

#include "session/probe_request.h"

namespace tarvelo::tools::train_probe {

std::string cab_room(ProbeContext& c, const Fields& f);
std::string cab_heard(ProbeContext& c, const Fields& f);

}  // namespace tarvelo::tools::train_probe
