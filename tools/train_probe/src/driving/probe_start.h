/*
 * Declares request handlers with one shared signature: the context and the split fields go in, and
 * one line of answer text comes out.
 */
#pragma once
// The probe's requests about the start-up train, paths and the view's reports.

#include <string>

#include "session/probe_request.h"

namespace tarvelo::tools::train_probe {

std::string startup(ProbeContext& c, const Fields& f);
std::string message(ProbeContext& c, const Fields& f);
std::string status(ProbeContext& c, const Fields& f);
std::string loading(ProbeContext& c, const Fields& f);
std::string driven(ProbeContext& c, const Fields& f);
std::string summary(ProbeContext& c, const Fields& f);
// This request and the next two read the path name from the context's line, so it may hold blanks.
std::string findpath(ProbeContext& c, const Fields& f);
std::string pathstart(ProbeContext& c, const Fields& f);
std::string onpath(ProbeContext& c, const Fields& f);
std::string traffic(ProbeContext& c, const Fields& f);
std::string progress(ProbeContext& c, const Fields& f);

}  // namespace tarvelo::tools::train_probe
