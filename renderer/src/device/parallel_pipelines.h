#pragma once
// Pipelines compiled side by side: a device that compiles on the CPU takes tens of milliseconds
// for each, and they do not depend on one another.

#include <webgpu/webgpu.h>

#include <functional>
#include <future>
#include <vector>

namespace tarvelo::renderer {

// Runs every make on the background queue (on threads of their own when called from it) and
// waits for all of them; the results keep the order of the makes, and one that threw gives null.
std::vector<WGPURenderPipeline> compile_pipelines(
    const std::vector<std::function<WGPURenderPipeline()>>& makes);

// Starts the make on a thread of its own, and here when no thread can be had: a compile holds its
// thread for tens of milliseconds, which the background queue's loads queued behind it would wait
// for.
std::future<WGPURenderPipeline> start_pipeline(std::function<WGPURenderPipeline()> make);

}  // namespace tarvelo::renderer
