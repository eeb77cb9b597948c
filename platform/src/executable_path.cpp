#include "tarvelo/platform/executable_path.h"

#include <unistd.h>

#include <string>

namespace tarvelo::platform {

std::filesystem::path executable_path() {
  // readlink does not say whether it cut the name short, so the buffer grows until it did not fill.
  std::string buffer(260, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0) return {};
    if (static_cast<size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<size_t>(n));
      return buffer;
    }
    if (buffer.size() >= (size_t{1} << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace tarvelo::platform
