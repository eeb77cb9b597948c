#pragma once
// The probe's requests on the texts the trains put in the scene: the engineer's mode and the
// control under the cursor that the cab captions read, the captions, and the cars' numbers.

#include <string>

#include "session/probe_request.h"

namespace tarvelo::tools::train_probe {

std::string seat(ProbeContext& c, const Fields& f);
std::string hover(ProbeContext& c, const Fields& f);
std::string captions(ProbeContext& c, const Fields& f);
std::string labels(ProbeContext& c, const Fields& f);

}  // namespace tarvelo::tools::train_probe
