#pragma once
// The probe's requests over the train view's windows: one shown as the player's keys show it, and
// the texts one frame of the trains window, the information windows or the overlay logs.

#include <string>

#include "session/probe_request.h"

namespace tarvelo::tools::train_probe {

std::string show(ProbeContext& c, const Fields& f);
std::string panel(ProbeContext& c, const Fields& f);

}  // namespace tarvelo::tools::train_probe
