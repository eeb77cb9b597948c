/*
 * Runs a set of legacy cab DLLs on one of the view's trains and drives it by text requests. `dll
 * start` creates the set and remembers its train's id; the other requests are looked up in a table
 * by their second word and get the running set, until `dll stop` or another start drops it.
 * Requests that need the train find it again by id each time, so a train that has gone is reported
 * and not touched. f[0] is "dll" and f[1] the request, so arguments begin at f[2].
 */
#include "cab/probe_dll.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <charconv>
#include <memory>

#include "core/train_model.h"
#include "session/probe_fields.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/viewer/shell/panels/interface_setup.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"

namespace tarvelo::tools::train_probe {
namespace {

using viewer::LegacyDlls;

// The whole field must be used up: "12x" stops at the x and fails, as does a number too large for
// 64 bits.
std::optional<std::int64_t> read_i64(std::string_view field) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (field.empty() || error != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return value;
}

// Only "0" and "1" count, so a misspelt flag ends in the usage text and not in a silent false.
std::optional<bool> read_flag(std::string_view field) {
  if (field == "0") return false;
  if (field == "1") return true;
  return std::nullopt;
}

// Null for a bad number, an index past the end and a unit without a train, so callers may use
// unit->train directly.
viewer::TrainModel::Unit* unit_at(ProbeContext& c, std::string_view field) {
  const auto index = read_u64(field);
  if (!index || *index >= c.view.units.size() || !c.view.units[*index].train) return nullptr;
  return &c.view.units[*index];
}

// Lists the cars in the unit's own order; start and relayout both describe a train to the set this
// way.
std::vector<viewer::DllCar> cars_of(const viewer::TrainModel::Unit& unit) {
  std::vector<viewer::DllCar> cars;
  for (const viewer::ViewCar& car : unit.cars)
    cars.push_back({car.definition, car.folder, car.file, car.uid, car.id});
  return cars;
}

// All handlers share one signature so that they fit in the table; those that don't need the
// context leave it unnamed.
struct DllRequest {
  std::string_view word;
  std::string (*answer)(ProbeContext&, LegacyDlls&, const Fields&);
};

// The train the set's first group runs on: the one `dll start` was given.
const simulation::Train* first_train_of(ProbeContext& c) { return c.view.train_by_id(c.dll.train); }

// Each round polls the DLL host for this train and then steps the view's trains, so after N rounds
// both have advanced together. With N = 0 nothing runs and only the speed is reported.
std::string step(ProbeContext& c, LegacyDlls& set, const Fields& f) {
  const auto n = f.size() == 3 ? read_u64(f[2]) : std::nullopt;
  if (!n) return "error usage: dll step N";
  const simulation::Train* train = first_train_of(c);
  if (!train) return "error the set's train is gone";
  std::vector<LegacyDlls::TrainTriggers> triggers;
  for (std::uint64_t i = 0; i < *n; ++i) {
    viewer::poll_legacy_host(set, {train}, triggers);
    // Tested after each poll and before the trains move, so a host that stops ends the request at
    // that round, with the last message as the reason.
    if (!set.consist->host_running())
      return "error " + one_line(set.messages.empty() ? "" : set.messages.back());
    c.view.step_trains();
  }
  return "dll stepped " + std::to_string(*n) + " speed " + fixed3(viewer::first_car_speed(*train));
}

std::string keys(ProbeContext&, LegacyDlls& set, const Fields& f) {
  if (f.size() > 3 || (f.size() == 3 && f[2] != "on" && f[2] != "off"))
    return "error usage: dll keys [on|off]";
  // Without on or off the request only lists the keys and leaves the setting as it was.
  if (f.size() == 3) set.keys_enabled = f[2] == "on";
  std::string out = "dll keys " + std::to_string(set.cab_keys.size());
  for (const LegacyDlls::CabKey& k : set.cab_keys)
    out += "\n " + std::to_string(k.id) + ":" + std::to_string(k.key) + ":" + (k.shift ? "1" : "0") + ":" +
           (k.ctrl ? "1" : "0") + ":" + std::to_string(k.step);
  return out;
}

std::string key(ProbeContext&, LegacyDlls& set, const Fields& f) {
  // Six fields are read here and the exact count, 6 or 9, is checked with them below, so a short
  // request never indexes past its end.
  const auto code = f.size() >= 6 ? read_u32(f[2]) : std::nullopt;
  const auto pressed = f.size() >= 6 ? read_flag(f[3]) : std::nullopt;
  const auto shift = f.size() >= 6 ? read_flag(f[4]) : std::nullopt;
  const auto ctrl = f.size() >= 6 ? read_flag(f[5]) : std::nullopt;
  if (!code || !pressed || !shift || !ctrl || (f.size() != 6 && f.size() != 9))
    return "error usage: dll key CODE PRESSED SHIFT CTRL [X Y Z]";
  // Left at its default without X Y Z; given coordinates are stored along with true.
  viewer::EngineerPosition position;
  if (f.size() == 9) {
    const auto x = read_number(f[6]), y = read_number(f[7]), z = read_number(f[8]);
    if (!x || !y || !z) return "error usage: dll key CODE PRESSED SHIFT CTRL [X Y Z]";
    position = {glm::vec3(static_cast<float>(*x), static_cast<float>(*y), static_cast<float>(*z)), true};
  }
  set.forward_key({*code, *pressed, *shift, *ctrl}, position);
  return "ok";
}

// ID STEP OUT, shared by next and click.
struct SwitchStep {
  std::uint32_t id = 0;
  std::int32_t step = 0;
  bool out = false;
};
// STEP is limited to -1, 0 or 1. It is read as a signed integer, since read_u32, used for the id,
// is for unsigned fields.
std::optional<SwitchStep> read_switch_step(const Fields& f) {
  const auto id = f.size() == 5 ? read_u32(f[2]) : std::nullopt;
  const auto step = f.size() == 5 ? read_i64(f[3]) : std::nullopt;
  const auto out = f.size() == 5 ? read_flag(f[4]) : std::nullopt;
  if (!id || !step || !out || *step < -1 || *step > 1) return std::nullopt;
  return SwitchStep{*id, static_cast<std::int32_t>(*step), *out};
}

// Asks which position the step would lead to; click takes the same fields and performs it.
std::string next(ProbeContext&, LegacyDlls& set, const Fields& f) {
  const auto s = read_switch_step(f);
  if (!s) return "error usage: dll next ID STEP OUT";
  return "dll next " + std::to_string(set.next_switch_position(s->id, s->step, s->out, -1));
}

std::string click(ProbeContext&, LegacyDlls& set, const Fields& f) {
  const auto s = read_switch_step(f);
  if (!s) return "error usage: dll click ID STEP OUT";
  set.click_switch(s->id, s->step, s->out, -1);
  return "ok";
}

// Names the target position itself, where click gives a step from the present one.
std::string set_position(ProbeContext&, LegacyDlls& set, const Fields& f) {
  const auto id = f.size() == 4 ? read_u32(f[2]) : std::nullopt;
  const auto position = f.size() == 4 ? read_u32(f[3]) : std::nullopt;
  if (!id || !position) return "error usage: dll set ID POS";
  set.set_switch(*id, *position, -1);
  return "ok";
}

// First of three requests that make up a drag: drag begins it, move passes the mouse movement, end
// finishes it. The answer is 1 if the set accepted the drag.
std::string drag(ProbeContext&, LegacyDlls& set, const Fields& f) {
  const auto id = f.size() == 4 ? read_u32(f[2]) : std::nullopt;
  const auto scale = f.size() == 4 ? read_number(f[3]) : std::nullopt;
  if (!id || !scale) return "error usage: dll drag ID SCALE";
  return std::string("dll drag ") + (set.begin_switch_drag(*id, static_cast<float>(*scale), -1) ? "1" : "0");
}

// The movement carries no switch id; it applies to whatever drag the set has in progress.
std::string move(ProbeContext&, LegacyDlls& set, const Fields& f) {
  const auto dx = f.size() == 5 ? read_number(f[2]) : std::nullopt;
  const auto dy = f.size() == 5 ? read_number(f[3]) : std::nullopt;
  const auto out = f.size() == 5 ? read_flag(f[4]) : std::nullopt;
  if (!dx || !dy || !out) return "error usage: dll move DX DY OUT";
  set.drag_switch(static_cast<float>(*dx), static_cast<float>(*dy), *out);
  return "ok";
}

std::string end(ProbeContext&, LegacyDlls& set, const Fields& f) {
  if (f.size() != 2) return "error usage: dll end";
  set.end_switch_drag();
  return "ok";
}

std::string release(ProbeContext&, LegacyDlls& set, const Fields& f) {
  if (f.size() != 2) return "error usage: dll release";
  set.release_held_switch();
  return "ok";
}

std::string control(ProbeContext&, LegacyDlls& set, const Fields& f) {
  const auto id = f.size() == 3 ? read_u32(f[2]) : std::nullopt;
  if (!id) return "error usage: dll control ID";
  const std::string head = "dll control " + std::to_string(*id);
  const dllhost::UnitOutput* output = set.output_of(-1);
  // "none" covers both a set without output for the unit and an id past the end of its control
  // list.
  if (!output || *id >= output->controls.size()) return head + " none";
  const dllhost::ControlRecord& r = output->controls[*id];
  return head + " state " + std::to_string(r.settled) + " set " + std::to_string(r.commanded) + " fixed " +
         std::to_string(r.switch_64);
}

// The car number is judged against the train the set was started on, which must still exist.
std::string driven(ProbeContext& c, LegacyDlls& set, const Fields& f) {
  const auto car = f.size() == 3 ? read_u64(f[2]) : std::nullopt;
  if (!car) return "error usage: dll driven CAR";
  const simulation::Train* train = first_train_of(c);
  if (!train) return "error the set's train is gone";
  return std::string("dll driven ") + (set.switch_driven_car(*car, *train, -1) ? "1" : "0");
}

// Gives the set a new list of trains, in the order of the units named. Every unit is looked up
// before the set is called, so one bad index leaves the set unchanged.
std::string relayout(ProbeContext& c, LegacyDlls& set, const Fields& f) {
  if (f.size() < 3) return "error usage: dll relayout I ...";
  std::vector<std::vector<viewer::DllCar>> lists;
  std::vector<simulation::Train*> trains;
  for (std::size_t i = 2; i < f.size(); ++i) {
    viewer::TrainModel::Unit* unit = unit_at(c, f[i]);
    if (!unit) return "error no unit " + std::string(f[i]);
    // Lists and trains are filled in step: entry k of both describes the same unit. The train
    // pointers are borrowed, and the units go on owning them.
    lists.push_back(cars_of(*unit));
    trains.push_back(unit->train.get());
  }
  const bool ok = set.relayout_trains(*c.view.route.vfs(), lists, trains);
  // Appended in place: GCC 12 warns falsely of bounds in a chain of + on a temporary string.
  std::string answer = ok ? "dll relayout 1 driven " : "dll relayout 0 driven ";
  answer += std::to_string(set.driven_unit());
  return answer;
}

// Each message is put on one line so that the answer can be read line by line; the count comes
// last. The messages stay in the set.
std::string messages(ProbeContext&, LegacyDlls& set, const Fields& f) {
  if (f.size() != 2) return "error usage: dll messages";
  std::string out;
  for (const std::string& m : set.messages) out += "message: " + one_line(m) + "\n";
  return out + "dll messages " + std::to_string(set.messages.size());
}

std::string filter(ProbeContext& c, LegacyDlls& set, const Fields& f) {
  if (f.size() < 2) return "error usage: dll filter TEXT";
  // The rest of the line after "filter", blanks and all; nothing for an empty filter.
  std::string_view text = f.size() > 2 ? c.line.substr(f[2].data() - c.line.data()) : std::string_view{};
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
  // Cut to the size of the fixed buffer less one, which leaves room for the terminator written
  // below. An empty filter copies nothing and writes only the terminator.
  const std::size_t n = std::min(text.size(), sizeof set.switch_filter - 1);
  std::copy_n(text.data(), n, set.switch_filter);
  set.switch_filter[n] = '\0';
  return "ok";
}

// One interface frame without a window or renderer; its texts, one a line.
std::string window(ProbeContext&, LegacyDlls& set, const Fields& f) {
  if (f.size() != 2) return "error usage: dll window";
  // The caller's ImGui context is remembered and put back at the end, because creating and
  // destroying the headless one changes which is current.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGuiContext* context = viewer::create_headless_imgui(1200, 900);
  ImGui::NewFrame();
  // The window must be drawn between NewFrame and Render. Its text is kept as a string of its own,
  // so it can still be split into lines after the context is destroyed.
  const std::string text = viewer::logged_text([&] { viewer::draw_legacy_cab_window(set, {}); });
  ImGui::Render();
  ImGui::DestroyContext(context);
  ImGui::SetCurrentContext(previous);
  std::string out;
  std::size_t count = 0;
  for (const std::string_view line : viewer::logged_lines(text)) {
    out += "window: " + std::string(line) + "\n";
    ++count;
  }
  return out + "dll window " + std::to_string(count);
}

// Searched from the top for an exact word, so order does not matter as long as the words differ.
// start and stop are not here because they must work without a running set.
constexpr DllRequest kDllRequests[] = {
    {"step", step},         {"keys", keys},         {"key", key},         {"next", next},
    {"set", set_position},  {"click", click},       {"drag", drag},       {"move", move},
    {"end", end},           {"release", release},   {"control", control}, {"driven", driven},
    {"relayout", relayout}, {"messages", messages}, {"filter", filter},   {"window", window},
};

// The unit is looked up only when the field count is right, so the usage test that follows still
// comes before any use of it.
std::string start(ProbeContext& c, const Fields& f) {
  viewer::TrainModel::Unit* unit = f.size() == 3 ? unit_at(c, f[2]) : nullptr;
  if (f.size() != 3) return "error usage: dll start I";
  if (!unit) return "error no unit " + std::string(f[2]);
  // The old set goes before the new one is started, so two never run at once; if the start fails,
  // no set is left.
  c.dll.set.reset();
  // One host drives the train: the view's own set gives it up.
  c.view.dlls.stop();
  std::string message;
  c.dll.set = viewer::start_legacy_dlls(*c.view.route.vfs(), cars_of(*unit), *unit->train, message, -1,
                                        c.view.route.folder(), false);
  if (!c.dll.set) return "dll none " + one_line(message);
  // Only the id is kept, not a pointer, so step and driven can notice that the train no longer
  // exists.
  c.dll.train = unit->train->id();
  return "dll started " + std::to_string(c.dll.set->driven_unit());
}

}  // namespace

// Defined here, where LegacyDlls is a complete type, as destroying the set it holds requires.
DllSet::~DllSet() = default;

std::string dll(ProbeContext& c, const Fields& f) {
  if (f.size() < 2) return "error usage: dll REQUEST ...";
  if (f[1] == "start") return start(c, f);
  if (f[1] == "stop") {
    // Also answers "ok" when no set is running.
    c.dll.set.reset();
    return "ok";
  }
  for (const DllRequest& request : kDllRequests)
    if (request.word == f[1]) {
      // A known word without a set gives this error, while an unknown word falls through to the
      // last line, so the two mistakes can be told apart.
      if (!c.dll.set) return "error no DLL set";
      return request.answer(c, *c.dll.set, f);
    }
  return "error unknown request dll " + std::string(f[1]);
}

}  // namespace tarvelo::tools::train_probe
