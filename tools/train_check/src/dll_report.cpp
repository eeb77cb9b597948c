// What the drive test prints of the DLLs' outputs and the cars: the per-second line, the cab
// screens, the unit blocks and the sound triggers and messages of every step.
#include "tarvelo/core/speed_units.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/tools/dll_test.h"
#include "tarvelo/tools/printf_text.h"
#include "tarvelo/tools/shape_inspection.h"

#include <bit>
#include <ostream>

namespace tarvelo::tools {

// Converted to UTF-8 first, because printable_text works on bytes.
std::string dll_text(std::u16string_view text) { return printable_text(core::utf16_to_utf8(text)); }

// Cleaned line by line, with the breaks put back here. A last line without a break gains one:
// "a\nb" becomes "a\nb\n", while an empty log stays empty.
std::string log_text(std::string_view log) {
  std::string out;
  while (!log.empty()) {
    const size_t end = log.find('\n');
    out += printable_text(log.substr(0, end));
    out += '\n';
    log = end == log.npos ? std::string_view() : log.substr(end + 1);
  }
  return out;
}

// One row of the table for the player's car, with the speed of the first car, the brake force of
// the whole train and the last car's pipe and cylinder at the end. Forces are divided by 1000 for
// printing.
void print_second_line(const DllRun& run, std::ostream& out) {
  // Without a reply (the host ended) the DLL's columns read as zero.
  static const dllhost::UnitOutput kNone;
  const dllhost::UnitOutput* u = run.consist->unit_output(uint64_t(run.player));
  if (!u) u = &kNone;
  const simulation::Train& train = *run.train;
  const auto cars = train.cars();
  const size_t p = size_t(run.player);
  // A player index beyond the cars leaves this null, and the car's columns then read 0.
  const simulation::TrainCar* car = p < cars.size() ? &cars[p] : nullptr;
  float ur = u->block.equalising_pressure;
  // The controller's equalising pressure replaces the DLL's when it is not negative; a negative
  // one counts as no value.
  if (const simulation::ControllerOutputs* o = train.car_outputs(p); o && o->equalising >= 0)
    ur = o->equalising;
  double brake = 0;
  for (const simulation::TrainCar& c : cars) brake += c.brake_force;
  const float tail_pipe = cars.empty() ? 0.0f : cars.back().brake_pipe;
  const float tail_cylinder = cars.empty() ? 0.0f : cars.back().brake_cylinder;
  out << printf_text(
      "%6.1f %7.2f %9.1f %5u %4d %5u %3u %6.2f %6.2f %6.2f %6.2f %8.1f %5llu  tail %.2f/%.2f\n", run.t,
      cars.empty() ? 0.0 : core::kmh_of(double(cars[0].speed)), double(u->block.force) / 1000.0,
      u->block.engine_132, std::int32_t(u->block.engine_128), unsigned(u->loco_13), unsigned(u->loco_14),
      car ? double(car->brake_pipe) : 0.0, double(ur), car ? double(car->main_reservoir) : 0.0,
      car ? double(std::max(car->brake_cylinder, car->independent_cylinder)) : 0.0, brake / 1000.0,
      static_cast<unsigned long long>(run.sound_total), double(tail_pipe), double(tail_cylinder));
}

// Prints each element as its index, then "=state" if above 0, the text in quotes and a value in
// brackets if not 0. Element 3 with state 2, text AB and value 1.5 appears as 3=2'AB'(1.5).
void print_screens(const DllRun& run, std::ostream& out) {
  const dllhost::UnitOutput* u = run.consist->unit_output(uint64_t(run.player));
  if (!u) return;
  for (const dllhost::ScreenOutput& s : u->screens) {
    out << printf_text("         screen %u:", s.display);
    for (size_t j = 0; j < s.elements.size(); ++j) {
      // The field holds raw 32 bits, reinterpreted here as a signed integer and, for the other
      // field below, as a float; a plain conversion would change the value. Elements with a
      // negative state are left out.
      const auto state = std::bit_cast<std::int32_t>(s.elements[j].clssub_136);
      if (state < 0) continue;
      out << printf_text(" %zu", j);
      if (state > 0) out << printf_text("=%d", state);
      // The text list may be shorter than the element list, so its length is checked for each
      // element.
      if (j < s.texts.size() && !s.texts[j].empty()) out << "'" << dll_text(s.texts[j]) << "'";
      if (const float v = std::bit_cast<float>(s.elements[j].clssub_164); v != 0)
        out << printf_text("(%.1f)", double(v));
    }
    out << "\n";
  }
}

namespace {

void light_definitions(const formats::WagonDefinition* wagon, const std::vector<size_t>& lit,
                       std::ostream& out) {
  for (const size_t k : lit) {
    // The DLL may light an index the wagon doesn't define; it is reported and the rest still
    // follow.
    if (!wagon || k >= wagon->lights.size()) {
      out << printf_text("             light %zu: no definition\n", k);
      continue;
    }
    const formats::WagonLights& l = wagon->lights[k];
    out << printf_text("             light %zu: type %u states %zu unit %u", k, unsigned(l.type),
                       l.states.size(), unsigned(l.unit));
    // Position, radius, colour and azimuth come from the first state only, even when the light has
    // several.
    if (!l.states.empty()) {
      const auto& s = l.states.front();
      out << printf_text(" at %.3f %.3f %.3f radius %.3f colour %08X azimuth %.1f", double(s.position[0]),
                         double(s.position[1]), double(s.position[2]), double(s.radius), s.colour,
                         double(s.azimuth[0]));
    }
    out << " texture '" << printable_text(l.texture) << "'\n";
  }
}

}  // namespace

void print_unit_blocks(const DllRun& run, bool light_defs, std::ostream& out) {
  const auto cars = run.train->cars();
  for (size_t j = 0; j < run.units.size(); ++j) {
    const dllhost::UnitOutput* u = run.consist->unit_output(j);
    // One index serves the units, the consist's outputs and the cars, so a unit without a ready
    // DLL or without a matching car is passed over.
    if (!u || !u->dll_ready || j >= cars.size()) continue;
    const simulation::TrainCar& c = cars[j];
    const dllhost::UnitOutputBlock& b = u->block;
    // Several columns set the simulated car beside what its DLL gave: F against car force, the
    // independent cylinder against "wants", EP against "asks", and brake against "DLL". A
    // difference shows where the two disagree.
    out << printf_text(
        "         car %zu: F %.1f kN, notch %u, rev %d, panto %u, BV %u, car force %.1f kN, flags 0x%X, pipe "
        "rate "
        "%.3f, systems %u, pipe %.2f, aux %.2f, cylinder %.2f, independent %.2f (wants %.2f), EP %.2f (asks "
        "%.2f), UR %.2f, brake %.1f kN (DLL %.1f), ALSNOn %d, cab aspect %u, MR %.2f (rate %.3f), engine "
        "flags "
        "0x%X\n",
        j, double(b.force) / 1000.0, b.engine_132, std::int32_t(b.engine_128), unsigned(u->loco_13),
        unsigned(u->loco_14), double(c.traction) / 1000.0, u->loco_flags, double(b.pipe_rate),
        unsigned(b.flags), double(c.brake_pipe), double(c.aux_reservoir), double(c.brake_cylinder),
        double(c.independent_cylinder), double(b.independent_target), double(c.ep_target),
        double(b.shared_value), double(b.equalising_pressure), double(c.brake_force) / 1000.0,
        double(b.counter_step) / 1000.0, int(std::int16_t(b.engine_106)), std::uint32_t(u->cab_value),
        double(c.main_reservoir), double(b.reservoir_rate), b.release);
    if (!u->doors.empty()) {
      out << "           doors";
      for (const dllhost::DoorRecord& d : u->doors)
        out << printf_text(" %u/%u", std::uint32_t(d.state), std::uint32_t(d.commanded));
      out << "\n";
    }
    std::vector<size_t> lit;
    // Either of the bits 0x1 and 0x8 makes a light count as on. Bit 0x10 only adds "(reversed)":
    // 0x18 is listed with that mark, while 0x10 alone is not listed.
    for (size_t k = 0; k < u->lights.size(); ++k)
      if (u->lights[k] & 0x9u) lit.push_back(k);
    if (!lit.empty()) {
      out << "           lights on:";
      for (const size_t k : lit) out << printf_text(" %zu%s", k, (u->lights[k] & 0x10u) ? "(reversed)" : "");
      out << "\n";
      if (light_defs) light_definitions(run.units[j].wagon, lit, out);
    }
    // Prints the indices of the entries that are not zero, and no title at all when there are
    // none. It is generic so that both lists below can use it whatever their element types.
    const auto list_on = [&](const char* title, const auto& values) {
      bool any = false;
      for (const auto v : values) any = any || v != 0;
      if (!any) return;
      out << title;
      for (size_t k = 0; k < values.size(); ++k)
        if (values[k] != 0) out << printf_text(" %zu", k);
      out << "\n";
    };
    list_on("           lamps on:", u->interior_lights);
    list_on("           texture changes on:", u->texture_changes);
  }
}

// Adds to run.sound_total as well as printing, so it must run once per step: a second call on the
// same outputs would count their triggers again.
void scan_units(DllRun& run, bool triggers, std::ostream& out) {
  const auto list = [&](size_t i, const std::string& name, const std::vector<std::uint16_t>& values) {
    // Counted before the test of triggers, so the total that print_second_line shows is the same
    // with the listing off.
    run.sound_total += values.size();
    if (!triggers || values.empty()) return;
    out << printf_text("%6.1f car %zu %s:", run.t, i, name.c_str());
    for (const std::uint16_t v : values) out << printf_text(" %u", unsigned(v));
    out << "\n";
  };
  for (size_t i = 0; i < run.units.size(); ++i) {
    const dllhost::UnitOutput* u = run.consist->unit_output(i);
    if (!u) continue;
    list(i, "ext", u->sound_triggers);
    list(i, "cab", u->cab_sound_triggers);
    // Each auxiliary sound source has its own trigger list and is labelled by its position.
    for (size_t k = 0; k < u->aux_sounds.size(); ++k)
      list(i, "aux " + std::to_string(k), u->aux_sounds[k].triggers);
    for (const dllhost::UnitEvent& e : u->events) {
      // Messages with text are printed whether or not triggers is set; those with only a code and
      // an argument appear with the trigger listing.
      if (!e.text.empty())
        out << printf_text("%6.1f car %zu message: %s\n", run.t, i, dll_text(e.text).c_str());
      else if (triggers)
        out << printf_text("%6.1f car %zu global message %u %u\n", run.t, i, unsigned(e.code),
                           unsigned(e.argument));
    }
  }
}

}  // namespace tarvelo::tools
