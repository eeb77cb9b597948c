// Built twice, natively and with -m32 (the host is a 32-bit program): every record that crosses
// the view must have the same size in both, the codec must give the same bytes, and the host's
// side of the shared objects must work in the 32-bit build.

#include <tarvelo/dllhost/object_names.h>
#include <tarvelo/dllhost/outputs_codec.h>
#include <tarvelo/dllhost/protocol.h>
#include <tarvelo/dllhost/request_codec.h>
#include <tarvelo/platform/fifo_event.h>
#include <tarvelo/platform/pidfd.h>
#include <tarvelo/platform/shared_memory.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace dh = tarvelo::dllhost;

static_assert(sizeof(dh::CarState) == 96 && sizeof(dh::UnitOutputBlock) == 92 &&
              sizeof(dh::ControlRecord) == 20);
static_assert(sizeof(dh::DisplayRecord) == 28 && sizeof(dh::UnitBlock) == 32 &&
              sizeof(dh::SwitchQuery) == 12);
static_assert(sizeof(dh::SwitchCommand) == 16 && sizeof(dh::DllInfo) == 88 && sizeof(dh::SignalRecord) == 32);
static_assert(sizeof(dh::BlockUpdate) == 40 && sizeof(dh::ItemAhead) == 16 &&
              sizeof(dh::UnitBrakeState) == 24);
static_assert(sizeof(dh::ScreenElement) == 40 && sizeof(dh::DoorRecord) == 8 && sizeof(dh::DieselPart) == 20);
static_assert(sizeof(tarvelo::trainplugin::LightSettings) == 36 && sizeof(dh::ScreenControl) == 116);
static_assert(sizeof(dh::ViewHeader) == 2080);

namespace {

int failures = 0;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "failed: %s\n", what);
    ++failures;
  }
}

// FNV-1a, so both builds can be compared by one printed number.
std::uint32_t digest(const std::uint8_t* p, std::size_t n) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

void codec_round_trip() {
  dh::FrameState frame;
  frame.time_of_day = 3600.25;
  frame.cars.resize(3);
  frame.cars[1].position = 12.5;
  frame.cars[2].current_cut_off = 1;
  frame.track_items.resize(1);
  frame.track_items[0].name = u"x";
  frame.items_ahead = {dh::ItemAhead{1.0f, 2.0f, 3, 0, 4}};
  std::vector<std::uint8_t> buffer(dh::MAX_PAYLOAD);
  dh::Writer w(buffer.data());
  dh::write_frame_request(w, frame);
  dh::Reader r(buffer.data(), w.length());
  dh::FrameState back;
  dh::read_frame_request(r, back);
  check(!w.overflow() && !r.overflow() && r.remaining() == 0 && back == frame, "frame request round trip");
  std::printf("frame request: %u bytes, digest %08x\n", w.length(), digest(buffer.data(), w.length()));
}

void host_objects() {
  const std::string key = dh::object_key(dh::object_name(static_cast<std::uint32_t>(::getpid()), 990));
  std::string error;
  auto created = tarvelo::platform::SharedMemory::create(dh::view_object(key), dh::VIEW_SIZE, &error);
  auto made = tarvelo::platform::FifoEvent::create(dh::request_fifo(key), &error);
  check(created && made, "client side objects");
  if (!created || !made) return;
  auto view = tarvelo::platform::SharedMemory::open(dh::view_object(key), dh::VIEW_SIZE, &error);
  auto event = tarvelo::platform::FifoEvent::open(dh::request_fifo(key), &error);
  check(view && event, "host side open");
  if (view && event) {
    std::memcpy(dh::view_header(created->data())->magic, dh::MAGIC, 4);
    check(std::memcmp(dh::view_header(view->data())->magic, "TDLH", 4) == 0, "one view, two mappings");
    check(made->signal() && event->wait(-1, 0) == tarvelo::platform::WaitResult::signalled,
          "signal and wait");
  }
  tarvelo::platform::SharedMemory::unlink(dh::view_object(key));
  tarvelo::platform::FifoEvent::unlink(dh::request_fifo(key));
}

}  // namespace

int main() {
  std::printf("%zu-bit build\n", sizeof(void*) * 8);
  std::printf("CarState %zu, UnitOutputBlock %zu, ControlRecord %zu, DisplayRecord %zu, UnitBlock %zu\n",
              sizeof(dh::CarState), sizeof(dh::UnitOutputBlock), sizeof(dh::ControlRecord),
              sizeof(dh::DisplayRecord), sizeof(dh::UnitBlock));
  codec_round_trip();
  host_objects();
  return failures == 0 ? 0 : 1;
}
