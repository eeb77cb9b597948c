#pragma once
// A received package kept whole: its tag and an owned copy of its body.

#include <cstdint>

#include "tarvelo/simulation/net/net_records.h"

namespace tarvelo::net {

struct Message {
  std::uint16_t tag = 0;
  Bytes body;

  bool operator==(const Message&) const = default;
};

}  // namespace tarvelo::net
