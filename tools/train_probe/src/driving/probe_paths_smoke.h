#pragma once
// The probe's requests about the player's own paths and the frame's smoke sources.

#include <string>

#include "session/probe_request.h"

namespace tarvelo::tools::train_probe {

std::string savepath(ProbeContext& c, const Fields& f);
std::string paths(ProbeContext& c, const Fields& f);
std::string smoke(ProbeContext& c, const Fields& f);

}  // namespace tarvelo::tools::train_probe
