#pragma once
// Validation errors of GPU work, for the tests that must see none.

#include "tarvelo/renderer/device/gpu_device.h"

#include <functional>
#include <string>
#include <vector>

namespace tarvelo::renderer::testing {

// Runs the work inside a validation error scope; the first error's message, or empty.
std::string validation_errors(const GpuDevice& gpu, const std::function<void()>& work);

// Processes the instance's events until done is set or five seconds have passed.
bool wait_until(const GpuDevice& gpu, const bool& done);

// A second device on the tests' adapter with only the features given and, when not 0, a
// smaller storage binding limit; empty on failure.
GpuDevice device_with(const GpuDevice& from, const std::vector<WGPUFeatureName>& features,
                      uint64_t storage_binding_limit = 0);

}  // namespace tarvelo::renderer::testing
