#pragma once
// The probe's requests about trains meeting each step, the stations ahead and the small train
// queries.

#include <string>

#include "session/probe_request.h"

namespace tarvelo::tools::train_probe {

std::string nudge(ProbeContext& c, const Fields& f);
std::string step(ProbeContext& c, const Fields& f);
std::string train(ProbeContext& c, const Fields& f);
std::string counters(ProbeContext& c, const Fields& f);
std::string path(ProbeContext& c, const Fields& f);
std::string stations(ProbeContext& c, const Fields& f);
std::string outline(ProbeContext& c, const Fields& f);
std::string distance(ProbeContext& c, const Fields& f);
std::string near(ProbeContext& c, const Fields& f);
std::string derail(ProbeContext& c, const Fields& f);
std::string dllcar(ProbeContext& c, const Fields& f);
std::string safe(ProbeContext& c, const Fields& f);

}  // namespace tarvelo::tools::train_probe
