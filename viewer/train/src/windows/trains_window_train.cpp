// The trains window's lower half: the train's settings with their notes, its cars with the
// uncouple buttons, and the train's state now with the driving keys.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "core/train_model.h"
#include "tarvelo/core/speed_units.h"
#include "tarvelo/trainplugin/plugin/native_locomotive.h"
#include "tarvelo/viewer/shell/panels/flow_layout.h"
#include "tarvelo/viewer/shell/panels/wrapped_checkbox.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"
#include "tarvelo/viewer/train/text/list_text.h"
#include "tarvelo/viewer/train/windows/car_number_label.h"
#include "tarvelo/viewer/train/windows/window_text.h"

namespace tarvelo::viewer {
namespace {

// Wrapped at the panel's edge: the panel is narrower than the longest lines.
void text(const std::string& line) { ImGui::TextWrapped("%s", line.c_str()); }

void disabled(const char* line) { wrapped_text(line, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled)); }

// Whether the route has an electrification network.
bool has_wire(const simulation::Electrification* electrification) {
  // The null test comes first, so callers may pass the bare pointer of a route that has no
  // electrification object. A true result also means the pointer can be dereferenced, and both
  // drawing methods below rely on that.
  return electrification && !electrification->node_entries.empty();
}

void note(const char* line) { flowing_text(line, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled)); }

// Rails is the row of the rails combo in draw_train_settings. Row 1, by the weather, is first
// replaced by the row the weather gives, so the switch sees a concrete rail state: weather 2
// becomes row 3 (wet), weather 1 becomes row 4 (snow), and other weather becomes row 2 (dry).
const char* rails_note(std::int32_t rails, std::uint8_t weather) {
  if (rails == 1) rails = weather == 2 ? 3 : weather == 1 ? 4 : 2;
  switch (rails) {
    case 0:
      return tr("(RTS's adhesion; no wheel slide limit by weather)");
    case 2:
      return tr("(now dry: adhesion 0.33 standing, 0.21 at 100 km/h)");
    case 3:
      return tr("(now wet: 0.65 of dry; the shoes get wet, braking dries them)");
    case 4:
      return tr("(now snow: 0.5 of dry; the shoes get wet, braking dries them)");
    case 5:
      return tr("(now ice: 0.35 of dry)");
    default:
      // Row 6, leaves, ends here, and so would a number outside the list. The caller clamps to
      // 0..6 before asking.
      return tr("(now leaves: 0.3 of dry)");
  }
}

}  // namespace

// Runs anew for each drawn frame. Each control edits a local copy of a value, and the copy is
// written back when the widget reports a change. Settings that a train keeps for itself are also
// handed to the trains that exist already, because writing the store alone does not call them.
void TrainModel::draw_train_settings() {
  ImGui::SeparatorText(tr("Train settings"));
  bool follows = following.camera_follows();
  if (ImGui::Checkbox(tr("Camera follows (V)"), &follows)) following.set_camera_follows(follows);
  const std::int64_t driven = driven_car_index();
  // The sign is tested before the cast: an index of -1 would otherwise become a huge unsigned car
  // number.
  const bool dll_driven = driven >= 0 && dll_car_flag(0, static_cast<std::uint64_t>(driven));
  // The EP switch belongs to the keyboard's own handles, so it is left out when a DLL drives the
  // car. SameLine stands inside the condition so that the next control does not slide up beside
  // the camera box when the switch is missing.
  if (keyboard.handles() && !dll_driven) {
    ImGui::SameLine();
    bool ep_brake = keyboard.handles()->ep_brake;
    if (ImGui::Checkbox(tr("EP brake (K)"), &ep_brake)) keyboard.set_ep_brake(ep_brake);
  }
  float sway = settings.body_sway_scale();
  // ImGui does not draw what follows "##" but still builds the widget's identity from it. The
  // slider therefore shows no label of its own, and label_aside draws the visible one.
  if (ImGui::SliderFloat((std::string("##") + tr("Body sway")).c_str(), &sway, 0.0f, 10.0f, "%.1f"))
    settings.set_body_sway_scale(sway);
  label_aside(tr("Body sway"));
  note(tr("(1 = RTS model; RTS shows it in the cab only)"));
  bool loops = sounds.random_loop_starts();
  if (wrapped_checkbox(tr("Car loops start at random points"), &loops)) sounds.set_random_loop_starts(loops);
  note(tr("(Tarvelo: identical loops on many cars do not add up in phase; RTS starts them together)"));

  // A stored value outside 1..4 is brought into range for the slider. The store keeps its old
  // value until the user moves the slider.
  int substeps = std::clamp(settings.coupler_substeps(), 1, 4);
  const bool substeps_changed =
      ImGui::SliderInt((std::string("##") + tr("Coupler sub-steps")).c_str(), &substeps, 1, 4, "%d");
  label_aside(tr("Coupler sub-steps"));
  if (substeps_changed) {
    settings.set_coupler_substeps(substeps);
    // Trains already made are told directly, so the change takes effect without loading them
    // again. A unit may have no train, hence the test.
    for (Unit& unit : units)
      if (unit.train) unit.train->set_coupler_substeps(static_cast<std::uint32_t>(substeps));
  }
  note(substeps == 1 ? tr("(RTS)") : tr("(experimental)"));

  bool realistic_air = settings.realistic_air();
  if (wrapped_checkbox(tr("Realistic air (Tarvelo)"), &realistic_air)) {
    settings.set_realistic_air(realistic_air);
    for (Unit& unit : units)
      if (unit.train) unit.train->set_realistic_air(realistic_air ? 1 : 0);
  }
  // The first text needs a player's train that was asked for realistic air and does not have it
  // active. The order of the tests matters: an empty unit list must stop the chain before
  // player_unit() is called, and a missing train before it is dereferenced.
  note(realistic_air && !units.empty() && player_unit().train && !player_unit().train->scripted_air_active()
           ? tr("(the player's train keeps RTS air: its DLL's valve is made for it)")
           : tr("(off: RTS model; flow along the pipe, 483 / 292 / 305 distributors, 280 m/s emergency wave, "
                "the "
                "shoes' friction by speed)"));

  // The row number is the stored setting, and kAirNotes below is indexed by the same number, so
  // both arrays must keep the same order and length. This one is built in each frame because its
  // texts are already translated, while kAirNotes holds the untranslated keys and is translated
  // where it is shown.
  const char* dll_air[] = {tr("RTS air (their valves are made for it)"),
                           tr("the DLL's valve, its УР into the realistic air"),
                           tr("Tarvelo valve over Brakes.dll (experimental)")};
  // The clamp also protects the kAirNotes[air] lookup below from a stored number outside 0..2.
  int air = std::clamp(settings.dll_air(), 0, 2);
  ImGui::SetNextItemWidth(330.0f);
  const bool air_changed = ImGui::Combo("##dll_air", &air, dll_air, 3);
  label_aside(tr("Trains with DLLs##dll_air"));
  if (air_changed) {
    settings.set_dll_air(air);
    // The new choice is set before the trains are asked for realistic air again, so that the
    // reload finds it. With realistic air off the trains are left alone. The local realistic_air
    // already holds a click made on its box in this same frame.
    set_dll_air(static_cast<std::uint8_t>(air));
    // The brake scripts are loaded again for the new valve.
    if (realistic_air)
      for (Unit& unit : units)
        if (unit.train) unit.train->set_realistic_air(1);
  }
  static const char* const kAirNotes[] = {
      "(as RTS: the DLL works RTS's pipe and triple valves)",
      "(the DLL keeps its valve, gauges and protections; the pipe follows its equalising reservoir, its EPK "
      "vents it)",
      "(the cab's 395 handle (BR_395ID1) works Tarvelo's valve; the equalising reservoir gauge shows it; "
      "Brakes.dll's EPK, KLUB and EP brake stay)"};
  note(realistic_air ? tr(kAirNotes[air]) : tr("(works with the realistic air on)"));

  // The row number is stored as the setting and is also the case number in rails_note, so a row
  // inserted in the middle would shift both the saved choices and the notes.
  const char* rails[] = {tr("as RTS (no weather)"),
                         tr("by the weather"),
                         tr("dry"),
                         tr("wet"),
                         tr("snow"),
                         tr("ice"),
                         tr("leaves")};
  int rail = std::clamp(settings.rail_setting(), 0, 6);
  ImGui::SetNextItemWidth(200.0f);
  const bool rail_changed = ImGui::Combo("##rails", &rail, rails, 7);
  label_aside(tr("Rails##rails"));
  if (rail_changed) settings.set_rail_setting(rail);
  // The local rail is passed rather than the stored setting, so the note fits a new choice in the
  // frame it is made.
  note(rails_note(rail, day.weather()));

  bool limit = settings.limit_brake_force();
  if (wrapped_checkbox(tr("Limit the brake force to real stock's (Tarvelo)"), &limit))
    settings.set_limit_brake_force(limit);
  note(limit ? tr("(with the realistic air: at most what real stock with its shoes gives; some "
                  "content brakes 3x harder and slides on dry rails)")
             : tr("(off: the brake force as the stock's files give it)"));

  bool distributor_stability = settings.distributor_stability();
  if (wrapped_checkbox(tr("Distributor stability in the RTS model (Tarvelo)"), &distributor_stability)) {
    settings.set_distributor_stability(distributor_stability);
    for (Unit& unit : units)
      if (unit.train) unit.train->set_distributor_stability(distributor_stability);
  }
  note(distributor_stability
           ? tr("(a slow pipe fall, as the stabiliser's, brakes nothing: 483 up to 0.3, 292 up to "
                "0.5 atm/min)")
           : tr("(off: as RTS, any pipe fall below the reservoir brakes, the stabiliser's slow "
                "one too)"));

  // These two boxes edit the electrification object itself through its pointer, not the settings
  // store. has_wire has made sure that the pointer is not null.
  if (has_wire(electrification.get())) {
    wrapped_checkbox(tr("pantographs can burn the wire"), &electrification->burning);
    ImGui::SameLine();
    wrapped_checkbox(tr("each engine its own voltage##line"), &electrification->engine_supply);
    // The note explains where the voltage comes from when the route has no supply sections. It is
    // left out while each engine brings its own voltage, and since the flag is read after its box,
    // ticking the box hides the note at once.
    if (electrification->mode != simulation::Electrification::sections && !electrification->engine_supply)
      note(electrification->mode == simulation::Electrification::one_supply
               ? tr("(the route's one supply type)")
           : electrification->mode == simulation::Electrification::engine_supply_only
               ? tr("(no .electrotype: the engine's own voltage, as RTS)")
               : tr("(the route is not electrified)"));
  }

  if (ImGui::TreeNode(tr("Cars and coupling"))) {
    const Unit& unit = player_unit();
    const auto& cars = unit.train->cars();
    // The train's simulated cars and the unit's own car list are read side by side by index. The
    // bound on unit.cars in the name below covers a unit list that is shorter, which shows "?"
    // instead.
    for (std::size_t i = 0; i < cars.size(); ++i) {
      // The wagon's name is content: a "%" in it is shown, not read.
      const std::string name = cars[i].type && i < unit.cars.size() ? car_label_name(unit.cars[i]) : "?";
      text(window_format("%2zu %s%s%s", {i + 1, name, cars[i].flipped ? tr(" (turned)") : "",
                                         cars[i].derailed ? tr(" DERAILED") : ""}));
      // A train of n cars has n - 1 couplings, so the last row gets no button.
      if (i + 1 >= cars.size()) continue;
      // The buttons all carry the same label, which ImGui also uses as their identity. The car
      // index pushed here keeps them apart, and the push must be matched by PopID.
      ImGui::PushID(static_cast<int>(i));
      // The number passed is the index of the first car behind the cut. The button under the third
      // row has i = 2 and asks for 3, which leaves cars 0 to 2 in front.
      if (ImGui::SmallButton(tr("uncouple here"))) requests.ask_uncouple(i + 1);
      ImGui::PopID();
    }
    if (units.size() > 1) {
      ImGui::Separator();
      for (std::size_t i = 1; i < units.size(); ++i) {
        const simulation::Train* train = units[i].train.get();
        // A unit without a train is skipped but keeps its number, so the shown cut number remains
        // the index in units.
        if (!train) continue;
        const auto& other = train->cars();
        // The figures come from the cut's first car. A train with no cars shows zeros, and
        // other[0] is then not touched.
        text(window_format(
            "Cut %zu: %zu cars, %.1f km/h, pipe %.2f atm%s",
            {i, other.size(), other.empty() ? 0.0 : core::kmh_of(double(other[0].speed)),
             other.empty() ? 0.0 : other[0].brake_pipe, train->any_derailed() ? tr(", derailed") : ""}));
      }
    }
    disabled(tr("Push gently into a cut with automatic couplers to couple; open couplers only push."));
    ImGui::TreePop();
  }
}

// Leaves early in three stages: no train at all, a remote unit for a player without a train, and a
// train off the track or without cars. What follows the last stage may therefore use cars.front()
// and cars.back() freely.
void TrainModel::draw_train_now() {
  if (units.empty() || !player_unit().train) return;
  const Unit& unit = player_unit();
  const simulation::Train& train = *unit.train;
  const auto& cars = train.cars();
  ImGui::SeparatorText(tr("The train now"));
  if (unit.remote) {
    text(tr("You have no train: the free camera (the dispatcher assigns one)"));
    return;
  }
  double mass = 0;
  // A car without a type counts as 1 kg, and so does one whose type gives less than that, so odd
  // content cannot bring a zero or negative mass into the sum. One car of 80000 kg and one without
  // a type show as 80 t.
  for (const simulation::TrainCar& car : cars) mass += car.type ? std::max(1.0, double{car.type->mass}) : 1.0;
  text(
      window_format("%s: %zu cars, %.0f m, %.0f t", {unit.name, cars.size(), train.length(), mass / 1000.0}));
  if (!train.network() || cars.empty()) {
    text(
        tr("Not on the track: put it with Track control (Ctrl+Shift+F7 or Ctrl+Alt+F7) or on a path start."));
    return;
  }
  const simulation::TrainCar& first = cars.front();
  text(window_format(
      "Speed %.1f km/h, acceleration %.2f m/s2%s",
      {core::kmh_of(double(first.speed)), first.acceleration, train.any_derailed() ? tr("  DERAILED") : ""}));
  const std::int64_t driven = driven_car_index();
  const bool dll_driven = driven >= 0 && dll_car_flag(0, static_cast<std::uint64_t>(driven));
  if (dll_driven) {
    text(tr("The locomotive DLL drives it: its handles are in the cab."));
    // The setting alone does not decide the text. While the train's scripted air is not active the
    // RTS air is named, even if the setting is 2; with it active, 2 names the Tarvelo valve and
    // the other choices the DLL's.
    const char* air = !train.scripted_air_active() ? tr("the DLL's valve, RTS air") : tr("the DLL's valve");
    if (train.scripted_air_active() && settings.dll_air() == 2) air = tr("Tarvelo valve over Brakes.dll");
    // An empty result means that the car gives no such pressure. The line then says so instead of
    // showing a zero that could be read as an empty reservoir.
    const std::optional<float> er = car_equalising_pressure(unit, static_cast<std::uint64_t>(driven));
    text(er ? window_format("Equalising reservoir %.2f atm (%s)", {*er, air})
            : window_format("Equalising reservoir: its DLL does not give it (%s)", {air}));
  } else if (keyboard.handles()) {
    const simulation::DriverHandles& h = *keyboard.handles();
    text(window_format("Throttle %u/%u  reverser %s  brake %s  independent %.1f atm",
                       {h.notch, h.notch_count, reverser_name(h.reverser), brake_valve_name(h.valve_position),
                        h.independent}));
    text(window_format("Equalising reservoir %.2f atm (II keeps %.1f)", {h.equalising, h.running_pressure}));
    if (h.ep_brake)
      text(window_format("EP brake: demand %.2f atm (VE/V apply, III/IV hold, I/II release)", {h.ep_demand}));
  }
  text(window_format("Pipe %.2f  cylinder %.2f  aux %.2f  main reservoir %.2f atm",
                     {first.brake_pipe, first.brake_cylinder, first.aux_reservoir, first.main_reservoir}));
  // These keys are listed while the keyboard works the train itself, with neither legacy DLLs
  // running nor a native plugin present.
  if (keyboard.handles() && !dlls.running() && !plugin.present()) {
    disabled(tr("Horn Space, bell B, sander X, pantographs P, doors Y (left) and U (right)"));
    std::string active;
    if (toggles.horn()) append_list_item(active, "horn");
    if (toggles.bell()) append_list_item(active, "bell");
    if (keyboard.handles()->sanding) append_list_item(active, "sanding");
    if (toggles.pantographs_lowered()) append_list_item(active, "pantographs lowered");
    // The door sides are passed as numbers here: 2 for the left, 1 for the right.
    if (toggles.doors_open(2)) append_list_item(active, "left doors open");
    if (toggles.doors_open(1)) append_list_item(active, "right doors open");
    if (!active.empty()) text(active);
  }
  if (plugin.present())
    text(window_format("Native plugin: %s (the cab's keys and mouse)", {plugin.plugin()->name()}));
  // Pull and push are compared by size, so -120000 N and 80000 N give 120 kN as the worst. Forces
  // that are not finite are skipped, as a single infinite one would hide the real figures.
  double worst = 0;
  for (const simulation::TrainCar& car : cars)
    if (std::isfinite(car.coupler_force)) worst = std::max(worst, std::abs(double{car.coupler_force}));
  if (has_wire(electrification.get())) {
    // Counts just the engines that pass the test in the loop, so the number shown is not the car's
    // place in the train. With such engines as the first and fifth cars, the fifth is shown as 2.
    std::size_t number = 0;
    for (const simulation::TrainCar& car : cars) {
      // Takes the address of the engine definition held in the car's type, without a copy. Wagons
      // and cars without a type give null.
      const formats::EngineDefinition* engine = car.type && car.type->engine ? &*car.type->engine : nullptr;
      if (!engine || engine->type != 0) continue;
      ++number;
      // Current times burn time is the heat that counts as 100 %. With 2000 A and 10 s the rating
      // is 20000, and a heat of 5000 shows as 25 %. A rating of zero takes the last branch below,
      // which keeps it out of the division.
      const float rating = engine->max_line_current * engine->line_current_burn_time;
      // After a burn the heat field is read as seconds counted towards 60: a value of 45 leaves 15
      // s to cool, and a value past 60 shows 0.
      if (car.wire_burnt)
        text(window_format("Car %zu: the wire burnt, %.0f s to cool",
                           {number, std::max(0.0f, 60.0f - car.wire_heat)}));
      else if (rating > 0)
        text(window_format("Car %zu: line current %.0f A, wire heat %.0f %%",
                           {number, car.pantograph_current, car.wire_heat / rating * 100.0f}));
      else
        text(window_format("Car %zu: line current %.0f A", {number, car.pantograph_current}));
    }
    const auto [voltage, frequency] = line_supply.supply();
    // Written as a negated comparison so that a voltage that is not a number also counts as no
    // voltage. Otherwise the frequency picks the line: 25000 V at 50 Hz shows as 25.0 kV AC, and
    // 3000 V at 0 Hz as 3.00 kV DC.
    if (!(voltage > 0))
      text(tr("Overhead line: no voltage (pantographs down, no wire or a dead section)"));
    else if (frequency > 0)
      text(window_format("Overhead line: %.1f kV AC %.0f Hz", {voltage / 1000.0f, frequency}));
    else
      text(window_format("Overhead line: %.2f kV DC", {voltage / 1000.0f}));
  }
  text(window_format("Last car: pipe %.2f cylinder %.2f; worst coupler %.0f kN",
                     {cars.back().brake_pipe, cars.back().brake_cylinder, worst / 1000.0}));
  text(window_format(
      "Joints %zu, junctions %zu%s; coupler breaks %zu, derailments %zu",
      {step_counts.joints(), step_counts.junctions(), step_counts.end_of_track() ? tr(", END OF TRACK") : "",
       step_counts.coupler_breaks(), step_counts.derailments()}));
  text(
      tr("Home / End: throttle  Page Up / Page Down: reverser  ]: brake valve towards VI, [: towards I (hold "
         "[ in I)  . / ,: independent more / less"));
}

}  // namespace tarvelo::viewer
