#pragma once
// The probe's "dll" requests over the one locomotive-DLL set it holds: start and step it, work
// its cab keys and switches, re-lay it out, read its messages and draw its window.

#include <string>

#include "session/probe_request.h"

namespace tarvelo::tools::train_probe {

std::string dll(ProbeContext& c, const Fields& f);

}  // namespace tarvelo::tools::train_probe
