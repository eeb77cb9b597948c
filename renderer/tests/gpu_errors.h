#pragma once
// Validation errors of GPU work, for the tests that must see none.

#include "tarvelo/renderer/gpu_device.h"

#include <functional>
#include <string>

namespace tarvelo::renderer::testing {

// Runs the work inside a validation error scope; the first error's message, or empty.
std::string validation_errors(const GpuDevice& gpu, const std::function<void()>& work);

// Processes the instance's events until done is set or five seconds have passed.
bool wait_until(const GpuDevice& gpu, const bool& done);

}  // namespace tarvelo::renderer::testing
