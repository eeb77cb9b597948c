#pragma once
// The probe's cab screen requests on the cab view made last: screen contents in the hand-made
// cab record, the displays' blink, and the frame's composed batches, vertices and texts.

#include <string>

#include "session/probe_request.h"

namespace tarvelo::tools::train_probe {

// "record screen ..." and "record text ...".
std::string cab_screen_record(ProbeContext& c, const Fields& f);
std::string cab_blink(ProbeContext& c, const Fields& f);
std::string cab_screens(ProbeContext& c, const Fields& f);
std::string cab_vertex(ProbeContext& c, const Fields& f);

}  // namespace tarvelo::tools::train_probe
