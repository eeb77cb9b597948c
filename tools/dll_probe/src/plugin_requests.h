#pragma once
// One native train plug-in driving a car of the content, stepped without a train.

#include "probe_request.h"

namespace tarvelo::tools::dll_probe {

std::string plugin(ProbeContext& c, const Fields& f);
std::string pset(ProbeContext& c, const Fields& f);
std::string pstep(ProbeContext& c, const Fields& f);
std::string pcontrol(ProbeContext& c, const Fields& f);
std::string ptake(ProbeContext& c, const Fields& f);
std::string pdrop(ProbeContext& c, const Fields& f);

}  // namespace tarvelo::tools::dll_probe
