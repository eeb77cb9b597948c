#include <cstring>

#include "tarvelo/net/codec.h"

namespace tarvelo::net {

PackageList split_packages(ByteView stream) {
  PackageList list;
  const std::size_t n = stream.size();
  std::size_t p = 0;
  while (p < n) {
    if (n - p < 6) {
      list.error = "a header cut short at byte " + std::to_string(p);
      break;
    }
    std::uint16_t tag;
    std::uint32_t total;
    std::memcpy(&tag, stream.data() + p, 2);
    std::memcpy(&total, stream.data() + p + 2, 4);
    if (total < 6 || total > n - p) {
      list.error = "package " + std::to_string(tag) + " at byte " + std::to_string(p) + " has a bad length " +
                   std::to_string(total);
      break;
    }
    list.packages.push_back({tag, stream.subspan(p + 6, total - 6), p});
    p += total;
  }
  return list;
}

}  // namespace tarvelo::net
