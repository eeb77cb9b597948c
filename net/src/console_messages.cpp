#include <iterator>

#include "decoding.h"
#include "tarvelo/net/world_messages.h"

namespace tarvelo::net {

namespace {

// The least a row can take on the wire: an empty nickname, no trains; an empty car reference.
constexpr std::size_t kMinPlayerRow = 4 + 4 + 1 + 4 + 4 + 4;
constexpr std::size_t kMinTrainRow = 4 + 4 + 2 + 2 + 1 + 4 + 4 + 4 + 1 + 4 + 4;
constexpr std::size_t kMinPlaceCar = 4 + 4 + 1 + 4;

constexpr auto text_field = [](auto& io, auto& text) { io.text32(text); };

template <class To, class From>
void append(To& to, From& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

// Counts beyond the readers' limits are refused at once rather than read up to the limit: the
// rest could not be used up either way.
template <class Io, Is<ConsoleState> State>
void transfer(Io& io, State& s) {
  io.f32(s.time);
  io.boolean(s.paused);
  io.boolean(s.admitting);
  io.list(s.players, kMaxConsolePlayers, kMinPlayerRow, [](auto& item, auto& p) {
    item.u32(p.id);
    item.text32(p.nickname);
    item.u8(p.flags);
    item.f32(p.x);
    item.f32(p.z);
    item.list(p.trains, kMaxConsolePlayerTrains, 4, [](auto& inner, auto& id) { inner.u32(id); });
  });
  io.list(s.trains, kMaxConsoleTrains, kMinTrainRow, [](auto& item, auto& t) {
    item.u32(t.id);
    item.u32(t.number);
    item.u16(t.kind);
    item.u16(t.train_class);
    item.u8(t.state);
    item.u32(t.driver);
    item.u32(t.route_junctions);
    item.f32(t.speed);
    item.boolean(t.stands);
    item.u32(t.cars);
    item.text32(t.first_car);
  });
}

template <class Io, Is<ConsolePlace> Place>
void transfer(Io& io, Place& p) {
  io.text32(p.consist);
  io.f32(p.max_speed);
  io.u32(p.number);
  io.text32(p.path);
  io.u32(p.node);
  io.f64(p.offset);
  io.boolean(p.forward);
  io.list(p.cars, kMaxConsolePlaceCars, kMinPlaceCar, [](auto& item, auto& car) {
    item.text32(car.folder);
    item.text32(car.file);
    item.bit_flags(car.engine, car.flipped, car.cold);
    item.f32(car.hand_brake_percent);
  });
}

std::optional<std::u16string> decode_console_command(ByteView body) {
  return decode_exact<std::u16string>(body, text_field);
}
std::optional<std::u16string> decode_console_reply(ByteView body) {
  return decode_lenient<std::u16string>(body, text_field);
}
Bytes encode_console_command(std::u16string_view line) { return encode_fields(line, text_field); }
Bytes encode_console_reply(std::u16string_view text) { return encode_fields(text, text_field); }

// Sets the scalars and appends the rows to those the state holds.
void read_console_trains(Reader& r, ConsoleState& s) {
  ConsoleState read;
  transfer(r, read);
  s.time = read.time;
  s.paused = read.paused;
  s.admitting = read.admitting;
  append(s.players, read.players);
  append(s.trains, read.trains);
}

std::optional<ConsoleState> decode_console_state(ByteView body) { return decode_exact<ConsoleState>(body); }
Bytes encode_console_state(const ConsoleState& s) { return encode_record(s); }

// Sets the fields and appends the cars to those the request holds.
void read_console_place(Reader& r, ConsolePlace& p) {
  std::vector<ConsolePlaceCar> cars = std::move(p.cars);
  transfer(r, p);
  append(cars, p.cars);
  p.cars = std::move(cars);
}

std::optional<ConsolePlace> decode_console_place(ByteView body) {
  std::optional<ConsolePlace> place = decode_exact<ConsolePlace>(body);
  if (place && place->cars.empty()) return std::nullopt;
  return place;
}

Bytes encode_console_place(const ConsolePlace& p) { return encode_record(p); }

}  // namespace tarvelo::net
