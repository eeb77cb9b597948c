#pragma once
// One request line answered: the notes and log lines it brought, its answer last.

#include <string>
#include <string_view>
#include <vector>

#include "probe_state.h"

namespace tarvelo::tools::dll_probe {

std::vector<std::string> answer(ProbeState& state, std::string_view line);

}  // namespace tarvelo::tools::dll_probe
