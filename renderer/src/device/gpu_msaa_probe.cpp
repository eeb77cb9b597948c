/*
 * Settles the sample count for rendering: 1 for requests of 0 or 1, the requested 2 or 8 if the
 * device proves able, otherwise 4. The proof is a small texture per format, created inside a
 * validation error scope whose verdict scope_popped writes into a ScopeAnswer. An error for a
 * single format, or no answer in time, means 4.
 */
#include "tarvelo/renderer/device/gpu_device.h"

#include "gpu_error_scope.h"
#include "gpu_wait.h"

#include <webgpu/wgpu.h>

namespace tarvelo::renderer {

uint32_t supported_msaa_samples(const GpuDevice& gpu, uint32_t requested) {
  if (requested <= 1) return 1;
  const bool probe =
      (requested == 2 || requested == 8) && gpu.device &&
      wgpuDeviceHasFeature(
          gpu.device, static_cast<WGPUFeatureName>(WGPUNativeFeature_TextureAdapterSpecificFormatFeatures));
  // WebGPU itself provides for 4 samples, so that count needs no test; a request for 3 or 16 ends
  // here too.
  if (!probe) return 4;

  wgpuDevicePushErrorScope(gpu.device, WGPUErrorFilter_Validation);
  for (WGPUTextureFormat format : {WGPUTextureFormat_BGRA8Unorm, WGPUTextureFormat_RGBA8Unorm,
                                   WGPUTextureFormat_RGBA16Float, WGPUTextureFormat_Depth32Float}) {
    WGPUTextureDescriptor desc = WGPU_TEXTURE_DESCRIPTOR_INIT;
    desc.usage = WGPUTextureUsage_RenderAttachment;
    desc.dimension = WGPUTextureDimension_2D;
    desc.size = {4, 4, 1};
    desc.format = format;
    desc.mipLevelCount = 1;
    desc.sampleCount = requested;
    // A refused texture may still come back as a non-null handle, so the scope decides and not
    // this pointer.
    if (WGPUTexture texture = wgpuDeviceCreateTexture(gpu.device, &desc)) wgpuTextureRelease(texture);
  }
  auto* answer = new ScopeAnswer{};
  WGPUPopErrorScopeCallbackInfo info = WGPU_POP_ERROR_SCOPE_CALLBACK_INFO_INIT;
  info.mode = WGPUCallbackMode_AllowProcessEvents;
  info.callback = scope_popped;
  info.userdata1 = answer;
  wgpuDevicePopErrorScope(gpu.device, info);
  if (!wait_for_callback(gpu.instance, gpu.device, answer->done, std::chrono::milliseconds(2000))) {
    answer->abandoned = true;  // the late callback frees it
    return 4;
  }
  const bool error = answer->error;
  delete answer;
  return error ? 4 : requested;
}

}  // namespace tarvelo::renderer
