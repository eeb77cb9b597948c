#pragma once
// The "HH:MM" of a time of day, as the console lines and the activity's windows print it, or
// "HH:MM:SS" with its seconds.

#include <string>

namespace tarvelo::viewer {

// Hours wrap at 24 (90000 s is 01:00); a time that is not finite gives "--:--".
std::string clock_text(double seconds, bool with_seconds = false);

}  // namespace tarvelo::viewer
