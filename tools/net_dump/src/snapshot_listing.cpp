/*
 * Prints a parsed snapshot as text in a fixed order: time, junctions and signals, power supply,
 * trains, people, and last the packages kept without a record of their own. print_snapshot walks
 * the records and leaves each train to print_train, while small helpers turn codes, times and
 * names into text. Nothing is judged here: a code without a text prints as "?", so odd files can
 * still be listed.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>

#include "tarvelo/core/speed_units.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/simulation/net/network_edits.h"
#include "tarvelo/tools/net_dump.h"

namespace tarvelo::tools {
namespace {

const char* kind_text(std::uint16_t kind) {
  static const char* const texts[] = {"STATIC", "PLAYER", "TRAFFIC", "LOOSE"};
  // The code comes from the file, so it is tested before it indexes the table. The bound has to
  // grow with the table; the two functions below work the same way.
  return kind < 4 ? texts[kind] : "?";
}

const char* category_text(std::uint16_t category) {
  static const char* const texts[] = {"Прочий", "Пассажирский", "Грузовой"};
  return category < 3 ? texts[category] : "?";
}

const char* state_text(std::uint8_t state) {
  static const char* const texts[] = {"Холодный", "Включен", "Движется"};
  return state < 3 ? texts[state] : "?";
}

// Truncated toward zero; a value a file gives outside the range (or not a number) is pinned to
// it rather than left to undefined behaviour.
std::int32_t to_int32(double v) {
  // Not a number has to be caught first, because both range tests below are false for it and it
  // would reach the cast.
  if (std::isnan(v)) return 0;
  if (v <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (v >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

// Rounds to whole seconds and wraps at a day: 45296.4 gives 12:34:56, 45296.5 gives 12:34:57 and
// 90000 gives 01:00:00.
std::string time_text(const std::optional<float>& time) {
  if (!time) return "none";
  const double t = *time;
  // Halves away from zero.
  const std::int32_t s = to_int32(t < 0 ? -std::floor(-t + 0.5) : std::floor(t + 0.5));
  char buffer[32];
  // The casts to long match %ld on platforms where a 32-bit integer is another type.
  std::snprintf(buffer, sizeof buffer, "%02ld:%02ld:%02ld", long((s / 3600) % 24), long((s / 60) % 60),
                long(s % 60));
  return buffer;
}

void print_train(const net::TrainRecord& t) {
  const std::string label = simulation::train_label(t);
  std::printf("train %u \"%s\": %s, %s, %s, top %.0f km/h, %zu cars%s%s\n", t.id, label.c_str(),
              kind_text(t.kind), category_text(t.train_class), state_text(t.state),
              double(core::kmh_of(t.top_speed)), t.cars.size(), t.stands ? ", stands" : "",
              t.assignment && t.assignment->yours ? ", mine" : "");
  // The parts of a train that may be absent are tested before they are read and leave no line when
  // missing. Direction 0 prints as "along", anything else as "against".
  if (t.position)
    std::printf("  rear end: node %u offset %.2f %s, %.2f m/s; front %.2f m ahead%s\n", t.position->node,
                double(t.position->offset), t.position->direction == 0 ? "along" : "against",
                double(t.position->speed), net::train_front_distance(t), t.forced ? " (forced)" : "");
  for (const net::TrainCar& car : t.cars) {
    // The flags are separate bits and can appear together. Either of the bits 0x100 and 0x200 is
    // enough for "chocked".
    std::printf("  %s uid %u%s%s%s", net::utf16_to_utf8(car.reference).c_str(), car.id,
                car.flags & 1 ? " flipped" : "", car.flags & 2 ? " cold" : "",
                car.flags & 0x300 ? " chocked" : "");
    // A handbrake that is absent and one at zero both print nothing; 0.5 prints as 50%.
    if (car.hand_brake && *car.hand_brake > 0)
      std::printf(" handbrake %.0f%%", double(*car.hand_brake * 100.0f));
    std::printf("\n");
  }
  if (t.names && !t.names->notes.empty())
    std::printf("  notes: %s\n", net::utf16_to_utf8(t.names->notes).c_str());
  if (t.brakes)
    std::printf("  brakes: pipe %.2f, main %.2f, auxiliary %.2f, cylinders %.2f\n",
                double(t.brakes->brake_pipe), double(t.brakes->main_reservoir),
                double(t.brakes->auxiliary_reservoir), double(t.brakes->brake_cylinders));
  if (t.route_left) std::printf("  route left: %.1f m\n", double(t.route_left->metres));
  if (!t.car_cargo.empty()) std::printf("  cargo: %zu\n", t.car_cargo.size());
  if (t.derail) std::printf("  derailed cars\n");
}

}  // namespace

// The name field holds 16 two-byte units and ends at the first zero, or after the sixteenth when
// it is full. The units are copied out with memcpy because the field is read as bytes and need not
// be aligned for char16_t.
std::string player_name(const net::PlayerRecord& record) {
  std::u16string units;
  for (std::size_t i = 0; i < 16; ++i) {
    char16_t u;
    std::memcpy(&u, record.name.data() + 2 * i, 2);
    if (u == 0) break;
    units.push_back(u);
  }
  return net::utf16_to_utf8(units);
}

void print_snapshot(const net::Snapshot& s) {
  std::printf("time: %s\n", time_text(s.time).c_str());
  std::ptrdiff_t locked = 0;
  for (const net::JunctionRecord& j : s.junctions) locked += j.locked ? 1 : 0;
  std::printf("junctions: %zu (%td locked)\n", s.junctions.size(), locked);
  std::map<std::int32_t, std::size_t> aspects;
  // The aspect is a number with a fraction in the record and is cut to a whole one before
  // counting, so 2.0 and 2.9 fall together. The map puts the aspects in rising order.
  for (const net::SignalHeadRecord& h : s.signal_heads) ++aspects[to_int32(h.values[0])];
  std::printf("signal heads: %zu; by aspect:", s.signal_heads.size());
  for (const auto& [aspect, count] : aspects) std::printf(" %d:%zu", aspect, count);
  std::printf("\n");
  for (const net::SubstationState& sub : s.substations)
    std::printf("substation %u: %.0f V%s (flags %u)\n", sub.substation, double(sub.voltage),
                sub.flags & 1 ? ", switched off" : "", sub.flags);
  for (const net::PhaseVoltages& p : s.phase_voltages) {
    std::printf("substation %u phases:", p.substation);
    for (float v : p.voltages) std::printf(" %.0f", double(v));
    // Ends the line in both cases: after the voltages, or after "none" when there are none.
    std::printf("%s\n", p.voltages.empty() ? " none" : "");
  }
  for (const net::SectionSource& src : s.section_sources)
    std::printf("section %u: source %d\n", src.section, int(src.source));
  for (const net::PieceSupply& p : s.piece_supplies)
    std::printf("piece supply: node %u piece %u source %d keep %u\n", p.node, p.piece, int(p.source),
                unsigned(p.keep));
  for (const net::TrainRecord& t : s.trains) print_train(t);
  for (const net::PlayerRecord& u : s.users)
    std::printf("user %u \"%s\": train %u\n", u.id, player_name(u).c_str(), u.train);
  for (const net::PlayerRecord& p : s.players)
    std::printf("player %u \"%s\": train %u, at %.1f %.1f %.1f\n", p.id, player_name(p).c_str(), p.train,
                double(p.x), double(p.y), double(p.z));
  // Counted by tag, so the lines follow the tag numbers and not the order in the file.
  std::map<std::uint16_t, std::size_t> others;
  for (const net::Message& m : s.other_packages) ++others[m.tag];
  for (const auto& [tag, count] : others) {
    const std::string_view name = net::message_tag_name(tag, 0);
    // The name is a view without a promised end mark, so it is copied into a string, which lives
    // until printf returns.
    std::printf("other: 0x%04X %s x%zu\n", tag, name.empty() ? "?" : std::string(name).c_str(), count);
  }
  // A missing end package is told here but is no problem in itself: an empty file prints this line
  // and still exits with 0.
  std::printf("%s\n", s.ended ? "ends with 0x4608" : "no 0x4608: cut short");
}

}  // namespace tarvelo::tools
