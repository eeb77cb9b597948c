#pragma once
// The simulator's crash report: when a fault, an abort or an exception nobody caught ends the
// process, a short report goes to standard error (the menu's log) before the process dies.

#include "tarvelo/platform/fatal_signals.h"

namespace tarvelo::viewer {

// Installs crash_filter for the fatal signals; done by main before anything else.
void install_crash_handler();

// Writes the report of the first crash (later ones write nothing) and answers 0: the process
// goes on to die of its signal. Runs in the signal handler: no allocation, no lock.
int crash_filter(const platform::FaultContext& fault);

}  // namespace tarvelo::viewer
