// The command interpreter of the drive test: each command acts on the run at its time and
// prints what it did; failed checks count towards the run's result.
#include "tarvelo/core/ascii.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/formats/cabs/cab_interior.h"
#include "tarvelo/tools/command_script.h"
#include "tarvelo/tools/dll_test.h"
#include "tarvelo/tools/printf_text.h"
#include "tarvelo/tools/shape_inspection.h"

#include <bit>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <ostream>

namespace tarvelo::tools {

namespace {

using Args = std::vector<std::string>;

// An index as atoi reads it, taken as a signed 32-bit value: a negative one is out of every range.
std::uint64_t index_of(const std::string& word) {
  // "-1" is sign-extended to the largest 64-bit value, so a plain "index >= size" test rejects it.
  // A word without digits gives 0, the first item.
  return std::uint64_t(std::int64_t(std::int32_t(std::atol(word.c_str()))));
}

const char* verdict(bool ok) { return ok ? "ok" : "FAILED"; }

// dll_test turns a non-zero count into the final FAILED line and exit code 1, so a failed check
// does not stop the run.
void count(DllRun& run, bool ok) {
  if (!ok) ++run.failures;
}

void switch_command(DllRun& run, const Args& a, std::ostream& out) {
  std::uint32_t control = 0;
  // A leading digit means a control number, anything else a switch name. The cast is needed
  // because isdigit is undefined for negative char values, which bytes above 0x7F can be.
  if (!a[0].empty() && std::isdigit(static_cast<unsigned char>(a[0][0]))) {
    control = std::uint32_t(std::atol(a[0].c_str()));
  } else {
    // Names are compared without regard to ASCII case and the first match wins. With no interior
    // loaded nothing is found, and that counts as a failure.
    const formats::InteriorDetails::Switch* found = nullptr;
    if (run.interior)
      for (const auto& s : run.interior->switches)
        if (core::to_lower_ascii(s.name) == core::to_lower_ascii(a[0])) {
          found = &s;
          break;
        }
    if (!found) {
      out << printf_text("%6.1f switch %s: no such switch\n", run.t, printable_text(a[0]).c_str());
      ++run.failures;
      return;
    }
    control = std::uint32_t(found->id);
  }
  const std::uint32_t value = std::uint32_t(std::atol(a[1].c_str()));
  // A refusal is only printed; unlike an unknown name it does not raise run.failures.
  const bool allowed = run.consist->can_switch(std::uint64_t(run.player), control, std::int32_t(value));
  out << printf_text("%6.1f switch %u -> %u: %s\n", run.t, control, value, allowed ? "allowed" : "refused");
}

void show_command(DllRun& run, const Args& a, std::ostream& out) {
  const dllhost::UnitOutput* u = run.consist->unit_output(std::uint64_t(run.player));
  const std::uint64_t i = index_of(a[0]);
  // Without output for the unit, or with an index out of range, the command prints nothing and
  // counts no failure.
  if (!u || i >= u->controls.size()) return;
  const dllhost::ControlRecord& c = u->controls[i];
  out << printf_text("%6.1f switch %zu: state %u, set %u, fixed %u, frame %.2f, flags 0x%X\n", run.t,
                     size_t(i), std::uint32_t(c.settled), std::uint32_t(c.commanded), c.switch_64,
                     double(c.position), c.flags);
}

void display_command(DllRun& run, const Args& a, std::ostream& out) {
  const dllhost::UnitOutput* u = run.consist->unit_output(std::uint64_t(run.player));
  if (!u) return;
  const auto cars = run.train->cars();
  const size_t p = size_t(run.player);
  // Stands in when the player's index lies outside the train. A player of -1 becomes a huge
  // size_t, fails the range test below and prints this record's values.
  const simulation::TrainCar none{};
  const simulation::TrainCar& c = p < cars.size() ? cars[p] : none;
  out << printf_text("%6.1f displays (pipe %.2f cylinder %.2f independent %.2f MR %.2f UR %.2f):", run.t,
                     double(c.brake_pipe), double(c.brake_cylinder), double(c.independent_cylinder),
                     double(c.main_reservoir), double(u->block.equalising_pressure));
  for (const std::string& word : a) {
    // Indices out of range are left out of the line, so it can hold fewer values than the command
    // has words.
    const std::uint64_t i = index_of(word);
    if (i < u->displays.size())
      out << printf_text(" %zu=%.3f/%u", size_t(i), double(u->displays[i].value), u->displays[i].display_44);
  }
  out << "\n";
}

void screen_command(DllRun& run, const Args& a, std::ostream& out) {
  const std::uint32_t screen = std::uint32_t(std::atol(a[0].c_str()));
  const std::uint64_t object = index_of(a[1]);
  // The third word selects the check: "shown" or "hidden" tests visibility, any other word is the
  // start of a text to compare. An element whose text is itself "shown" therefore cannot be
  // checked by text.
  const bool state_word = a[2] == "shown" || a[2] == "hidden";
  // Stays in place when there is no output, no such screen or no such object, so the comparison
  // fails unless the script expects exactly this word.
  std::string actual = "(none)";
  if (const dllhost::UnitOutput* u = run.consist->unit_output(std::uint64_t(run.player)))
    for (const dllhost::ScreenOutput& s : u->screens) {
      // The search does not stop at a match, so with two screens of the same number the later one
      // decides.
      if (s.display != screen || object >= s.elements.size()) continue;
      // Visibility is the top bit of the word: read as a signed number, a negative value means
      // hidden.
      if (state_word)
        actual = std::bit_cast<std::int32_t>(s.elements[object].clssub_136) < 0 ? "hidden" : "shown";
      else
        actual = object < s.texts.size() ? core::utf16_to_utf8(s.texts[object]) : std::string();
    }
  // The expected text may span several arguments, which are joined by single spaces: "Speed" and
  // "40" are compared as "Speed 40".
  std::string expected = a[2];
  for (size_t i = 3; i < a.size(); ++i) expected += " " + a[i];
  const bool ok = actual == expected;
  out << printf_text("%6.1f screen %u object %zu: '%s' %s\n", run.t, screen, size_t(object),
                     printable_text(actual).c_str(), verdict(ok));
  count(run, ok);
}

template <class List, class Test>
void state_command(DllRun& run, const Args& a, const char* what, List list, Test on, const char* yes,
                   const char* no, std::ostream& out) {
  const std::uint64_t unit = index_of(a[0]), item = index_of(a[1]);
  std::string actual = "(none)";
  if (const dllhost::UnitOutput* u = run.consist->group_output(0, unit)) {
    const auto& values = list(*u);
    if (item < values.size()) actual = on(values[item]) ? yes : no;
  }
  const bool ok = actual == a[2];
  out << printf_text("%6.1f %s %zu/%zu: %s %s\n", run.t, what, size_t(unit), size_t(item), actual.c_str(),
                     verdict(ok));
  count(run, ok);
}

void enter_command(DllRun& run, const Args& a, std::ostream& out) {
  const std::uint64_t car = index_of(a[0]);
  // The range test comes first, so send_enter is not called for a car beyond run.units. The -1 is
  // the same start code that start_state_code gives for "running".
  const bool ok = car < run.units.size() && run.consist->send_enter(car, *run.train, true, -1);
  // The player moves only when the request was accepted; a refusal leaves the old car and adds no
  // failure.
  if (ok) run.player = std::int64_t(car);
  out << printf_text("%6.1f enter car %zu: %s\n", run.t, size_t(car), ok ? "ok" : "refused");
  out << log_text(run.consist->take_log());
}

void signal_command(DllRun& run, const Args& a) {
  // Each command replaces the whole list, so at most one signal is ahead and "off" leaves none.
  // "signal 3 1200" gives state 3 at distance 1200 with kinds 1; without the second word the
  // distance is 500.
  auto& ahead = run.world.signals[1];
  ahead.clear();
  if (a[0] == "off") return;
  dllhost::SignalRecord s{};
  s.distance = a.size() > 1 ? float(std::atof(a[1].c_str())) : 500.0f;
  s.states[0] = std::uint32_t(std::atol(a[0].c_str()));
  s.kinds = a.size() > 2 ? std::uint32_t(std::atol(a[2].c_str())) : 1u;
  s.value = -1.0f;
  s.signal_unit = -1;
  ahead.push_back(s);
}

void cut_command(DllRun& run, const Args& a, std::ostream& out) {
  // One cut part is held at a time; a further cut does nothing until couple has joined the two
  // again.
  if (run.cut) return;
  const std::uint64_t car = index_of(a[0]);
  // The split comes before run.units is touched, so a refused cut leaves the run as it was.
  std::unique_ptr<simulation::Train> cut = run.train->split(car, true, true);
  if (!cut) {
    out << printf_text("%6.1f cut %zu: no such car\n", run.t, size_t(car));
    ++run.failures;
    return;
  }
  run.cut = std::move(cut);
  // The units from the cut onwards move to cut_units in the same order. With five units and a cut
  // at 2, two stay and three go, so the unit lists follow the split and the layout below can pair
  // each list with its train.
  const size_t at = std::min<size_t>(car, run.units.size());
  run.cut_units.assign(run.units.begin() + std::ptrdiff_t(at), run.units.end());
  run.units.resize(at);
  relayout_dll_consist(run, "cut", out);
}

void couple_command(DllRun& run, std::ostream& out) {
  if (!run.cut) return;
  // Taken before the lists are joined, this is the index that the first car of the returning part
  // will have.
  const size_t n = run.units.size();
  // The merge still needs the cut train, so run.cut is released only after it succeeds. On failure
  // both parts and their unit lists stay as they were.
  if (!run.train->merge(*run.cut, false, true, 0.0)) {
    out << printf_text("%6.1f couple: failed\n", run.t);
    ++run.failures;
    return;
  }
  run.cut.reset();
  run.units.insert(run.units.end(), run.cut_units.begin(), run.cut_units.end());
  run.cut_units.clear();
  // Only the two cars at the joint are changed: with n = 2 these are cars 1 and 2. With n = 0 no
  // car stands before the joint, and n - 1 would wrap round.
  if (n > 0) {
    run.train->set_car_flags(n - 1, 4, 0x04, true);
    run.train->set_car_flags(n, 4, 0x02, true);
    run.train->set_car_flags(n - 1, 0, 0xAA, false);
    run.train->set_car_flags(n, 0, 0x55, false);
  }
  relayout_dll_consist(run, "coupled", out);
}

// Reads one named value of a car in the cut part, counted from 0 at the cut. NaN marks an unknown
// name, a missing car or a value that is not available.
double cut_value(const DllRun& run, std::uint64_t car, const std::string& name) {
  constexpr double none = std::numeric_limits<double>::quiet_NaN();
  if (!run.cut || car >= run.cut_units.size()) return none;
  const dllhost::UnitOutput* u = run.consist->group_output(1, car);
  // These flag names read 0, not NaN, when the unit has no output.
  const auto bit = [&](std::uint32_t mask) { return u && (u->loco_flags & mask) ? 1.0 : 0.0; };
  if (name == "bound") return bit(0x20);
  if (name == "master") return bit(0x01);
  if (name == "join") return bit(0x04);
  // Reservoir and pipe pressure come from the simulated train, so they are answered before the
  // test for missing DLL output.
  const auto cars = run.cut->cars();
  if (name == "mr") return car < cars.size() ? double(cars[car].main_reservoir) : none;
  if (name == "pipe") return car < cars.size() ? double(cars[car].brake_pipe) : none;
  if (!u) return none;
  if (name == "mr_rate") return u->block.reservoir_rate;
  if (name == "panto") return u->loco_13;
  if (name == "main_switch") return u->loco_14;
  if (name == "force") return u->block.force;
  return none;
}

void expect_line(DllRun& run, const std::string& what, const std::string& name, const std::string& op,
                 const std::string& expected_word, double actual, std::ostream& out) {
  const double expected = std::atof(expected_word.c_str());
  const bool ok = compare_expect(actual, op, expected);
  out << printf_text("%6.1f expect %s%s %s %g: %g %s\n", run.t, what.c_str(), printable_text(name).c_str(),
                     printable_text(op).c_str(), expected, actual, verdict(ok));
  count(run, ok);
}

}  // namespace

// The name and the least number of arguments are tested together, so a command that has too few,
// or an unknown name, matches no branch and does nothing. The handlers rely on this and index
// their required arguments without a further test.
void run_command(DllRun& run, const ScriptCommand& command, std::ostream& out) {
  const std::string& n = command.name;
  const Args& a = command.arguments;
  const auto needs = [&](size_t k) { return a.size() >= k; };
  if (n == "switch" && needs(2)) {
    switch_command(run, a, out);
  } else if (n == "show" && needs(1)) {
    show_command(run, a, out);
  } else if (n == "display" && needs(1)) {
    display_command(run, a, out);
  } else if (n == "screen" && needs(3)) {
    screen_command(run, a, out);
  } else if (n == "door" && needs(3)) {
    state_command(
        run, a, "door", [](const dllhost::UnitOutput& u) -> const auto& { return u.doors; },
        [](const dllhost::DoorRecord& d) { return d.state != 0; }, "open", "closed", out);
  } else if (n == "lamp" && needs(3)) {
    state_command(
        run, a, "lamp", [](const dllhost::UnitOutput& u) -> const auto& { return u.interior_lights; },
        [](std::uint32_t v) { return v != 0; }, "on", "off", out);
  } else if (n == "enter" && needs(1)) {
    enter_command(run, a, out);
  } else if (n == "signal" && needs(1)) {
    signal_command(run, a);
  } else if (n == "voltage" && needs(1)) {
    run.world.supply_voltage = float(std::atof(a[0].c_str()));
    // Leaving out the frequency sets it to 0; a value from an earlier command is not kept.
    run.world.supply_frequency = a.size() > 1 ? float(std::atof(a[1].c_str())) : 0.0f;
  } else if (n == "cut" && needs(1)) {
    cut_command(run, a, out);
  } else if (n == "couple") {
    couple_command(run, out);
  } else if (n == "expect_cut" && needs(4)) {
    if (!run.cut) return;
    const std::uint64_t car = index_of(a[0]);
    expect_line(run, printf_text("cut car %zu ", size_t(car)), a[1], a[2], a[3], cut_value(run, car, a[1]),
                out);
  } else if (n == "expect_car" && needs(4)) {
    // The car is checked against the train itself before it is looked up. Out of range, NaN goes
    // into the comparison and is printed as the actual value.
    const std::uint64_t car = index_of(a[0]);
    const double actual = car < run.train->cars().size() ? expect_value(a[1], *run.consist, car, *run.train)
                                                         : std::numeric_limits<double>::quiet_NaN();
    expect_line(run, printf_text("car %zu ", size_t(car)), a[1], a[2], a[3], actual, out);
  } else if (n == "expect" && needs(3)) {
    expect_line(run, "", a[0], a[1], a[2],
                expect_value(a[0], *run.consist, std::uint64_t(run.player), *run.train), out);
  }
}

void run_due_commands(DllRun& run, std::ostream& out) {
  for (ScriptCommand& c : run.commands) {
    // The margin lets a command at 1.0 run in the step whose summed time is just below 1.0.
    // Commands due in the same step run in list order, and done keeps each from running again.
    if (c.done || !(c.time <= run.t + 1e-9)) continue;
    c.done = true;
    run_command(run, c, out);
  }
}

// Has to follow every change to the trains or unit lists, since unit indices have shifted. It
// sends the layout, gives flagged units new controllers and reads back where the player is.
void relayout_dll_consist(DllRun& run, std::string_view change, std::ostream& out) {
  // Groups and trains must stay parallel. The main train is group 0 and the cut part group 1, the
  // numbers used when door, lamp and expect_cut ask for output.
  std::vector<std::vector<trainplugin::LegacyConsist::UnitInfo>> groups{run.units};
  std::vector<const simulation::Train*> trains{run.train.get()};
  if (run.cut) {
    groups.push_back(run.cut_units);
    trains.push_back(run.cut.get());
  }
  const bool ok = run.consist->send_layout(*run.vfs, groups, trains);
  for (size_t i = 0; i < run.units.size(); ++i)
    if (run.consist->unit_flag(i)) run.train->set_controller(i, run.consist->make_first_group_controller(i));
  if (run.cut)
    for (size_t i = 0; i < run.cut_units.size(); ++i)
      if (run.consist->group_flag(1, i)) run.cut->set_controller(i, run.consist->make_controller(1, i));
  // The player's index is read back because the layout may have moved or removed the unit. NO_UNIT
  // becomes -1, which stops the per-second table in the step loop.
  const std::uint64_t entered = run.consist->entered_unit();
  run.player = entered == trainplugin::LegacyConsist::NO_UNIT ? -1 : std::int64_t(entered);
  run.interior = run.consist->unit_settings(entered);
  out << printf_text("%6.1f %s: %zu cars, %s, the player in car %lld\n", run.t, std::string(change).c_str(),
                     run.units.size(), ok ? "the DLLs kept" : "FAILED", static_cast<long long>(run.player));
  if (!ok) ++run.failures;
  out << log_text(run.consist->take_log());
}

}  // namespace tarvelo::tools
