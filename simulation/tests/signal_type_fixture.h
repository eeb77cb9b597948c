#pragma once
// A signal type of three draw states (red, yellow, green) for STOP, RESTRICTING and CLEAR_2,
// written in code for the tests of the signal system and of what shows it.

#include "tarvelo/formats/signals/signal_config.h"
#include "tarvelo/formats/signals/signal_name.h"

#include <string>

namespace tarvelo::simulation::testing {

inline formats::SignalType three_aspect_type(const std::string& name, formats::SignalFnType fn,
                                             int clear_ahead = 2) {
  formats::SignalType t;
  t.display_name = name;
  t.name = formats::lower_signal_name(name);
  t.fn_type = fn;
  t.num_clear_ahead = clear_ahead;
  for (const char* d : {"red", "yellow", "green"}) {
    formats::SignalDrawState s;
    s.index = static_cast<int32_t>(t.draw_states.size());
    s.name = d;
    t.draw_states.push_back(s);
  }
  t.aspects.push_back({formats::SignalAspect::STOP, "red", 0, -1});
  t.aspects.push_back({formats::SignalAspect::RESTRICTING, "yellow", 1, 5});
  t.aspects.push_back({formats::SignalAspect::CLEAR_2, "green", 2, 40});
  return t;
}

}  // namespace tarvelo::simulation::testing
