#pragma once
// A consist of the content whose RTS DLLs run in the DLL host: its set-up, the entered unit, the
// steps the DLLs drive, cab switches, layouts and the host's state and texts.

#include "probe_request.h"

namespace tarvelo::tools::dll_probe {

std::string consist(ProbeContext& c, const Fields& f);
std::string enter(ProbeContext& c, const Fields& f);
std::string step(ProbeContext& c, const Fields& f);
std::string output(ProbeContext& c, const Fields& f);
std::string control(ProbeContext& c, const Fields& f);
std::string can(ProbeContext& c, const Fields& f);
std::string car(ProbeContext& c, const Fields& f);
std::string layout(ProbeContext& c, const Fields& f);
std::string status(ProbeContext& c, const Fields& f);
std::string log(ProbeContext& c, const Fields& f);

}  // namespace tarvelo::tools::dll_probe
