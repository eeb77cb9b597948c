/*
 * Measures how long the GPU spends in each pass, from timestamps written at its start and end. A
 * frame runs through begin_frame, which picks a free readback slot, pass_writes, which hands a
 * pass its own pair of queries, resolve, whose command buffer copies the stamps into the slot, and
 * read_back, which maps the slot once those commands are submitted. The map callback arrives later
 * and adds the frame to the totals and to the recent list. Without a timestamp query set the same
 * calls do nothing.
 */
#include "tarvelo/renderer/device/gpu_timer.h"

#include "gpu_buffers.h"

#include <webgpu/wgpu.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <limits>
#include <utility>

namespace tarvelo::renderer {

namespace {

constexpr uint32_t query_count = gpu_timer_max_passes * 2;
constexpr uint64_t stamp_bytes = 8;
constexpr uint64_t buffer_bytes = query_count * stamp_bytes;

constexpr std::array<std::string_view, pass_kind::count> pass_names{
    "sun shadows", "cab shadow map", "lamp shadows", "depth pre-pass", "GTAO",
    "GTAO blur",   "light clusters", "clouds",       "cloud shadows",  "sky table",
    "main pass",   "depth copy",     "tone curve",   "interface",      "water's sky"};

// pass_writes is static and finds its timer here; while this is null it returns nothing.
std::atomic<GpuTimer*> current_timer{nullptr};

}  // namespace

std::string_view pass_name(uint32_t kind) { return kind < pass_names.size() ? pass_names[kind] : ""; }

// Stamps come as begin and end pairs, and the period is nanoseconds per tick. With a period of 1,
// passes at 1000000 to 3000000 and 2500000 to 6000000 add 2 ms and 3.5 ms to their kinds but 5 ms
// to the span, since the overlap counts once there.
void add_frame_stamps(GpuTimerResults& results, const uint64_t* stamps, const uint8_t* kinds, uint32_t n,
                      double period) {
  uint64_t first = std::numeric_limits<uint64_t>::max(), last = 0;
  bool counted = false;
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t b = stamps[2 * i], e = stamps[2 * i + 1];
    if (b == 0 || b >= e) continue;  // not written, or out of order
    // A pass of an unknown kind gets no time of its own but still widens the frame's span.
    if (kinds[i] < pass_kind::count) {
      results.milliseconds[kinds[i]] += double(e - b) * period / 1e6;
      results.seen[kinds[i]] = 1;
    }
    first = std::min(first, b);
    last = std::max(last, e);
    counted = true;
  }
  if (!counted) return;
  results.frames_measured += 1;
  results.frame_span_ms += double(last - first) * period / 1e6;
}

struct GpuTimer::Impl {
  // One readback buffer with its own copy of the pass kinds, because the map may finish after
  // later frames have overwritten the shared kinds.
  struct Slot {
    Impl* owner = nullptr;
    WGPUBuffer buffer = nullptr;
    bool in_flight = false;
    uint32_t n = 0;
    std::array<uint8_t, gpu_timer_max_passes> kinds{};
  };

  WGPUDevice device = nullptr;
  WGPUQuerySet query_set = nullptr;
  WGPUBuffer resolve_buffer = nullptr;
  std::array<Slot, gpu_timer_slots> slots{};
  Slot* current = nullptr;
  std::atomic<uint32_t> counter{0};
  std::array<uint8_t, gpu_timer_max_passes> kinds{};
  bool closed = false;
  double period = 1.0;
  GpuTimerResults results;
  std::deque<GpuTimerResults> recent;  // the last frames measured, one each

  bool any_in_flight() const {
    return std::any_of(slots.begin(), slots.end(), [](const Slot& s) { return s.in_flight; });
  }

  static void on_mapped(WGPUMapAsyncStatus status, WGPUStringView, void* userdata1, void*) {
    auto* slot = static_cast<Slot*>(userdata1);
    // Cleared before the status check, so a failed map also frees the slot and ends the
    // destructor's wait.
    slot->in_flight = false;
    if (status != WGPUMapAsyncStatus_Success) return;
    slot->owner->add(*slot);
  }

  void add(Slot& slot) {
    std::array<uint64_t, query_count> stamps{};
    const uint64_t bytes = uint64_t(slot.n) * 2 * stamp_bytes;
    const void* data = wgpuBufferGetConstMappedRange(slot.buffer, 0, bytes);
    if (data) std::memcpy(stamps.data(), data, bytes);
    // The stamps are already copied; the buffer has to be unmapped before a later frame can copy
    // into it.
    wgpuBufferUnmap(slot.buffer);
    if (!data) return;
    // Gathered separately, so that the recent list gets this frame alone while the totals keep
    // growing until take_results.
    GpuTimerResults frame;
    add_frame_stamps(frame, stamps.data(), slot.kinds.data(), slot.n, period);
    if (frame.frames_measured == 0) return;
    for (uint32_t k = 0; k < pass_kind::count; ++k) {
      results.milliseconds[k] += frame.milliseconds[k];
      results.seen[k] |= frame.seen[k];
    }
    results.frame_span_ms += frame.frame_span_ms;
    results.frames_measured += 1;
    recent.push_back(frame);
    if (recent.size() > gpu_timer_kept_frames) recent.pop_front();
  }
};

GpuTimer::GpuTimer(WGPUDevice device, WGPUQueue queue) : impl_(std::make_unique<Impl>()) {
  Impl& t = *impl_;
  t.device = device;
  for (Impl::Slot& slot : t.slots) slot.owner = &t;
  // With no query set begin_frame never picks a slot, which turns the later calls into no-ops.
  if (!device || !wgpuDeviceHasFeature(device, WGPUFeatureName_TimestampQuery)) return;
  WGPUQuerySetDescriptor set_desc = WGPU_QUERY_SET_DESCRIPTOR_INIT;
  set_desc.type = WGPUQueryType_Timestamp;
  set_desc.count = query_count;
  t.query_set = wgpuDeviceCreateQuerySet(device, &set_desc);
  if (!t.query_set) return;
  t.resolve_buffer =
      create_buffer(device, WGPUBufferUsage_QueryResolve | WGPUBufferUsage_CopySrc, buffer_bytes);
  for (Impl::Slot& slot : t.slots)
    slot.buffer = create_buffer(device, WGPUBufferUsage_MapRead | WGPUBufferUsage_CopyDst, buffer_bytes);
  if (queue) t.period = double(wgpuQueueGetTimestampPeriod(queue));
}

GpuTimer::~GpuTimer() {
  Impl& t = *impl_;
  // The pointer is cleared only if it still names this timer; a failed exchange writes the actual
  // value into self, hence the local copy.
  GpuTimer* self = this;
  current_timer.compare_exchange_strong(self, nullptr);
  // A waiting poll finishes the submitted work and so delivers the pending maps; bounded in
  // case a lost device never answers.
  for (int tries = 0; t.any_in_flight() && tries < 1000; ++tries) wgpuDevicePoll(t.device, true, nullptr);
  for (Impl::Slot& slot : t.slots)
    if (slot.buffer) wgpuBufferRelease(slot.buffer);
  if (t.resolve_buffer) wgpuBufferRelease(t.resolve_buffer);
  if (t.query_set) wgpuQuerySetRelease(t.query_set);
}

GpuTimer* GpuTimer::current() { return current_timer.load(std::memory_order_acquire); }

void GpuTimer::set_current(GpuTimer* timer) { current_timer.store(timer, std::memory_order_release); }

bool GpuTimer::has_query_set() const { return impl_->query_set != nullptr; }

double GpuTimer::timestamp_period() const { return impl_->period; }

void GpuTimer::begin_frame() {
  Impl& t = *impl_;
  t.current = nullptr;
  t.counter.store(0);
  t.closed = false;
  if (!t.query_set) return;
  // When every slot still waits for its map, the frame goes unmeasured instead of stalling.
  for (Impl::Slot& slot : t.slots)
    if (!slot.in_flight) {
      t.current = &slot;
      break;
    }
}

std::optional<WGPUPassTimestampWrites> GpuTimer::pass_writes(uint8_t kind) {
  GpuTimer* timer = current();
  if (!timer) return std::nullopt;
  Impl& t = *timer->impl_;
  if (!t.current || t.closed) return std::nullopt;
  // The atomic counter gives each pass a distinct index even from several threads: index 3 gets
  // queries 6 and 7. It keeps counting past the limit, so resolve clamps it.
  const uint32_t n = t.counter.fetch_add(1);
  if (n >= gpu_timer_max_passes) return std::nullopt;
  t.kinds[n] = kind;
  WGPUPassTimestampWrites writes = WGPU_PASS_TIMESTAMP_WRITES_INIT;
  writes.querySet = t.query_set;
  writes.beginningOfPassWriteIndex = 2 * n;
  writes.endOfPassWriteIndex = 2 * n + 1;
  return writes;
}

WGPUCommandBuffer GpuTimer::resolve() {
  Impl& t = *impl_;
  // Passes asking from here on get nothing, since their stamps would miss this resolve.
  t.closed = true;
  if (!t.current) return nullptr;
  const uint32_t count = t.counter.load();
  if (count == 0) {
    t.current = nullptr;
    return nullptr;
  }
  const uint32_t n = std::min(count, gpu_timer_max_passes);
  Impl::Slot& slot = *t.current;
  slot.n = n;
  std::copy_n(t.kinds.begin(), n, slot.kinds.begin());
  WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(t.device, nullptr);
  // Queries cannot be resolved straight into a mappable buffer, so they go through resolve_buffer;
  // three passes move six stamps, 48 bytes.
  wgpuCommandEncoderResolveQuerySet(encoder, t.query_set, 0, 2 * n, t.resolve_buffer, 0);
  wgpuCommandEncoderCopyBufferToBuffer(encoder, t.resolve_buffer, 0, slot.buffer, 0,
                                       uint64_t(n) * 2 * stamp_bytes);
  WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
  wgpuCommandEncoderRelease(encoder);
  return commands;
}

void GpuTimer::read_back() {
  Impl& t = *impl_;
  Impl::Slot* slot = t.current;
  t.current = nullptr;
  if (!slot || slot->n == 0) return;
  // Set before the request, so that the callback's clearing comes last.
  slot->in_flight = true;
  WGPUBufferMapCallbackInfo info = WGPU_BUFFER_MAP_CALLBACK_INFO_INIT;
  info.mode = WGPUCallbackMode_AllowProcessEvents;
  info.callback = Impl::on_mapped;
  info.userdata1 = slot;
  wgpuBufferMapAsync(slot->buffer, WGPUMapMode_Read, 0, uint64_t(slot->n) * 2 * stamp_bytes, info);
}

GpuTimerResults GpuTimer::take_results() { return std::exchange(impl_->results, GpuTimerResults{}); }

std::vector<GpuTimerResults> GpuTimer::recent_frames() const {
  return {impl_->recent.begin(), impl_->recent.end()};
}

}  // namespace tarvelo::renderer
