/*
 * Formats printf-style into a string by measuring first, then writing.
 */
#include "tarvelo/core/printf_text.h"

#include <cstdarg>
#include <cstdio>

namespace tarvelo::core {

std::string printf_text(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  // The measuring pass uses up args, so the writing pass needs its own copy.
  std::va_list again;
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out;
  if (size > 0) {
    out.resize(static_cast<std::size_t>(size));
    std::vsnprintf(out.data(), out.size() + 1, format, again);
  }
  va_end(again);
  return out;
}

}  // namespace tarvelo::core
