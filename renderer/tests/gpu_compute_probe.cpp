/*
 * Dispatches a compute shader once over buffers, textures and samplers supplied by a test and
 * copies chosen buffers back to the CPU. Pipeline, bind groups and dispatch are made inside
 * validation_errors, so a mistake in them ends up in the caller's error string. Readback starts
 * only while that string is empty: a buffer is copied to a mappable staging buffer, and wait_until
 * polls until map_done has reported. The list of buffers runs parallel to the bindings, so one
 * index serves both.
 */
#include "gpu_compute_probe.h"

#include "gpu_errors.h"

#include <cstring>
#include <map>

namespace tarvelo::renderer::testing {

namespace {

struct Mapped {
  bool done = false;
  bool ok = false;
};

void map_done(WGPUMapAsyncStatus status, WGPUStringView, void* userdata1, void*) {
  auto* mapped = static_cast<Mapped*>(userdata1);
  // Settled before done is raised, because done is the flag the wait watches and ok is read right
  // after it.
  mapped->ok = status == WGPUMapAsyncStatus_Success;
  mapped->done = true;
}

}  // namespace

std::vector<std::vector<uint8_t>> run_compute_probe(const GpuDevice& gpu, WGPUShaderModule module,
                                                    const std::vector<ProbeBinding>& bindings,
                                                    std::string& error) {
  std::vector<WGPUBuffer> buffers;
  WGPUComputePipeline pipeline = nullptr;
  std::vector<WGPUBindGroup> groups;
  std::map<uint32_t, std::vector<WGPUBindGroupEntry>> entries;
  WGPUQueue queue = wgpuDeviceGetQueue(gpu.device);
  // Replaces whatever the caller left in error, so an old message cannot suppress the readback
  // below.
  error = validation_errors(gpu, [&] {
    // No layout is set, so WebGPU derives it from the shader; a binding that the entry point does
    // not use then fails validation when its bind group is created.
    WGPUComputePipelineDescriptor desc = WGPU_COMPUTE_PIPELINE_DESCRIPTOR_INIT;
    desc.compute.module = module;
    desc.compute.entryPoint = {"probe", WGPU_STRLEN};
    pipeline = wgpuDeviceCreateComputePipeline(gpu.device, &desc);

    for (const ProbeBinding& b : bindings) {
      if (b.texture || b.sampler) {
        WGPUBindGroupEntry entry = WGPU_BIND_GROUP_ENTRY_INIT;
        entry.binding = b.binding;
        entry.textureView = b.texture;
        entry.sampler = b.sampler;
        entries[b.group].push_back(entry);
        // The null placeholder keeps buffers[i] in step with bindings[i]; readback and release
        // skip it.
        buffers.push_back(nullptr);
        continue;
      }
      WGPUBufferDescriptor buffer_desc = WGPU_BUFFER_DESCRIPTOR_INIT;
      buffer_desc.usage = (b.uniform ? WGPUBufferUsage_Uniform : WGPUBufferUsage_Storage) |
                          WGPUBufferUsage_CopyDst | WGPUBufferUsage_CopySrc;
      // Rounds up to a multiple of 16: 20 bytes give (20 + 15) / 16 * 16 = 32. The readback must
      // use the same formula, as it copies the whole padded buffer.
      buffer_desc.size = (b.bytes.size() + 15) / 16 * 16;
      WGPUBuffer buffer = wgpuDeviceCreateBuffer(gpu.device, &buffer_desc);
      // WebGPU accepts queue writes in multiples of 4 bytes, so the content needs such a length.
      wgpuQueueWriteBuffer(queue, buffer, 0, b.bytes.data(), b.bytes.size());
      buffers.push_back(buffer);
      WGPUBindGroupEntry entry = WGPU_BIND_GROUP_ENTRY_INIT;
      entry.binding = b.binding;
      entry.buffer = buffer;
      entry.offset = b.offset;
      // A size of 0 binds the rest of the content, without the padding: 64 bytes from offset 16
      // give 48. The offset may not exceed the content, as the subtraction is unsigned.
      entry.size = b.size ? b.size : b.bytes.size() - b.offset;
      entries[b.group].push_back(entry);
    }
    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu.device, nullptr);
    WGPUComputePassEncoder pass = wgpuCommandEncoderBeginComputePass(encoder, nullptr);
    wgpuComputePassEncoderSetPipeline(pass, pipeline);
    for (auto& [group, list] : entries) {
      WGPUBindGroupDescriptor group_desc = WGPU_BIND_GROUP_DESCRIPTOR_INIT;
      group_desc.layout = wgpuComputePipelineGetBindGroupLayout(pipeline, group);
      group_desc.entryCount = list.size();
      group_desc.entries = list.data();
      groups.push_back(wgpuDeviceCreateBindGroup(gpu.device, &group_desc));
      // The bind group holds its own reference to the layout, so this one can go at once.
      wgpuBindGroupLayoutRelease(group_desc.layout);
      wgpuComputePassEncoderSetBindGroup(pass, group, groups.back(), 0, nullptr);
    }
    wgpuComputePassEncoderDispatchWorkgroups(pass, 1, 1, 1);
    wgpuComputePassEncoderEnd(pass);
    wgpuComputePassEncoderRelease(pass);
    WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
    wgpuQueueSubmit(queue, 1, &commands);
    wgpuCommandBufferRelease(commands);
    wgpuCommandEncoderRelease(encoder);
  });

  std::vector<std::vector<uint8_t>> out;
  for (size_t i = 0; i < bindings.size() && error.empty(); ++i) {
    if (!bindings[i].read_back || !buffers[i]) continue;
    const uint64_t size = (bindings[i].bytes.size() + 15) / 16 * 16;
    WGPUBufferDescriptor desc = WGPU_BUFFER_DESCRIPTOR_INIT;
    desc.usage = WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst;
    desc.size = size;
    WGPUBuffer staging = wgpuDeviceCreateBuffer(gpu.device, &desc);
    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu.device, nullptr);
    // Submitted after the dispatch on the same queue, so the copy sees what the shader wrote.
    // Storage buffers cannot be mapped for reading themselves, hence the staging buffer.
    wgpuCommandEncoderCopyBufferToBuffer(encoder, buffers[i], 0, staging, 0, size);
    WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
    wgpuQueueSubmit(queue, 1, &commands);
    wgpuCommandBufferRelease(commands);
    wgpuCommandEncoderRelease(encoder);
    auto* mapped = new Mapped;  // left to a late callback when the wait gives up
    WGPUBufferMapCallbackInfo info = WGPU_BUFFER_MAP_CALLBACK_INFO_INIT;
    info.mode = WGPUCallbackMode_AllowProcessEvents;
    info.callback = map_done;
    info.userdata1 = mapped;
    wgpuBufferMapAsync(staging, WGPUMapMode_Read, 0, size, info);
    if (!wait_until(gpu, mapped->done) || !mapped->ok) {
      error = "the probe's output cannot be mapped";
      break;
    }
    delete mapped;
    const auto* data = static_cast<const uint8_t*>(wgpuBufferGetConstMappedRange(staging, 0, size));
    // Copies before the unmap, which invalidates the pointer, and takes the original length so the
    // padding does not reach the test.
    out.emplace_back(data, data + bindings[i].bytes.size());
    wgpuBufferUnmap(staging);
    wgpuBufferRelease(staging);
  }
  for (WGPUBindGroup g : groups) wgpuBindGroupRelease(g);
  for (WGPUBuffer b : buffers)
    if (b) wgpuBufferRelease(b);
  if (pipeline) wgpuComputePipelineRelease(pipeline);
  wgpuQueueRelease(queue);
  // A failure on a later buffer also discards those already read, so the caller gets a full result
  // or none.
  if (!error.empty()) out.clear();
  return out;
}

}  // namespace tarvelo::renderer::testing
