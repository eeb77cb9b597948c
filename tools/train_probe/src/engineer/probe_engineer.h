#pragma once
// The probe's requests about the engineer's ground: terrain heights, the body-sway spring and
// the key repeat of the DLL keys.

#include <string>

#include "session/probe_request.h"

namespace tarvelo::tools::train_probe {

std::string terrain(ProbeContext& c, const Fields& f);
std::string sway(ProbeContext& c, const Fields& f);
std::string keyrep(ProbeContext& c, const Fields& f);

}  // namespace tarvelo::tools::train_probe
