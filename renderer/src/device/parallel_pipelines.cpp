#include "device/parallel_pipelines.h"

#include <future>

#include "tarvelo/renderer/device/async_tasks.h"

namespace tarvelo::renderer {

std::vector<WGPURenderPipeline> compile_pipelines(
    const std::vector<std::function<WGPURenderPipeline()>>& makes) {
  std::vector<WGPURenderPipeline> pipelines;
  if (on_background_thread()) {
    for (const auto& make : makes) pipelines.push_back(make());
    return pipelines;
  }
  std::vector<std::future<WGPURenderPipeline>> futures;
  futures.reserve(makes.size());
  for (const auto& make : makes) futures.push_back(start_task<WGPURenderPipeline>(background_tasks(), make));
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

}  // namespace tarvelo::renderer
