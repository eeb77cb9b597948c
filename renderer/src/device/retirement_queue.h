#pragma once
// GPU objects that a submitted frame may still use wait here until the queue reports that frame
// done and nobody else holds them.

#include "tarvelo/renderer/models/render_model.h"

#include <webgpu/webgpu.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tarvelo::renderer {

// What the work-done callbacks write. Each callback holds a share of it, so a callback that comes
// after the renderer is gone still writes into live memory.
struct CompletionClock {
  std::atomic<uint64_t> completed{0};
  std::atomic<uint64_t> pending{0};  // callbacks registered and not yet run

  void complete(uint64_t frame);  // an atomic maximum
};

class RetirementQueue {
 public:
  RetirementQueue();

  void retire(std::shared_ptr<RenderModel::Impl> model);
  void retire(std::shared_ptr<GpuTexture> texture);
  // Registers a work-done callback for the frame just submitted and opens the next frame.
  void track_submission(WGPUQueue queue);
  // Releases what is due: its frame is complete and the queue holds the only reference.
  uint64_t release_due();
  // Waits (at most the timeout) for every registered callback, then releases everything.
  void drain(WGPUDevice device);

  uint64_t waiting() const;
  uint64_t frame() const { return frame_.load(); }
  uint64_t completed() const { return clock_->completed.load(); }

 private:
  struct Entry {
    uint64_t frame = 0;
    std::shared_ptr<RenderModel::Impl> model;
    std::shared_ptr<GpuTexture> texture;
    bool only_reference() const {
      return model ? model.use_count() == 1 : texture ? texture.use_count() == 1 : true;
    }
  };

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  std::atomic<uint64_t> frame_{1};
  std::shared_ptr<CompletionClock> clock_;
};

}  // namespace tarvelo::renderer
