#include "decoding.h"
#include "tarvelo/net/world_messages.h"

namespace tarvelo::net {

namespace {

// The least a row can take on the wire: an empty nickname, no trains; an empty car reference.
constexpr std::size_t kMinPlayerRow = 4 + 4 + 1 + 4 + 4 + 4;
constexpr std::size_t kMinTrainRow = 4 + 4 + 2 + 2 + 1 + 4 + 4 + 4 + 1 + 4 + 4;
constexpr std::size_t kMinPlaceCar = 4 + 4 + 1 + 4;

std::optional<std::u16string> decode_text(ByteView body, bool exact) {
  auto read = [](Reader& r, std::u16string& text) { text = r.text32(); };
  return exact ? decode_exact<std::u16string>(body, read) : decode_lenient<std::u16string>(body, read);
}

Bytes text_body(std::u16string_view text) {
  Writer w;
  w.text32(text);
  return w.take();
}

}  // namespace

std::optional<std::u16string> decode_console_command(ByteView body) { return decode_text(body, true); }
std::optional<std::u16string> decode_console_reply(ByteView body) { return decode_text(body, false); }
Bytes encode_console_command(std::u16string_view line) { return text_body(line); }
Bytes encode_console_reply(std::u16string_view text) { return text_body(text); }

// Counts beyond the readers' limits are refused at once rather than read up to the limit: the
// rest could not be used up either way.
void read_console_trains(Reader& r, ConsoleState& s) {
  s.time = r.f32();
  s.paused = r.boolean();
  s.admitting = r.boolean();
  const std::uint32_t players = r.u32();
  if (players > kMaxConsolePlayers || !r.can_hold(players, kMinPlayerRow)) return r.fail();
  for (std::uint32_t i = 0; i < players && r.ok(); ++i) {
    ConsolePlayer& p = s.players.emplace_back();
    p.id = r.u32();
    p.nickname = r.text32();
    p.flags = r.u8();
    p.x = r.f32();
    p.z = r.f32();
    const std::uint32_t n = r.u32();
    if (n > kMaxConsolePlayerTrains || !r.can_hold(n, 4)) return r.fail();
    p.trains.resize(n);
    for (std::uint32_t& id : p.trains) id = r.u32();
  }
  const std::uint32_t trains = r.u32();
  if (trains > kMaxConsoleTrains || !r.can_hold(trains, kMinTrainRow)) return r.fail();
  for (std::uint32_t i = 0; i < trains && r.ok(); ++i) {
    ConsoleTrain& t = s.trains.emplace_back();
    t.id = r.u32();
    t.number = r.u32();
    t.kind = r.u16();
    t.train_class = r.u16();
    t.state = r.u8();
    t.driver = r.u32();
    t.route_junctions = r.u32();
    t.speed = r.f32();
    t.stands = r.boolean();
    t.cars = r.u32();
    t.first_car = r.text32();
  }
}

std::optional<ConsoleState> decode_console_state(ByteView body) {
  return decode_exact<ConsoleState>(body, read_console_trains);
}

Bytes encode_console_state(const ConsoleState& s) {
  Writer w;
  w.f32(s.time);
  w.boolean(s.paused);
  w.boolean(s.admitting);
  w.u32(static_cast<std::uint32_t>(s.players.size()));
  for (const ConsolePlayer& p : s.players) {
    w.u32(p.id);
    w.text32(p.nickname);
    w.u8(p.flags);
    w.f32(p.x);
    w.f32(p.z);
    w.u32(static_cast<std::uint32_t>(p.trains.size()));
    for (std::uint32_t id : p.trains) w.u32(id);
  }
  w.u32(static_cast<std::uint32_t>(s.trains.size()));
  for (const ConsoleTrain& t : s.trains) {
    w.u32(t.id);
    w.u32(t.number);
    w.u16(t.kind);
    w.u16(t.train_class);
    w.u8(t.state);
    w.u32(t.driver);
    w.u32(t.route_junctions);
    w.f32(t.speed);
    w.boolean(t.stands);
    w.u32(t.cars);
    w.text32(t.first_car);
  }
  return w.take();
}

void read_console_place(Reader& r, ConsolePlace& p) {
  p.consist = r.text32();
  p.max_speed = r.f32();
  p.number = r.u32();
  p.path = r.text32();
  p.node = r.u32();
  p.offset = r.f64();
  p.forward = r.boolean();
  const std::uint32_t count = r.u32();
  if (count > kMaxConsolePlaceCars || !r.can_hold(count, kMinPlaceCar)) return r.fail();
  for (std::uint32_t i = 0; i < count && r.ok(); ++i) {
    ConsolePlaceCar& car = p.cars.emplace_back();
    car.folder = r.text32();
    car.file = r.text32();
    const std::uint8_t flags = r.u8();
    car.engine = flags & 1;
    car.flipped = flags & 2;
    car.cold = flags & 4;
    car.hand_brake_percent = r.f32();
  }
}

std::optional<ConsolePlace> decode_console_place(ByteView body) {
  std::optional<ConsolePlace> place = decode_exact<ConsolePlace>(body, read_console_place);
  if (place && place->cars.empty()) return std::nullopt;
  return place;
}

Bytes encode_console_place(const ConsolePlace& p) {
  Writer w;
  w.text32(p.consist);
  w.f32(p.max_speed);
  w.u32(p.number);
  w.text32(p.path);
  w.u32(p.node);
  w.f64(p.offset);
  w.boolean(p.forward);
  w.u32(static_cast<std::uint32_t>(p.cars.size()));
  for (const ConsolePlaceCar& car : p.cars) {
    w.text32(car.folder);
    w.text32(car.file);
    w.u8(static_cast<std::uint8_t>((car.engine ? 1 : 0) | (car.flipped ? 2 : 0) | (car.cold ? 4 : 0)));
    w.f32(car.hand_brake_percent);
  }
  return w.take();
}

}  // namespace tarvelo::net
