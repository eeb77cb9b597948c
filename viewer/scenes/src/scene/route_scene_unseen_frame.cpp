// The frame drawn unseen: the queue tells when it is done, so that the loading waits for that
// frame alone and not for the loading screen's frames sent after it.

#include <webgpu/wgpu.h>

#include <chrono>
#include <thread>

#include "route_scene_object.h"

namespace tarvelo::viewer {

namespace {

// A device that never answers (lost) does not hold the loading for good.
constexpr std::chrono::seconds answer_wait{10};

void frame_done(WGPUQueueWorkDoneStatus, WGPUStringView, void* userdata1, void*) {
  auto* done = static_cast<std::shared_ptr<std::atomic<bool>>*>(userdata1);
  (*done)->store(true);
  delete done;
}

}  // namespace

void RouteScene::watch_unseen_frame() {
  unseen_done_ = std::make_shared<std::atomic<bool>>(false);
  if (!device_) return;
  WGPUQueue queue = wgpuDeviceGetQueue(device_);
  WGPUQueueWorkDoneCallbackInfo info = WGPU_QUEUE_WORK_DONE_CALLBACK_INFO_INIT;
  info.mode = WGPUCallbackMode_AllowSpontaneous;
  info.callback = frame_done;
  // The callback's own reference: it may come after the scene has let go of the flag.
  info.userdata1 = new std::shared_ptr<std::atomic<bool>>(unseen_done_);
  wgpuQueueOnSubmittedWorkDone(queue, info);
  wgpuQueueRelease(queue);
}

void RouteScene::wait_for_unseen_frame() {
  if (!device_) return;
  const auto deadline = std::chrono::steady_clock::now() + answer_wait;
  while (unseen_done_ && !unseen_done_->load()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      wgpuDevicePoll(device_, true, nullptr);
      return;
    }
    wgpuDevicePoll(device_, false, nullptr);
    if (!unseen_done_->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace tarvelo::viewer
