#pragma once
// One request of the probe: its word and the function that answers it. The probe's single request
// table lists them all (dll_probe.cpp); each family keeps its handlers in its own file.

#include <string>
#include <string_view>
#include <vector>

#include "probe_state.h"

namespace tarvelo::tools::dll_probe {

using Fields = std::vector<std::string_view>;

struct ProbeContext {
  ProbeState& state;
  std::vector<std::string>& lines;  // "note: ..." and "log: ..." lines, written before the answer
  std::string_view line;            // the whole request
};

using ProbeHandler = std::string (*)(ProbeContext&, const Fields&);

struct ProbeRequest {
  std::string_view word;
  ProbeHandler answer;
};

}  // namespace tarvelo::tools::dll_probe
