#pragma once
// The sound trace that TARVELO_SOUND_TRACE switches on: what the trains and the world play, on
// standard error, for whoever looks into a run's sound.

namespace tarvelo::viewer {

// Whether TARVELO_SOUND_TRACE is set; read once per process.
bool sound_trace_enabled();

}  // namespace tarvelo::viewer
