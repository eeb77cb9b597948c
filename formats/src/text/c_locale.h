#pragma once
// The "C" locale for the number conversions of content text.

#include <locale.h>

namespace tarvelo::formats {

// One "C" locale for the process: the *_l conversions never consult the global locale.
inline locale_t c_locale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

}  // namespace tarvelo::formats
