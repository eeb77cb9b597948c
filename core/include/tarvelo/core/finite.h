#pragma once
// Numbers from outside (content, DLLs, plug-ins) that are no number or infinite give way to a
// fallback before they reach any sum.

#include <cmath>

namespace tarvelo::core {

inline float finite_or(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace tarvelo::core
