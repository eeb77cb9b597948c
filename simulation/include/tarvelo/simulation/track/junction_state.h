#pragma once
// The state of one junction: its branch, who stands on it, who asked for it and who still has
// to run clear of it.

#include <cstdint>
#include <map>
#include <vector>

namespace tarvelo::simulation {

// A train's id or a traffic path's identity; the network only compares it. 0 is nobody.
using JunctionHolder = uint64_t;
inline constexpr JunctionHolder kNoHolder = 0;

struct JunctionRequest {
  JunctionHolder holder = kNoHolder;
  uint32_t branch = 0;  // the branch the holder wants

  bool operator==(const JunctionRequest&) const = default;
};

struct JunctionState {
  // Branch i leaves by the junction's pin i + 1. A network's junction is set through
  // `TrackNetwork::set_branch`, never here: its walks read a copy.
  uint32_t branch = 0;
  uint32_t main_branch = 0;                    // where it returns when nobody holds it
  bool occupied = false;                       // a train stands on it
  std::vector<JunctionRequest> requests;       // the head owns the junction
  std::map<JunctionHolder, double> clearance;  // metres each holder still runs before it is clear
  // Who stands on it: each train's release takes only its own mark, and `occupied` stays set
  // while any mark is left.
  std::vector<JunctionHolder> occupants;

  bool operator==(const JunctionState&) const = default;
};

}  // namespace tarvelo::simulation
