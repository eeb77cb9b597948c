#include "device/parallel_pipelines.h"

#include <exception>
#include <future>

#include "tarvelo/renderer/device/async_tasks.h"

namespace tarvelo::renderer {

std::vector<WGPURenderPipeline> compile_pipelines(
    const std::vector<std::function<WGPURenderPipeline()>>& makes) {
  // A part made on the background queue must not wait for work queued behind it: its pipelines
  // get threads of their own.
  const bool own_threads = on_background_thread();
  std::vector<std::future<WGPURenderPipeline>> futures;
  futures.reserve(makes.size());
  for (const auto& make : makes) {
    if (!own_threads) {
      futures.push_back(start_task<WGPURenderPipeline>(background_tasks(), make));
      continue;
    }
    futures.push_back(start_pipeline(make));
  }
  std::vector<WGPURenderPipeline> pipelines;
  pipelines.reserve(futures.size());
  for (std::future<WGPURenderPipeline>& future : futures) {
    try {
      pipelines.push_back(future.get());
    } catch (...) {
      pipelines.push_back(nullptr);
    }
  }
  return pipelines;
}

std::future<WGPURenderPipeline> start_pipeline(std::function<WGPURenderPipeline()> make) {
  try {
    return std::async(std::launch::async, make);
  } catch (...) {
  }
  // No thread to be had: made here, so that the future is ready when it comes back.
  std::promise<WGPURenderPipeline> made;
  try {
    made.set_value(make());
  } catch (...) {
    made.set_exception(std::current_exception());
  }
  return made.get_future();
}

}  // namespace tarvelo::renderer
