#pragma once
// The probe's requests about an activity on the route: its load, its traffic and block points,
// the activity world's train queries, the consist list, the clock and the places ahead.

#include <string>

#include "session/probe_request.h"

namespace tarvelo::tools::train_probe {

std::string consists(ProbeContext& c, const Fields& f);
std::string clock(ProbeContext& c, const Fields& f);
std::string activity(ProbeContext& c, const Fields& f);
std::string runtraffic(ProbeContext& c, const Fields& f);
std::string started(ProbeContext& c, const Fields& f);
std::string aunit(ProbeContext& c, const Fields& f);
std::string playerstart(ProbeContext& c, const Fields& f);
std::string block(ProbeContext& c, const Fields& f);
std::string wagons(ProbeContext& c, const Fields& f);
std::string trigger(ProbeContext& c, const Fields& f);
std::string trainonpath(ProbeContext& c, const Fields& f);
std::string held(ProbeContext& c, const Fields& f);
std::string value(ProbeContext& c, const Fields& f);
std::string reach(ProbeContext& c, const Fields& f);
std::string params(ProbeContext& c, const Fields& f);
std::string flags(ProbeContext& c, const Fields& f);
std::string places(ProbeContext& c, const Fields& f);

}  // namespace tarvelo::tools::train_probe
