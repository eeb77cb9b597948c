#include "tarvelo/core/ascii.h"

namespace tarvelo::core {

std::string to_lower_ascii(std::string text) {
  // Not std::tolower: the process locale would fold bytes above 0x7F in single-byte locales.
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace tarvelo::core
