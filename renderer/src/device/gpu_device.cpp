/*
 * Gets an instance, an adapter and a device from wgpu-native, in that order, and turns the two
 * asynchronous requests into blocking calls. Each request carries a heap-allocated PendingRequest
 * as user data: its callback goes through deliver to on_request_done, while create_gpu_device
 * waits in finish_request. The record is deleted by the waiter when the answer comes in time, and
 * by the callback after a time-out. The three handles end in a GpuDevice, which hands them over on
 * a move and releases them in its destructor.
 */
#include "tarvelo/renderer/device/gpu_device.h"

#include "gpu_wait.h"
#include "tarvelo/platform/quiet_probes.h"

#include <webgpu/wgpu.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace tarvelo::renderer {

namespace {

// Counts for the adapter and the device request separately, so one create_gpu_device call can wait
// about ten seconds in these two steps.
constexpr std::chrono::milliseconds request_timeout{5000};

// A request in flight. When the waiter gives up, the record stays with the request, so that a
// late callback still has somewhere to write, and releases what it brings.
struct PendingRequest {
  RequestResult result;
  bool abandoned = false;
  // Tells which release function fits the untyped handle; it is set before the request goes out,
  // since the callback may read it.
  bool is_device = false;
};

// In time, the answer is only stored and the record stays, because finish_request still has to
// read it. Once abandoned, nobody else will take the handle, so it is released here together with
// the record.
void deliver(PendingRequest* pending, uint32_t status, void* handle) {
  if (!pending->abandoned) {
    on_request_done(pending->result, status, handle);
    return;
  }
  if (handle) {
    if (pending->is_device)
      wgpuDeviceRelease(static_cast<WGPUDevice>(handle));
    else
      wgpuAdapterRelease(static_cast<WGPUAdapter>(handle));
  }
  delete pending;
}

void adapter_callback(WGPURequestAdapterStatus status, WGPUAdapter adapter, WGPUStringView, void* userdata1,
                      void*) {
  deliver(static_cast<PendingRequest*>(userdata1), static_cast<uint32_t>(status), adapter);
}

void device_callback(WGPURequestDeviceStatus status, WGPUDevice device, WGPUStringView, void* userdata1,
                     void*) {
  deliver(static_cast<PendingRequest*>(userdata1), static_cast<uint32_t>(status), device);
}

// Waits for the request; on success returns the handle and frees the record, on time-out leaves
// the record to the late callback.
void* finish_request(WGPUInstance instance, PendingRequest* pending, uint32_t success) {
  if (!wait_for_callback(instance, nullptr, pending->result.done, request_timeout)) {
    // From here on the record belongs to the callback, which may delete it at any later time; the
    // caller must not touch it again.
    pending->abandoned = true;
    return nullptr;
  }
  void* handle = pending->result.status == success ? pending->result.handle : nullptr;
  // A handle that arrives with a status other than success is still owned here and would leak if
  // it were merely ignored.
  if (!handle && pending->result.handle) {
    if (pending->is_device)
      wgpuDeviceRelease(static_cast<WGPUDevice>(pending->result.handle));
    else
      wgpuAdapterRelease(static_cast<WGPUAdapter>(pending->result.handle));
  }
  delete pending;
  return handle;
}

// Limits the backends that the instance offers at all; auto and unknown values admit every one.
WGPUInstanceBackend instance_backends(int backend) {
  switch (backend) {
    case backend_vulkan:
      return WGPUInstanceBackend_Vulkan;
    case backend_dx12:
      return WGPUInstanceBackend_DX12;
    case backend_opengl:
      return WGPUInstanceBackend_GL;
    default:
      return WGPUInstanceBackend_All;
  }
}

// The same choice for the adapter request, where Undefined expresses no preference.
WGPUBackendType adapter_backend(int backend) {
  switch (backend) {
    case backend_vulkan:
      return WGPUBackendType_Vulkan;
    case backend_dx12:
      return WGPUBackendType_D3D12;
    case backend_opengl:
      return WGPUBackendType_OpenGL;
    default:
      return WGPUBackendType_Undefined;
  }
}

}  // namespace

// The source's handles become null, so that its destructor does not release what this object now
// owns.
GpuDevice::GpuDevice(GpuDevice&& other) noexcept
    : instance(std::exchange(other.instance, nullptr)),
      adapter(std::exchange(other.adapter, nullptr)),
      device(std::exchange(other.device, nullptr)),
      error(std::move(other.error)) {}

GpuDevice& GpuDevice::operator=(GpuDevice&& other) noexcept {
  // Without this test a self-move would release the handles and keep nulls.
  if (this != &other) {
    release_webgpu();
    instance = std::exchange(other.instance, nullptr);
    adapter = std::exchange(other.adapter, nullptr);
    device = std::exchange(other.device, nullptr);
    error = std::move(other.error);
  }
  return *this;
}

GpuDevice::~GpuDevice() { release_webgpu(); }

// Goes from the device back to the instance, the reverse of their creation. Each pointer is nulled
// as it is released, so a second call, such as the destructor's after an explicit one, does
// nothing.
void GpuDevice::release_webgpu() {
  if (device) wgpuDeviceRelease(std::exchange(device, nullptr));
  if (adapter) wgpuAdapterRelease(std::exchange(adapter, nullptr));
  if (instance) wgpuInstanceRelease(std::exchange(instance, nullptr));
}

void on_request_done(RequestResult& result, uint32_t status, void* handle) {
  result.status = status;
  result.handle = handle;
  // Set last, because the wait ends on done and then reads the other two fields.
  result.done = true;
}

// On failure the result holds an error text and no handles; whatever had been acquired by then is
// already released, latest first.
GpuDevice create_gpu_device(int backend) {
  GpuDevice out;
  // Mesa's device selection asks Wayland for the default GPU and, without a session, says so.
  platform::quiet_window_system_probe();

  WGPUInstanceExtras extras = {};
  extras.chain.sType = static_cast<WGPUSType>(WGPUSType_InstanceExtras);
  extras.backends = instance_backends(backend);
  WGPUInstanceDescriptor instance_desc = {};
  // The standard descriptor has no field for backends, so the choice travels in wgpu-native's own
  // struct, linked in through the chain.
  instance_desc.nextInChain = &extras.chain;
  WGPUInstance instance = wgpuCreateInstance(&instance_desc);
  if (!instance) {
    out.error = "wgpuCreateInstance returned null.";
    return out;
  }

  WGPURequestAdapterOptions options = WGPU_REQUEST_ADAPTER_OPTIONS_INIT;
  options.featureLevel = WGPUFeatureLevel_Core;
  options.powerPreference = WGPUPowerPreference_HighPerformance;
  options.forceFallbackAdapter = false;
  options.backendType = adapter_backend(backend);
  options.compatibleSurface = nullptr;
  auto* adapter_request = new PendingRequest{};
  WGPURequestAdapterCallbackInfo adapter_cb = WGPU_REQUEST_ADAPTER_CALLBACK_INFO_INIT;
  adapter_cb.mode = WGPUCallbackMode_AllowProcessEvents;
  adapter_cb.callback = adapter_callback;
  adapter_cb.userdata1 = adapter_request;
  wgpuInstanceRequestAdapter(instance, &options, adapter_cb);
  auto adapter =
      static_cast<WGPUAdapter>(finish_request(instance, adapter_request, WGPURequestAdapterStatus_Success));
  if (!adapter) {
    wgpuInstanceRelease(instance);
    out.error = "WebGPU adapter request failed or timed out.";
    return out;
  }

  // A device request fails if it names a feature the adapter lacks, so each one is asked for only
  // where it exists. Code that depends on one has to ask the device first, as
  // supported_msaa_samples does.
  std::vector<WGPUFeatureName> features;
  for (auto feature :
       {WGPUFeatureName_TimestampQuery, WGPUFeatureName_IndirectFirstInstance,
        WGPUFeatureName_TextureCompressionBC,
        static_cast<WGPUFeatureName>(WGPUNativeFeature_TextureAdapterSpecificFormatFeatures)}) {
    if (wgpuAdapterHasFeature(adapter, feature)) features.push_back(feature);
  }

  WGPUDeviceDescriptor device_desc = WGPU_DEVICE_DESCRIPTOR_INIT;
  device_desc.requiredFeatureCount = features.size();
  device_desc.requiredFeatures = features.data();
  // Null asks for WebGPU's default limits, even where the adapter offers more.
  device_desc.requiredLimits = nullptr;
  // Receives the errors that no pushed error scope catches; validation errors provoked in
  // supported_msaa_samples therefore do not get printed.
  device_desc.uncapturedErrorCallbackInfo.callback = on_gpu_error;
  auto* device_request = new PendingRequest{};
  device_request->is_device = true;
  WGPURequestDeviceCallbackInfo device_cb = WGPU_REQUEST_DEVICE_CALLBACK_INFO_INIT;
  device_cb.mode = WGPUCallbackMode_AllowProcessEvents;
  device_cb.callback = device_callback;
  device_cb.userdata1 = device_request;
  wgpuAdapterRequestDevice(adapter, &device_desc, device_cb);
  auto device =
      static_cast<WGPUDevice>(finish_request(instance, device_request, WGPURequestDeviceStatus_Success));
  if (!device) {
    wgpuAdapterRelease(adapter);
    wgpuInstanceRelease(instance);
    out.error = "WebGPU device request failed or timed out.";
    return out;
  }

  out.instance = instance;
  out.adapter = adapter;
  out.device = device;
  return out;
}

// Tries a named backend first, then Vulkan, DirectX 12 and OpenGL without the one that has just
// failed: backend_opengl gives the order OpenGL, Vulkan, DirectX 12. With backend_auto only the
// loop runs. If all attempts fail, the result has no device and carries the error of the last one.
GpuDevice create_gpu_device_with_fallback(int backend) {
  int tried = backend_auto;
  GpuDevice last;
  // The range test relies on backend_dx12 lying between the other two values; anything outside is
  // treated like auto.
  if (backend >= backend_vulkan && backend <= backend_opengl) {
    GpuDevice first = create_gpu_device(backend);
    if (first.device) return first;
    std::fprintf(stderr, "No %.*s device (%s); falling back to the automatic choice.\n",
                 static_cast<int>(std::strlen(backend_setting_name(backend))), backend_setting_name(backend),
                 first.error.c_str());
    std::fflush(stderr);
    first.release_webgpu();
    last = std::move(first);
    tried = backend;
  }
  for (int candidate : {backend_vulkan, backend_dx12, backend_opengl}) {
    if (candidate == tried) continue;
    GpuDevice attempt = create_gpu_device(candidate);
    if (attempt.device) return attempt;
    last = std::move(attempt);
  }
  return last;
}

GpuDevice create_gpu_device_auto() { return create_gpu_device_with_fallback(backend_auto); }

void on_gpu_error(WGPUDevice const*, WGPUErrorType type, WGPUStringView message, void*, void*) {
  size_t length = 0;
  // The view is either counted or, with WGPU_STRLEN as its length, null-terminated; strlen on a
  // counted one could run past its end.
  if (message.data) length = message.length == WGPU_STRLEN ? std::strlen(message.data) : message.length;
  std::fprintf(stderr, "WebGPU error %d: %.*s\n", static_cast<int>(type), static_cast<int>(length),
               message.data ? message.data : "");
  std::fflush(stderr);
}

}  // namespace tarvelo::renderer
