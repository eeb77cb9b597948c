#pragma once
// What the player's trains did that others are told of: the couplings and splits the network game
// sends, the couplings it asks of the server, and the couplings of activity trains for the
// activity. The most recent 16 of each network list are kept until taken.

#include <cstdint>
#include <utility>
#include <vector>

#include "tarvelo/viewer/train/roles/train_records.h"

namespace tarvelo::viewer {

class TrainRecords {
 public:
  using ActivityCoupling = std::pair<std::uint64_t, std::uint64_t>;  // activity ids

  void coupled(const CouplingRecord& record);
  void asked_to_couple(const CouplingRecord& record);
  void split(const SplitRecord& record);
  void activity_coupled(const ActivityCoupling& pair) { activity_couplings_.push_back(pair); }
  // The server's own coupling of `first`, told to it already: its record is dropped.
  void forget_coupling_of(std::uint64_t first);

  // Each list handed over once, left empty.
  std::vector<CouplingRecord> take_couplings();
  std::vector<CouplingRecord> take_coupling_asks();
  std::vector<SplitRecord> take_splits();
  std::vector<ActivityCoupling> take_activity_couplings();

  const std::vector<CouplingRecord>& couplings() const { return couplings_; }
  const std::vector<SplitRecord>& splits() const { return splits_; }
  const std::vector<ActivityCoupling>& activity_couplings() const { return activity_couplings_; }

 private:
  std::vector<CouplingRecord> couplings_;
  std::vector<CouplingRecord> coupling_asks_;
  std::vector<SplitRecord> splits_;
  std::vector<ActivityCoupling> activity_couplings_;
};

}  // namespace tarvelo::viewer
