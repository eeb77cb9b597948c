#pragma once
// A car's DLL settings as the consist would read them.

#include "probe_request.h"

namespace tarvelo::tools::dll_probe {

std::string settings(ProbeContext& c, const Fields& f);

}  // namespace tarvelo::tools::dll_probe
