#pragma once
// The answer of a popped WebGPU error scope, shared by the code that checks device objects.

#include <webgpu/webgpu.h>

namespace tarvelo::renderer {

// Starts as an error so that no answer counts as one. A caller that stops waiting sets
// abandoned and leaves the answer to the late callback, which frees it.
struct ScopeAnswer {
  bool done = false;
  bool error = true;
  bool abandoned = false;
};

// The callback of wgpuDevicePopErrorScope, with a new ScopeAnswer as its first user data.
inline void scope_popped(WGPUPopErrorScopeStatus status, WGPUErrorType type, WGPUStringView, void* userdata1,
                         void*) {
  auto* answer = static_cast<ScopeAnswer*>(userdata1);
  if (answer->abandoned) {
    delete answer;
    return;
  }
  answer->error = !(status == WGPUPopErrorScopeStatus_Success && type == WGPUErrorType_NoError);
  answer->done = true;
}

}  // namespace tarvelo::renderer
