#pragma once
// A report line from a printf format, for tools whose report lines are given as formats.

#include "tarvelo/core/printf_text.h"

namespace tarvelo::tools {

using core::printf_text;

}  // namespace tarvelo::tools
