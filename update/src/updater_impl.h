#pragma once
// The updater's shared record: what the mutex guards, and the two atomics beside it.

#include "tarvelo/update/updater.h"

#include <mutex>
#include <thread>

namespace tarvelo::update {

struct Updater::Impl {
  std::function<UpdateSource()> source;
  mutable std::mutex mutex;
  UpdateState state = UpdateState::idle;
  std::optional<ReleaseInfo> release;
  std::string message;
  std::string detail;
  std::uint64_t total = 0;
  // The source of the check whose release is held; an install fetches from the same place.
  UpdateSource checked_source;
  std::thread worker;
  std::atomic<std::uint64_t> received{0};
  std::atomic<bool> cancel{false};
};

TransferOptions transfer_options(const UpdateSource& source);

}  // namespace tarvelo::update
