#pragma once
// Byte-wise ASCII case folding for keys that are matched without regard to case (paths, consists,
// cab parts): only A to Z change, so UTF-8 sequences pass through untouched.

#include <string>

namespace tarvelo::core {

std::string to_lower_ascii(std::string text);

}  // namespace tarvelo::core
