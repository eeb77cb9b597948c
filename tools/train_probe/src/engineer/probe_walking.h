#pragma once
// The probe's requests about the engineer on foot: where he is put, the frames he walks and the
// keys he presses through the view's own update, and where that leaves him, his eye and prompt.

#include <string>

#include "session/probe_request.h"

namespace tarvelo::tools::train_probe {

std::string foot(ProbeContext& c, const Fields& f);
std::string sit(ProbeContext& c, const Fields& f);
std::string stand(ProbeContext& c, const Fields& f);
std::string face(ProbeContext& c, const Fields& f);
std::string walk(ProbeContext& c, const Fields& f);
std::string press(ProbeContext& c, const Fields& f);
std::string settle(ProbeContext& c, const Fields& f);
std::string engineer(ProbeContext& c, const Fields& f);
std::string eye(ProbeContext& c, const Fields& f);
std::string prompt(ProbeContext& c, const Fields& f);
std::string to_world(ProbeContext& c, const Fields& f);
// The self-tests at a car's cab door and at its passage door.
std::string board(ProbeContext& c, const Fields& f);
std::string passage(ProbeContext& c, const Fields& f);

}  // namespace tarvelo::tools::train_probe
