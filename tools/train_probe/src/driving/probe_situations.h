#pragma once
// The probe's requests on situations: their folder, saving, listing and reading them, and where a
// train's front stands as a situation writes it.

#include <string>

#include "session/probe_request.h"

namespace tarvelo::tools::train_probe {

std::string folder(ProbeContext& c, const Fields& f);
std::string save(ProbeContext& c, const Fields& f);
std::string situations(ProbeContext& c, const Fields& f);
std::string read(ProbeContext& c, const Fields& f);
std::string front(ProbeContext& c, const Fields& f);

}  // namespace tarvelo::tools::train_probe
