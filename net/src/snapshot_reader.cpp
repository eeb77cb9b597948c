#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "player_record_fields.h"
#include "snapshot_buffers.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/snapshot.h"
#include "tarvelo/net/train_messages.h"
#include "train_fields.h"

namespace tarvelo::net {
namespace {

// Nested packages of one tag until the body ends, each decoded exactly; all or none.
template <class Record, class Decode>
bool read_nested_list(ByteView body, std::uint16_t tag, Decode decode, std::vector<Record>& out) {
  std::vector<Record> list;
  Reader r(body);
  while (r.remaining() > 0) {
    const ByteView nested = r.nested_body(tag);
    if (!r.ok()) return false;
    std::optional<Record> record = decode(nested);
    if (!record) return false;
    list.push_back(*record);
  }
  out.insert(out.end(), list.begin(), list.end());
  return true;
}

std::optional<PlayerRecord> decode_player_record(ByteView body) { return decode_exact<PlayerRecord>(body); }

// The train id that a train's bodies begin with.
std::optional<std::uint32_t> first_u32(ByteView body) { return decode_lenient<std::uint32_t>(body, one_u32); }

// A list's run, let go so that moving its record copies none of it, and viewed again after.
template <class T>
std::span<T> let_go(PooledList<T>& list) {
  if (!list.pooled()) return {};
  const std::span<T> run(list.data(), list.size());
  list.clear();
  return run;
}
std::u16string_view let_go(PooledText& text) {
  if (!text.pooled()) return {};
  const std::u16string_view units = text.view();
  text.clear();
  return units;
}
template <class T>
void view_again(PooledList<T>& list, std::span<T> run) {
  if (!run.empty()) list.view_run(run);
}
void view_again(PooledText& text, std::u16string_view units) {
  if (!units.empty()) text.view_units(units.data(), static_cast<std::uint32_t>(units.size()));
}

// Moves a record whose runs and texts view the snapshot's buffers, and keeps them viewing there: a
// plain move would copy each of them out.
void move_keeping_views(TrainRecord& from, TrainRecord& to) {
  const std::span<TrainCar> cars = let_go(from.cars);
  const std::span<CarPosition> positions =
      from.position ? let_go(from.position->cars) : std::span<CarPosition>{};
  std::u16string_view name, notes;
  if (from.names) {
    name = let_go(from.names->name);
    notes = let_go(from.names->notes);
  }
  to = std::move(from);
  view_again(to.cars, cars);
  if (to.position) view_again(to.position->cars, positions);
  if (to.names) {
    view_again(to.names->name, name);
    view_again(to.names->notes, notes);
  }
}

// The trains read so far by id: an open-addressed table of train indices, and the last train
// found, which is the one the next extras almost always belong to. Records the snapshot held
// before are read into again.
class TrainIndex {
 public:
  TrainIndex(Snapshot& s, BufferStorage& storage) : snapshot_(s), storage_(storage) {}
  // Room for about this many trains; more are taken as they come.
  void reserve(std::size_t trains) {
    if (snapshot_.trains.capacity() < trains) {
      snapshot_.trains.clear();
      snapshot_.trains.reserve(trains);
    }
    std::size_t slots = 16;
    while (slots < 2 * trains) slots *= 2;
    slots_.assign(slots, kEmpty);
  }
  [[gnu::always_inline]] TrainRecord* find(std::uint32_t id) {
    std::vector<TrainRecord>& trains = snapshot_.trains;
    if (last_ < count_ && trains[last_].id == id) return &trains[last_];
    if (slots_.empty()) return nullptr;
    const std::uint32_t t = slots_[probe(id)];
    if (t == kEmpty) return nullptr;
    last_ = t;
    return &trains[t];
  }
  // Reads a train_add body straight into the list, with no record to move there afterwards; the
  // error text when the body is broken or its id is taken.
  const char* add(ByteView body) {
    std::vector<TrainRecord>& trains = snapshot_.trains;
    if (2 * (count_ + 1) > slots_.size()) grow_slots();
    if (count_ == trains.size()) {
      if (count_ == trains.capacity()) grow_list();
      trains.emplace_back();
    } else {
      clear_extras(trains[count_]);  // a record of the read before
    }
    TrainRecord& train = trains[count_];
    // The next train's record, to be written soon: its lines are asked for while this one is read.
    if (count_ + 1 < trains.capacity()) {
      const char* next = reinterpret_cast<const char*>(trains.data() + count_ + 1);
      for (std::size_t at = 0; at < sizeof(TrainRecord); at += 64) __builtin_prefetch(next + at, 1);
    }
    // The id's slot is looked at once the cars are read; asked for now, it is there by then.
    if (body.size() >= 4) __builtin_prefetch(&slots_[home(detail::load<std::uint32_t>(body.data()))]);
    BufferReader r(body, storage_);
    transfer(r, train);
    // A refused record stays past the count, to be read into again or dropped at the end.
    if (!r.finished()) return "a broken train";
    const std::size_t slot = probe(train.id);
    if (slots_[slot] != kEmpty) {
      second_train_ = "a second train " + std::to_string(train.id);
      return second_train_.c_str();
    }
    last_ = slots_[slot] = static_cast<std::uint32_t>(count_++);
    return nullptr;
  }
  // Drops the records of the snapshot before that this one did not read into.
  void finish() { snapshot_.trains.resize(count_); }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;

  // What a snapshot adds to a train_add, as a record newly made has it.
  static void clear_extras(TrainRecord& train) {
    train.position.reset();
    train.forced = false;
    train.stands = false;
    train.assignment.reset();
    train.helper_assignment.reset();
    train.names.reset();
    train.brakes.reset();
    train.route_left.reset();
    train.car_cargo.clear();
    train.derail.reset();
  }
  // The slot that holds the train of this id, or else the empty one where it would go.
  // Fibonacci hashing: ids are often multiples of a stride.
  std::size_t home(std::uint32_t id) const {
    return static_cast<std::size_t>((id * 0x9E3779B1u) >> 8) & (slots_.size() - 1);
  }
  std::size_t probe(std::uint32_t id) const {
    std::size_t i = home(id);
    while (slots_[i] != kEmpty && snapshot_.trains[slots_[i]].id != id) i = (i + 1) & (slots_.size() - 1);
    return i;
  }
  void grow_slots() {
    slots_.assign(std::max<std::size_t>(16, 2 * slots_.size()), kEmpty);
    for (std::uint32_t t = 0; t < count_; ++t) slots_[probe(snapshot_.trains[t].id)] = t;
  }
  // Only when the stream holds more trains than its size suggested. The runs stay where they are.
  void grow_list() {
    std::vector<TrainRecord>& trains = snapshot_.trains;
    std::vector<TrainRecord> longer;
    longer.reserve(2 * trains.size() + 8);
    for (TrainRecord& t : trains) move_keeping_views(t, longer.emplace_back());
    trains.swap(longer);
  }

  Snapshot& snapshot_;
  BufferStorage& storage_;
  std::vector<std::uint32_t> slots_;
  std::size_t count_ = 0;
  std::size_t last_ = 0;
  std::string second_train_;
};

// Sets an extra of a known train that it does not have yet.
template <class Value>
bool set_extra(TrainRecord* train, std::optional<Value> TrainRecord::*field, Value&& value) {
  if (!train || train->*field) return false;
  train->*field = std::move(value);
  return true;
}

// About what a train takes with its position, names and a few cars.
constexpr std::size_t kBytesPerTrain = 256;
// Bytes of the stream asked for before the reader reaches them.
constexpr std::size_t kReadAhead = 2048;

class SnapshotReader {
 public:
  SnapshotReader(Snapshot& s, SnapshotBuffers::Impl& buffers)
      : s_(s), storage_(buffers), trains_(s, storage_) {}
  void expect_trains(std::size_t n) { trains_.reserve(n); }
  void finish() { trains_.finish(); }

  // The packages of a train, which are nearly all of a snapshot, are told apart by a chain of
  // tests in stream order: each predicts well, where the switch's one indirect jump mispredicts.
  [[gnu::always_inline]] void take(const PackageRef& p) {
    const char* error;
    if (p.tag == tag::kTrainAdd)
      error = trains_.add(p.body);
    else if (p.tag == tag::kTrainPos || p.tag == tag::kTrainPosForced)
      error = train_pos(p);
    else if (p.tag == tag::kTrainNames)
      error = train_names(p.body) ? nullptr : "not the names of a snapshot train";
    else if (p.tag == tag::kTrainAssign || p.tag == tag::kHelperAssign)
      error = assignment(p) ? nullptr : "not an assignment of a snapshot train";
    else if (p.tag == tag::kTrainBrakes)
      error = brakes(p.body) ? nullptr : "not the brakes of a snapshot train";
    else
      error = handle(p);
    if (error) s_.add_error(p, error);
  }

 private:
  // The error text when the package is refused; a kept unknown package is no error. The train's
  // own packages (add, position, names, assignment, brakes) are taken before it.
  const char* handle(const PackageRef& p) {
    const ByteView body = p.body;
    switch (p.tag) {
      case tag::kLogin:
        if (!body.empty()) return "a login with a body inside a snapshot";
        s_.started = true;
        return nullptr;
      case tag::kSnapshot:
        s_.ended = true;
        return body.empty() ? nullptr : "the end with a body";
      case tag::kTime:
        if (const auto t = decode_time(body)) {
          s_.time = *t;
          return nullptr;
        }
        return "not a time";
      case tag::kJunctions:
        return read_nested_list(body, tag::kJunction, decode_junction, s_.junctions)
                   ? nullptr
                   : "a broken junction list";
      case tag::kSignals:
        return read_nested_list(body, tag::kSignalHead, decode_signal_head, s_.signal_heads)
                   ? nullptr
                   : "a broken signal list";
      case tag::kSubstation:
        return append(decode_substation(body), s_.substations) ? nullptr : "not a substation";
      case tag::kPhaseVoltages:
        if (s_.phase_voltages.empty())
          if (auto list = decode_phase_voltages(body)) {
            s_.phase_voltages = std::move(*list);
            return nullptr;
          }
        return "not phase voltages, or a second list";
      case tag::kSectionSource:
        return append(decode_section_source(body), s_.section_sources) ? nullptr : "not a section source";
      case tag::kPieceSupply:
        return append(decode_piece_supply(body), s_.piece_supplies) ? nullptr : "not a piece supply";
      case tag::kTrainStands: {
        const auto id = decode_train_stands(body);
        TrainRecord* train = id ? trains_.find(*id) : nullptr;
        if (!train || train->stands) return "not a standing train of the snapshot";
        train->stands = true;
        return nullptr;
      }
      case tag::kRouteLeft: {
        auto m = decode_route_left_exact(body);
        return m && set_extra(trains_.find(m->train), &TrainRecord::route_left, std::move(m->route))
                   ? nullptr
                   : "not the route of a snapshot train";
      }
      case tag::kCarCargo:
      case tag::kDerail:
        return train_body(p) ? nullptr : "not a package of a snapshot train";
      case tag::kPlayerPos:
        return append(decode_player_record(body), s_.players) ? nullptr : "not a player record";
      case tag::kUser:
        return append(decode_player_record(body), s_.users) ? nullptr : "not a player record";
      case tag::kPause:
      case tag::kHostMark: {
        auto& slot = p.tag == tag::kPause ? s_.pause : s_.host_mark;
        if (body.size() != 1 || slot) return "not a single byte, or a second one";
        slot = body[0];
        return nullptr;
      }
      default:
        s_.other_packages.push_back({p.tag, Bytes(body.begin(), body.end())});
        return nullptr;
    }
  }

  template <class Record>
  static bool append(std::optional<Record> record, std::vector<Record>& list) {
    if (!record) return false;
    list.push_back(std::move(*record));
    return true;
  }

  // The extras are read into records of their own, whose runs and texts view the buffers, and
  // handed to their train without copying them.
  const char* train_pos(const PackageRef& p) {
    BufferReader r(p.body, storage_);
    std::uint32_t id = 0;
    TrainPosition position;
    transfer_train_pos(r, id, position);
    TrainRecord* train = r.finished() ? trains_.find(id) : nullptr;
    if (!train) return "a position for no train";
    if (train->position) return "a second position";
    const std::span<CarPosition> cars = let_go(position.cars);
    view_again(train->position.emplace(std::move(position)).cars, cars);
    train->forced = p.tag == tag::kTrainPosForced;
    return nullptr;
  }

  bool assignment(const PackageRef& p) {
    Reader r(p.body);
    TrainAssign m;
    transfer(r, m);
    TrainRecord* train = r.finished() ? trains_.find(m.train) : nullptr;
    if (!train) return false;
    auto& slot = p.tag == tag::kHelperAssign ? train->helper_assignment : train->assignment;
    if (slot) return false;
    slot = m.assignment;
    return true;
  }

  bool brakes(ByteView body) {
    Reader r(body);
    TrainBrakesMessage m;
    transfer(r, m);
    TrainRecord* train = r.finished() ? trains_.find(m.train) : nullptr;
    if (!train || train->brakes) return false;
    train->brakes = m.brakes;
    return true;
  }

  bool train_names(ByteView body) {
    BufferReader r(body, storage_);
    TrainNamesMessage m;
    transfer(r, m);
    TrainRecord* train = r.finished() ? trains_.find(m.train) : nullptr;
    if (!train || train->names) return false;
    const std::u16string_view name = let_go(m.names.name);
    const std::u16string_view notes = let_go(m.names.notes);
    TrainNames& names = train->names.emplace();
    view_again(names.name, name);
    view_again(names.notes, notes);
    return true;
  }

  bool train_body(const PackageRef& p) {
    const auto id = first_u32(p.body);
    TrainRecord* train = id ? trains_.find(*id) : nullptr;
    if (!train) return false;
    Bytes body(p.body.begin(), p.body.end());
    if (p.tag == tag::kCarCargo) {
      train->car_cargo.push_back(std::move(body));
      return true;
    }
    if (train->derail) return false;
    train->derail = std::move(body);
    return true;
  }

  Snapshot& s_;
  BufferStorage storage_;
  TrainIndex trains_;
};

}  // namespace

void Snapshot::add_error(const PackageRef& package, std::string_view text) {
  errors.push_back(package_label(package.tag) + " at byte " + std::to_string(package.offset) + ": " +
                   std::string(text));
  other_packages.push_back({package.tag, Bytes(package.body.begin(), package.body.end())});
}

void read_snapshot(ByteView bytes, Snapshot& snapshot) {
  snapshot.started = snapshot.ended = false;
  snapshot.time.reset();
  snapshot.junctions.clear();
  snapshot.signal_heads.clear();
  snapshot.substations.clear();
  snapshot.phase_voltages.clear();
  snapshot.section_sources.clear();
  snapshot.piece_supplies.clear();
  snapshot.users.clear();
  snapshot.players.clear();
  snapshot.pause.reset();
  snapshot.host_mark.reset();
  snapshot.other_packages.clear();
  snapshot.errors.clear();
  // One pass: the buffers and the list are sized from the byte count, and grow without moving a
  // run should the stream hold more.
  SnapshotBuffers::Impl& buffers = snapshot.buffers.impl();
  buffers.prepare(bytes.size());
  SnapshotReader reader(snapshot, buffers);
  reader.expect_trains(bytes.size() / kBytesPerTrain);
  PackageSplitter walk(bytes);
  PackageRef p;
  while (walk.next(p)) {
    // The stream is read once, front to back, with stores to the records between the loads: asked
    // for well ahead, its bytes are there when the reader reaches them, on a busy machine too.
    if (p.offset + kReadAhead < bytes.size()) __builtin_prefetch(bytes.data() + p.offset + kReadAhead);
    reader.take(p);
  }
  reader.finish();
  // The split error comes first.
  if (!walk.error().empty()) snapshot.errors.insert(snapshot.errors.begin(), walk.error());
}

Snapshot read_snapshot(ByteView bytes) {
  Snapshot snapshot;
  read_snapshot(bytes, snapshot);
  return snapshot;
}

const TrainRecord* find_snapshot_train(const Snapshot& snapshot, std::uint32_t id) {
  for (const TrainRecord& t : snapshot.trains)
    if (t.id == id) return &t;
  return nullptr;
}

TrainRecord* find_snapshot_train(Snapshot& snapshot, std::uint32_t id) {
  return const_cast<TrainRecord*>(find_snapshot_train(std::as_const(snapshot), id));
}

}  // namespace tarvelo::net
