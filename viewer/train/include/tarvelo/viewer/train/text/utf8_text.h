#pragma once
// Wide texts (tape and situation names) as UTF-8.

#include <string>
#include <string_view>

namespace tarvelo::viewer {

// Surrogate pairs are joined; a lone surrogate becomes U+FFFD, so the result is always UTF-8.
std::string to_utf8_text(std::u16string_view text);

// Whether TARVELO_SOUND_TRACE is set; read once per process.
bool sound_trace_enabled();

}  // namespace tarvelo::viewer
