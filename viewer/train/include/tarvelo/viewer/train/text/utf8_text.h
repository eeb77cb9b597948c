#pragma once
// Wide texts (tape and situation names) as UTF-8.

#include <string>
#include <string_view>

#include "tarvelo/viewer/shell/capture/sound_trace.h"

namespace tarvelo::viewer {

// Surrogate pairs are joined; a lone surrogate becomes U+FFFD, so the result is always UTF-8.
std::string to_utf8_text(std::u16string_view text);

}  // namespace tarvelo::viewer
