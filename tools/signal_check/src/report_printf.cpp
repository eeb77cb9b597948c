#include "report_printf.h"

#include <cstdarg>
#include <cstdio>
#include <ostream>
#include <vector>

namespace tarvelo::tools {

void print_to(std::ostream& out, const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    out.write(small, n);
  } else {
    // Lines of any length: listings compared line by line can be long.
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, again);
    out.write(big.data(), n);
  }
  va_end(again);
}

}  // namespace tarvelo::tools
