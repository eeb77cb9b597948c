/*
 * Keeps GPU objects alive until the frames that may use them are finished. retire tags an object
 * with the current frame number, track_submission ties that number to a queue callback and moves
 * on to the next, and release_due frees unshared entries whose frame the shared clock reports
 * complete. drain is the closing step, which waits for the callbacks and empties the list.
 */
#include "retirement_queue.h"

#include <webgpu/wgpu.h>

#include <chrono>
#include <thread>

namespace tarvelo::renderer {

namespace {

constexpr std::chrono::seconds drain_timeout{5};

// May run on a thread of the WebGPU implementation.
void work_done(WGPUQueueWorkDoneStatus status, WGPUStringView, void* userdata1, void* userdata2) {
  auto* clock = static_cast<std::shared_ptr<CompletionClock>*>(userdata1);
  if (status == WGPUQueueWorkDoneStatus_Success || status == WGPUQueueWorkDoneStatus_CallbackCancelled)
    (*clock)->complete(reinterpret_cast<uintptr_t>(userdata2));
  (*clock)->pending.fetch_sub(1);
  // Frees the share that track_submission allocated for this one callback.
  delete clock;
}

}  // namespace

void CompletionClock::complete(uint64_t frame) {
  // The stored frame never goes back: with 7 stored, a late frame 5 changes nothing.
  uint64_t seen = completed.load();
  while (seen < frame && !completed.compare_exchange_weak(seen, frame)) {
  }
}

RetirementQueue::RetirementQueue() : clock_(std::make_shared<CompletionClock>()) {}

void RetirementQueue::retire(std::shared_ptr<RenderModel::Impl> model) {
  if (!model) return;
  std::lock_guard lock(mutex_);
  entries_.push_back({frame_.load(), std::move(model), nullptr});
}

void RetirementQueue::retire(std::shared_ptr<GpuTexture> texture) {
  if (!texture) return;
  std::lock_guard lock(mutex_);
  entries_.push_back({frame_.load(), nullptr, std::move(texture)});
}

void RetirementQueue::track_submission(WGPUQueue queue) {
  if (!queue) return;
  const uint64_t frame = frame_.load();
  WGPUQueueWorkDoneCallbackInfo info = WGPU_QUEUE_WORK_DONE_CALLBACK_INFO_INIT;
  info.mode = WGPUCallbackMode_AllowSpontaneous;
  info.callback = work_done;
  info.userdata1 = new std::shared_ptr<CompletionClock>(clock_);
  info.userdata2 = reinterpret_cast<void*>(uintptr_t(frame));
  // Counted before registering, since a callback that runs at once would otherwise take the
  // unsigned count below zero.
  clock_->pending.fetch_add(1);
  wgpuQueueOnSubmittedWorkDone(queue, info);
  frame_.fetch_add(1);
}

uint64_t RetirementQueue::release_due() {
  const uint64_t done = clock_->completed.load();
  std::vector<Entry> released;
  {
    std::lock_guard lock(mutex_);
    // Kept entries are shifted down in order, so the resize cuts off only moved-out ones.
    size_t kept = 0;
    for (Entry& entry : entries_) {
      if (entry.frame <= done && entry.only_reference())
        released.push_back(std::move(entry));
      else if (&entries_[kept++] != &entry)
        entries_[kept - 1] = std::move(entry);
    }
    entries_.resize(kept);
  }
  return released.size();  // destroyed here, outside the lock
}

void RetirementQueue::drain(WGPUDevice device) {
  if (device) {
    wgpuDevicePoll(device, true, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + drain_timeout;
    while (clock_->pending.load() > 0 && std::chrono::steady_clock::now() < deadline) {
      wgpuDevicePoll(device, false, nullptr);
      if (clock_->pending.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Declared outside the lock's scope, so the destructors run after the mutex is free; entries go
  // even when the wait timed out.
  std::vector<Entry> released;
  {
    std::lock_guard lock(mutex_);
    released.swap(entries_);
  }
}

uint64_t RetirementQueue::waiting() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace tarvelo::renderer
