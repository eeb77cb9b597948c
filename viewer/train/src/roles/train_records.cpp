/*
 * Appends what the player's trains did to lists that each taker empties by swapping in a fresh
 * vector, so no record is handed over twice.
 */
#include "roles/train_records.h"

namespace tarvelo::viewer {
namespace {

// Appends before trimming, so one erase at the front, the oldest record, is enough.
template <typename T>
void keep_recent(std::vector<T>& records, const T& record) {
  records.push_back(record);
  if (records.size() > kKeptTrainRecords) records.erase(records.begin());
}

}  // namespace

void TrainRecords::coupled(const CouplingRecord& record) { keep_recent(couplings_, record); }

void TrainRecords::asked_to_couple(const CouplingRecord& record) { keep_recent(coupling_asks_, record); }

void TrainRecords::split(const SplitRecord& record) { keep_recent(splits_, record); }

// Looks at the newest record alone: after couplings of 5 and then 7, forgetting 7 drops its
// record, while forgetting 5 changes nothing.
void TrainRecords::forget_coupling_of(std::uint64_t first) {
  if (!couplings_.empty() && couplings_.back().first == first) couplings_.pop_back();
}

std::vector<CouplingRecord> TrainRecords::take_couplings() { return std::exchange(couplings_, {}); }

std::vector<CouplingRecord> TrainRecords::take_coupling_asks() { return std::exchange(coupling_asks_, {}); }

std::vector<SplitRecord> TrainRecords::take_splits() { return std::exchange(splits_, {}); }

std::vector<TrainRecords::ActivityCoupling> TrainRecords::take_activity_couplings() {
  return std::exchange(activity_couplings_, {});
}

}  // namespace tarvelo::viewer
