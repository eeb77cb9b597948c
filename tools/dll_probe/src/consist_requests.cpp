/*
 * Answers the requests about the one consist held in ProbeState, each handler turning its fields
 * into one answer line. A handler checks the number of fields first, so a request of the wrong
 * length gets a usage error even with no consist loaded. Apart from status and log, the later
 * requests need a consist request to have succeeded; they then share its trains, its world and its
 * DLL side. A layout replaces the trains, so the controllers are attached again after it.
 */
#include "consist_requests.h"

#include <cstdint>
#include <limits>

#include "probe_consist.h"
#include "probe_text.h"

namespace tarvelo::tools::dll_probe {
namespace {

// Why the last request of the consist failed: the host's reason, else the request's name.
std::string failure(const trainplugin::LegacyConsist& dlls, const char* what) {
  const std::string text = dlls.host_status_text();
  return "error " + (text.empty() ? std::string(what) + " failed" : one_line(text));
}

// A unit index in an answer: none is -1.
std::string unit_text(std::uint64_t unit) {
  return unit == trainplugin::LegacyConsist::NO_UNIT ? "-1" : std::to_string(unit);
}

// Car indices "0,1,2"; nothing when one is not a number.
std::optional<std::vector<std::size_t>> car_list(std::string_view text) {
  std::vector<std::size_t> cars;
  while (true) {
    // For "0,2" the first pass reads 0 and cuts the text to "2"; the second finds no comma, reads
    // 2 and returns both. One bad entry drops the whole list.
    const std::size_t comma = text.find(',');
    const auto index = read_u64(text.substr(0, comma));
    if (!index) return std::nullopt;
    cars.push_back(static_cast<std::size_t>(*index));
    if (comma == std::string_view::npos) return cars;
    text.remove_prefix(comma + 1);
  }
}

}  // namespace

std::string consist(ProbeContext& c, const Fields& f) {
  // A wrong field count leaves both values empty, so the check below stops before it reads f[4].
  const auto node = f.size() == 5 ? read_u64(f[2]) : std::nullopt;
  const auto offset = f.size() == 5 ? read_number(f[3]) : std::nullopt;
  // The node is held in 32 bits; without the upper limit 4294967296 would turn into node 0.
  if (!node || *node > std::numeric_limits<std::uint32_t>::max() || !offset || (f[4] != "0" && f[4] != "1"))
    return "error usage: consist NAME NODE OFFSET DIR";
  ProbeState& s = c.state;
  // The old consist's host ends before the new one starts.
  s.consist.reset();
  std::string error;
  // A failure from here on leaves the probe with no consist, because the new one is stored only
  // once its trains and DLLs are set up. A usage error above keeps the old one.
  std::unique_ptr<ProbeConsist> made = load_probe_consist(*s.vfs, f[1], error);
  if (!made) return "error " + one_line(error);
  made->node = static_cast<std::uint32_t>(*node);
  made->offset = *offset;
  made->forward = f[4] == "1";
  // At set-up all cars form one group in file order: three cars give {0, 1, 2} and so one train.
  std::vector<std::size_t> all(made->cars.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  if (!make_trains(*made, *s.network, {all}, error)) return "error " + one_line(error);
  made->dlls = trainplugin::LegacyConsist::setup(*s.vfs, s.dll_folder, made->cars, s.dll_folder, &error,
                                                 s.host, s.route);
  if (!made->dlls) return "error " + one_line(error);
  // Has to follow both make_trains and setup, since it attaches nothing while the trains or the
  // DLL side are absent.
  attach_controllers(*made);
  std::size_t with_dll = 0, loaded = 0;
  for (std::size_t i = 0; i < made->cars.size(); ++i) with_dll += made->dlls->unit_flag(i) ? 1 : 0;
  // Status 0 counts as loaded and any other as refused, so statuses 0, 0 and 5 give "loaded 2
  // refused 1". These count DLL records, while with_dll counts cars, so the numbers need not
  // agree.
  for (const dllhost::LoadedDll& dll : made->dlls->loaded_dlls()) loaded += dll.status == 0 ? 1 : 0;
  const std::size_t refused = made->dlls->loaded_dlls().size() - loaded;
  s.consist = std::move(made);
  return "consist units " + std::to_string(s.consist->cars.size()) + " dll " + std::to_string(with_dll) +
         " loaded " + std::to_string(loaded) + " refused " + std::to_string(refused);
}

std::string enter(ProbeContext& c, const Fields& f) {
  const auto unit = f.size() == 2 || f.size() == 3 ? read_u64(f[1]) : std::nullopt;
  if (!unit || (f.size() == 3 && f[2] != "brakes")) return "error usage: enter I [brakes]";
  ProbeConsist* p = c.state.consist.get();
  if (!p) return "error no consist";
  simulation::Train& first = *p->trains[0];
  // The plain form goes through send_enter, the form with "brakes" through enter.
  const bool ok =
      f.size() == 3 ? p->dlls->enter(*unit, first, true, -1) : p->dlls->send_enter(*unit, first, true, -1);
  if (!ok) return failure(*p->dlls, "enter");
  // The unit is read back from the consist, not echoed from the request.
  return "entered " + unit_text(p->dlls->entered_unit());
}

std::string step(ProbeContext& c, const Fields& f) {
  const auto count = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!count) return "error usage: step N";
  ProbeConsist* p = c.state.consist.get();
  if (!p) return "error no consist";
  const std::vector<const simulation::Train*> trains = p->train_list();
  // Each pass exchanges with the DLLs before the trains step and then moves the clock, so 20
  // passes add one second to time_of_day. A failed exchange ends the request at once, and the
  // passes already made stay in effect.
  for (std::uint64_t i = 0; i < *count; ++i) {
    if (!p->dlls->exchange(0.05, trains, p->world)) return failure(*p->dlls, "exchange");
    // make_trains puts only the first train on the track, so a train of a later group may have no
    // front; it is then not stepped.
    for (const auto& train : p->trains)
      if (train->front()) train->step();
    p->world.time_of_day += 0.05;
  }
  return "stepped " + std::string(f[1]) + " speed " + fixed3(p->trains[0]->cars()[0].speed);
}

std::string output(ProbeContext& c, const Fields& f) {
  const auto unit = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!unit) return "error usage: output I";
  ProbeConsist* p = c.state.consist.get();
  if (!p) return "error no consist";
  const dllhost::UnitOutput* out = p->dlls->unit_output(*unit);
  const std::string head = "output " + std::string(f[1]);
  // A unit without output is a normal answer, not an error.
  if (!out) return head + " none";
  return head + " valid " + (out->dll_ready ? "1" : "0") + " force " + fixed3(out->block.force) +
         " controls " + std::to_string(out->controls.size());
}

std::string control(ProbeContext& c, const Fields& f) {
  const auto unit = f.size() == 3 ? read_u64(f[1]) : std::nullopt;
  const auto id = f.size() == 3 ? read_u64(f[2]) : std::nullopt;
  if (!unit || !id) return "error usage: control I ID";
  ProbeConsist* p = c.state.consist.get();
  if (!p) return "error no consist";
  const dllhost::UnitOutput* out = p->dlls->unit_output(*unit);
  const std::string head = "control " + std::string(f[1]) + " " + std::string(f[2]);
  // Ids count from 0, so three controls take ids 0 to 2 and 3 answers "none". The null test comes
  // first because the size is read through the same pointer.
  if (!out || *id >= out->controls.size()) return head + " none";
  const dllhost::ControlRecord& record = out->controls[*id];
  return head + " state " + std::to_string(record.settled) + " set " + std::to_string(record.commanded);
}

std::string can(ProbeContext& c, const Fields& f) {
  constexpr const char* usage = "error usage: can I ID POS";
  if (f.size() != 4) return usage;
  const auto unit = read_u64(f[1]);
  const auto id = read_u64(f[2]);
  const auto position = read_i64(f[3]);
  if (!unit || !id || !position) return usage;
  // Both values are narrowed to 32 bits for can_switch. Unchecked, a position of 4294967295 would
  // arrive as -1.
  if (*id > std::numeric_limits<std::uint32_t>::max() ||
      *position < std::numeric_limits<std::int32_t>::min() ||
      *position > std::numeric_limits<std::int32_t>::max())
    return usage;
  ProbeConsist* p = c.state.consist.get();
  if (!p) return "error no consist";
  const bool yes =
      p->dlls->can_switch(*unit, static_cast<std::uint32_t>(*id), static_cast<std::int32_t>(*position));
  return std::string("can ") + (yes ? "1" : "0");
}

std::string car(ProbeContext& c, const Fields& f) {
  const auto index = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!index) return "error usage: car I";
  ProbeConsist* p = c.state.consist.get();
  if (!p) return "error no consist";
  // The index counts within the first train, not in the order of the .con: after "layout 2,3 0,1"
  // that train begins with car 2.
  const simulation::ControllerOutputs* out = p->trains[0]->car_outputs(*index);
  const std::string head = "car " + std::string(f[1]);
  if (!out) return head + " none";
  return head + " force " + fixed3(out->force) + " eq " + fixed3(out->equalising) + " emergency " +
         (out->emergency ? "1" : "0");
}

std::string layout(ProbeContext& c, const Fields& f) {
  const char* usage = "error usage: layout G ...";
  if (f.size() < 2) return usage;
  ProbeConsist* p = c.state.consist.get();
  if (!p) return "error no consist";
  std::vector<std::vector<std::size_t>> groups;
  // Marks cars across all groups, so a repeat is caught within one group and between two. A car
  // that no group names is allowed and gets no train.
  std::vector<bool> named(p->cars.size(), false);
  for (std::size_t g = 1; g < f.size(); ++g) {
    auto cars = car_list(f[g]);
    if (!cars) return usage;
    for (std::size_t car : *cars) {
      if (car >= named.size()) return "error no car " + std::to_string(car);
      if (named[car]) return "error car " + std::to_string(car) + " named twice";
      named[car] = true;
    }
    groups.push_back(std::move(*cars));
  }
  std::string error;
  // The groups are passed as a copy, because the unit lists and the answer below still need them.
  // On failure the old trains remain and the DLLs are told nothing.
  if (!make_trains(*p, *c.state.network, groups, error)) return "error " + one_line(error);
  std::vector<std::vector<trainplugin::LegacyConsist::UnitInfo>> units;
  for (const auto& group : groups) {
    auto& infos = units.emplace_back();
    // The unit records are copied, as car indices in later layouts refer to the full list in
    // p->cars.
    for (std::size_t car : group) infos.push_back(p->cars[car]);
  }
  const bool ok = p->dlls->send_layout(*c.state.vfs, std::move(units), p->train_list());
  // Runs before the result is tested, because the trains are already new and carry no controllers
  // from the old ones, whether or not the DLLs took the layout.
  attach_controllers(*p);
  if (!ok) return failure(*p->dlls, "layout");
  return "layout groups " + std::to_string(groups.size()) + " units " +
         std::to_string(p->dlls->units().size()) + " entered " + unit_text(p->dlls->entered_unit()) +
         " resumed " + std::to_string(p->dlls->take_resumed_with_dll());
}

std::string status(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: status";
  const ProbeConsist* p = c.state.consist.get();
  // Having no consist is a state to report here, so a script can ask at any time without getting
  // an error.
  if (!p) return "status 0 no consist";
  const std::string text = one_line(p->dlls->host_status_text());
  return std::string("status ") + (p->dlls->host_running() ? "1" : "0") + (text.empty() ? "" : " " + text);
}

std::string log(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: log";
  ProbeConsist* p = c.state.consist.get();
  // Without a consist the answer is "log 0". Otherwise the number tells how many "log: " lines
  // stand before the answer.
  const std::vector<std::string> lines = p ? text_lines(p->dlls->take_log()) : std::vector<std::string>{};
  for (const std::string& line : lines) c.lines.push_back("log: " + line);
  return "log " + std::to_string(lines.size());
}

}  // namespace tarvelo::tools::dll_probe
