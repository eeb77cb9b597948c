/*
 * Turns a Snapshot into one stream of tagged packages that read_snapshot can take back in.
 * write_snapshot reserves an estimate of the whole size, then writes the packages in a fixed
 * order, with write_train and write_player handling the records. Absent optionals and empty
 * top-level lists produce no package. Error texts are not written, but the refused packages kept
 * in other_packages are.
 */
#include "player_record_fields.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/snapshot.h"
#include "tarvelo/net/train_messages.h"

namespace tarvelo::net {
namespace {

void write_player(Writer& w, std::uint16_t tag, const PlayerRecord& p) {
  w.nested(tag, [&](Writer& body) { transfer(body, p); });
}

void write_train(Writer& w, const TrainRecord& t) {
  // The add goes first: the reader looks up each extra's train by id and refuses an extra whose
  // train it has not read yet.
  encode_train_add(w, t);
  // The forced flag travels only as the choice of tag, so without a position it is not written.
  if (t.position)
    w.package(t.forced ? tag::kTrainPosForced : tag::kTrainPos, encode_train_pos(t.id, *t.position));
  if (t.names) w.package(tag::kTrainNames, encode_train_names({t.id, *t.names}));
  if (t.stands) w.package(tag::kTrainStands, encode_train_stands(t.id));
  if (t.assignment) w.package(tag::kTrainAssign, encode_train_assign({t.id, *t.assignment}));
  if (t.brakes) w.package(tag::kTrainBrakes, encode_train_brakes({t.id, *t.brakes}));
  // The reader keeps these bodies whole, train id included, so no id is put in front here.
  for (const Bytes& cargo : t.car_cargo) w.package(tag::kCarCargo, cargo);
  if (t.derail) w.package(tag::kDerail, *t.derail);
  if (t.helper_assignment) w.package(tag::kHelperAssign, encode_train_assign({t.id, *t.helper_assignment}));
  if (t.route_left) w.package(tag::kRouteLeft, encode_route_left({t.id, *t.route_left}));
}

// About the bytes a train takes; the small extras are counted at their largest.
std::size_t train_size(const TrainRecord& t) {
  // 41 is the fixed part of a train_add: header 6, leading fields 17, the car list's header and
  // count 10, closing fields 8.
  std::size_t n = 41 + 96;
  for (const TrainCar& car : t.cars) n += 44 + 2 * car.reference.size() + car.rest.size();
  // 31 is header 6, train id 4, fixed fields 17 and car count 4; three cars make 31 + 66 = 97.
  if (t.position) n += 31 + 22 * t.position->cars.size();
  if (t.names) n += 22 + 2 * (t.names->name.size() + t.names->notes.size());
  for (const Bytes& cargo : t.car_cargo) n += 6 + cargo.size();
  if (t.derail) n += 6 + t.derail->size();
  return n;
}

// Close to the size of the whole stream, so that its buffer is allocated once: grown by doubling,
// it leaves freed blocks as large as the snapshot, which the heap may give back to the system and
// fault in again on the next snapshot.
std::size_t snapshot_size(const Snapshot& s) {
  std::size_t n = 64 + 15 * s.junctions.size() + 32 * s.signal_heads.size() +
                  (6 + kPlayerRecordSize) * (s.users.size() + s.players.size()) +
                  32 * (s.substations.size() + s.section_sources.size() + s.piece_supplies.size());
  for (const PhaseVoltages& p : s.phase_voltages) n += 16 + 4 * p.voltages.size();
  for (const TrainRecord& t : s.trains) n += train_size(t);
  for (const Message& m : s.other_packages) n += 6 + m.body.size();
  return n;
}

}  // namespace

Bytes write_snapshot(const Snapshot& s) {
  Writer w;
  w.reserve(snapshot_size(s));
  if (s.started) w.package(tag::kLogin, {});
  if (s.time) w.package(tag::kTime, encode_time(*s.time));
  if (!s.junctions.empty()) {
    w.begin_package(tag::kJunctions);
    for (const JunctionRecord& j : s.junctions) w.package(tag::kJunction, encode_junction(j));
    w.end_package();
  }
  for (const SubstationState& sub : s.substations) w.package(tag::kSubstation, encode_substation(sub));
  // One package holds the whole list, since the reader refuses a second once it has voltages.
  if (!s.phase_voltages.empty()) w.package(tag::kPhaseVoltages, encode_phase_voltages(s.phase_voltages));
  for (const SectionSource& src : s.section_sources)
    w.package(tag::kSectionSource, encode_section_source(src));
  for (const PieceSupply& p : s.piece_supplies) w.package(tag::kPieceSupply, encode_piece_supply(p));
  if (!s.signal_heads.empty()) {
    w.begin_package(tag::kSignals);
    for (const SignalHeadRecord& h : s.signal_heads) w.package(tag::kSignalHead, encode_signal_head(h));
    w.end_package();
  }
  for (const TrainRecord& t : s.trains) write_train(w, t);
  for (const Message& m : s.other_packages) w.package(m.tag, m.body);
  for (const PlayerRecord& u : s.users) write_player(w, tag::kUser, u);
  for (const PlayerRecord& p : s.players) write_player(w, tag::kPlayerPos, p);
  // Tested for presence, not value: a stored 0 still goes out as a one-byte body.
  if (s.host_mark) w.package(tag::kHostMark, Bytes{*s.host_mark});
  if (s.pause) w.package(tag::kPause, Bytes{*s.pause});
  if (s.ended) w.package(tag::kSnapshot, {});
  return w.take();
}

}  // namespace tarvelo::net
