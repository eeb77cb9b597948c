// The car information window: the whole train in a few lines, or its cars fifteen a page with
// their pressures, forces and warnings, and the popup that opens the car menu at a picked car.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "core/train_model.h"
#include "tarvelo/core/speed_units.h"
#include "tarvelo/simulation/brakes/brake_valve.h"
#include "tarvelo/simulation/track/speed_limits.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/windows/car_number_label.h"
#include "tarvelo/viewer/train/windows/window_text.h"
#include "windows/train_windows.h"

namespace tarvelo::viewer {
namespace {

// This page length has to equal the constant of the same name in car_info_pages.cpp:
// cycle_car_info_pages moves the first car on by that one, while the table below ends its page by
// this one. With unequal values cars would be skipped or shown twice between pages.
constexpr std::size_t kCarsPerPage = 15;
// How far ahead the next limit is looked for. The limits window uses the same reach, so both
// windows name the same next limit.
constexpr double kLimitReach = 3000.0;

void text(const std::string& line) { ImGui::TextUnformatted(line.c_str()); }

// Moves on by one column and writes there, so the order of the calls in a row decides which header
// a value lands under.
void cell(const std::string& line) {
  ImGui::TableNextColumn();
  ImGui::TextUnformatted(line.c_str());
}

// Either of the two equipment flags is enough, but the car's brake kind must also be 0. A car
// without a definition answers false before anything is read from it.
bool has_control_chamber(const formats::WagonDefinition* definition) {
  using formats::BrakeEquipment;
  return definition &&
         (definition->brakes.equipment & (BrakeEquipment::triple_valve | BrakeEquipment::ep_brake)) &&
         simulation::car_brake_kind(*definition) == 0;
}

}  // namespace

// Draws one of two contents in the same window: the whole-train summary, which returns early, or
// the speed line, the page of cars and the totals. Each way out passes through end_saved_window,
// because ImGui wants End even when Begin returned false.
void TrainWindows::draw_car_info_window(TrainModel& model, ViewUnit& unit) {
  const simulation::Train& train = *unit.train;
  const auto& cars = train.cars();
  const ImGuiIO& io = ImGui::GetIO();
  // A display size of 0 is taken as 1, so the margins below can be divided by it. On a display
  // 1920 wide the 10 pixel margin becomes about 0.0052.
  const float width = io.DisplaySize.x > 0 ? io.DisplaySize.x : 1.0f;
  const float height = io.DisplaySize.y > 0 ? io.DisplaySize.y : 1.0f;
  if (!begin_saved_window("##car_info", hud_car_info_, 10.0f / width, 60.0f / height)) {
    end_saved_window();
    return;
  }
  const bool first_unit = &unit == &model.player_unit();
  // For a train other than the player's this is -1, which equals no car index, so the equalising
  // column shows dashes there.
  const std::int64_t driven = first_unit ? model.driven_car_index() : -1;

  if (all_cars_info_) {
    std::size_t passenger = 0, freight = 0, engines = 0;
    for (const simulation::TrainCar& car : cars) {
      // A car without a type joins none of the three counts but is still in cars.size(), so the
      // counts can add up to less than the units shown.
      if (!car.type) continue;
      // The engine is tested before the wagon type: a carriage that has an engine counts as an
      // engine and not as passenger stock.
      if (car.type->engine)
        ++engines;
      else if (car.type->type == formats::WagonType::carriage)
        ++passenger;
      else
        ++freight;
    }
    text(window_format(
        "Overall: mass %.1f t, length %.0f m, units %zu (passenger %zu, freight %zu, engines %zu)",
        {train.total_mass() / 1000.0, train.length(), cars.size(), passenger, freight, engines}));
    if (driven >= 0 && static_cast<std::size_t>(driven) < cars.size()) {
      const simulation::TrainCar& car = cars[static_cast<std::size_t>(driven)];
      const std::optional<float> er = model.car_equalising_pressure(unit, static_cast<std::uint64_t>(driven));
      text(window_format("Driven car %zu: pipe %.2f  equalising %s  cylinder %.2f atm",
                         {driven + 1, car.brake_pipe, er ? window_format("%.2f", {*er}) : std::string("-"),
                          car.brake_cylinder}));
    }
    // Counts cars, not chocks: a car with several under it adds one.
    const auto chocked =
        std::count_if(cars.begin(), cars.end(), [](const auto& car) { return car.chocks != 0; });
    if (chocked > 0) text(window_format("Chocks under %zu cars", {chocked}));
    end_saved_window();
    return;
  }

  // The speed line.
  const double speed = cars.empty() ? 0.0 : cars[0].speed;
  // The first car's motion stands for the whole train's; a train without cars shows zeros.
  const double acceleration = cars.empty() ? 0.0 : cars[0].acceleration;
  simulation::SpeedLimit limit;
  std::optional<double> ordinate;
  // Without speed limits the ordinate stays empty and the limit keeps its initial value, and the
  // lines below still print.
  if (model.speed_limits) {
    const auto category = static_cast<simulation::TrainCategory>(model.limit_category(unit));
    limit = model.speed_limits->evaluate(train, category, kLimitReach);
    ordinate = model.speed_limits->ordinate(train);
  }
  const double in_force = model.speed_limits ? model.speed_limits->in_force(limit, 0.0f) : 0.0;
  // A next limit of zero or less means there is none ahead, and the word replaces both the speed
  // and the distance.
  const std::string next =
      limit.next > 0
          ? window_format("%.0f km/h in %.0f m", {core::kmh_of(double(limit.next)), limit.next_distance})
          : std::string(tr("none"));
  text(
      window_format("Overall: speed %.2f km/h, acceleration %.3f m/s2, limit %.0f km/h, next limit %s, km %s",
                    {core::kmh_of(double(speed)), acceleration, core::kmh_of(double(in_force)), next,
                     kilometre_text(ordinate)}));

  // The train may have become shorter since the page was chosen, so the first car is pulled back
  // into it. With car_info_first_ at 30 and 40 cars the rows are 30 to 39; with 20 cars left,
  // first becomes 19 and one row is drawn. An empty train gives 0 and 0, hence no rows.
  const std::size_t first = std::min(car_info_first_, cars.empty() ? 0 : cars.size() - 1);
  const std::size_t end = std::min(first + kCarsPerPage, cars.size());
  const std::optional<std::pair<std::size_t, std::size_t>> tape_at = model.tape.find_car(model);
  // The distance from the start of the units' storage is the index, so `unit` must be an element
  // of model.units and not a copy.
  const std::size_t unit_index = static_cast<std::size_t>(&unit - model.units.data());
  const bool scripted = train.scripted_air_active();
  // Twelve columns: the eleven headers and the untitled one for flags. Both the car rows and the
  // total row must fill twelve cells, or the later values slide under the wrong header.
  if (ImGui::BeginTable("##car_pages", 12, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
    for (const char* header : {"No.", "Car", "t", "Pipe", "Equalising", "Aux", "Control ch.", "Cyl.",
                               "Force, kN", "Brake, kN", "Coupler, kN (- squeezed)"})
      ImGui::TableSetupColumn(tr(header));
    // ImGui hides a label from "##" on, so this column has an id but no visible title.
    ImGui::TableSetupColumn("##flags");
    ImGui::TableHeadersRow();
    for (std::size_t i = first; i < end; ++i) {
      const simulation::TrainCar& car = cars[i];
      ImGui::TableNextRow();
      cell(window_format("%02zu", {i + 1}));
      // The name as the consist spells it (the reader lower-cases the wagon's own); content, so it
      // goes out as it is, never as a format.
      cell(car.type && i < unit.cars.size() ? car_label_name(unit.cars[i]) : std::string("?"));
      // The test refers to the item drawn last, so it has to follow the name's cell directly. The
      // pick keeps the train's id and the car's index rather than pointers, as it outlives this
      // frame.
      if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) car_pick_ = CarPick{train.id(), i, true};
      cell(window_format("%.1f", {car.mass() / 1000.0}));
      cell(window_format("%.2f", {car.brake_pipe}));
      const std::optional<float> er =
          static_cast<std::int64_t>(i) == driven ? model.car_equalising_pressure(unit, i) : std::nullopt;
      cell(er ? window_format("%.2f", {*er}) : std::string("-"));
      cell(window_format("%.2f", {car.aux_reservoir}));
      // The chamber's pressure is shown just while scripted air is active and the car has such a
      // chamber; otherwise a dash avoids passing off an unused value as a reading.
      cell(scripted && has_control_chamber(car.type) ? window_format("%.2f", {car.control_chamber})
                                                     : std::string("-"));
      // The independent brake's pressure takes the cell when it is the higher one by more than
      // 0.005, half of the last printed digit. So 1.503 against 1.500 stays unmarked, while 1.51
      // against 1.50 gets "(ind.)".
      cell(car.independent_cylinder > car.brake_cylinder + 0.005f
               ? window_format("%.2f (ind.)", {car.independent_cylinder})
               : window_format("%.2f", {car.brake_cylinder}));
      cell(window_format("%.1f", {car.traction / 1000.0}));
      cell(window_format("%.1f", {car.brake_force / 1000.0}));
      // The force belongs to the coupler between this car and the next, so the last car has a
      // dash.
      cell(i + 1 < cars.size() ? window_format("%.0f", {car.coupler_force / 1000.0}) : std::string("-"));
      CarFlagExtras extras;
      // The tape's place is a pair of unit index and car index; both must match, since the same
      // car index occurs in other trains too.
      extras.tape = tape_at && tape_at->first == unit_index && tape_at->second == i;
      // A locomotive DLL's brake reaches the car through its controller's output.
      if (model.dll_car_flag(unit_index, i))
        if (const simulation::ControllerOutputs* out = train.car_outputs(i))
          extras.dll_brake_kn = out->dynamic_brake / 1000.0f;
      cell(car_flags_text(car, extras));
    }
    // The whole train.
    double mass = 0, traction = 0, braking = 0, pulled = 0, squeezed = 0;
    // These hold car numbers counted from 1, which leaves 0 to mean that no such coupler was
    // found.
    std::size_t pulled_at = 0, squeezed_at = 0;
    // Runs over the whole train and not just the page, so the total row is the same on each page.
    for (std::size_t i = 0; i < cars.size(); ++i) {
      mass += cars[i].mass();
      traction += cars[i].traction;
      braking += cars[i].brake_force;
      if (i + 1 >= cars.size()) continue;
      const double force = cars[i].coupler_force;
      // A positive force pulls and a negative one squeezes. Couplers of 50000, -80000 and 20000 N
      // give most pulled 50 kN at No. 1 and squeezed 80 kN at No. 2. Of equal forces the one
      // nearer the front is kept.
      if (force > pulled) pulled = force, pulled_at = i + 1;
      if (-force > squeezed) squeezed = -force, squeezed_at = i + 1;
    }
    ImGui::TableNextRow();
    cell("=");
    cell(window_format("whole train, %zu cars", {cars.size()}));
    cell(window_format("%.0f", {mass / 1000.0}));
    // Blank cells for the five pressure columns, from the pipe to the cylinder, which have no
    // meaningful sum.
    for (int i = 0; i < 5; ++i) cell("");
    cell(window_format("%.1f", {traction / 1000.0}));
    cell(window_format("%.1f", {braking / 1000.0}));
    cell(pulled_at == 0 && squeezed_at == 0
             ? std::string("-")
             : window_format("most pulled %.0f (No. %zu), squeezed %.0f (No. %zu)",
                             {pulled_at ? pulled / 1000.0 : NAN, pulled_at,
                              squeezed_at ? squeezed / 1000.0 : NAN, squeezed_at}));
    cell("");
    ImGui::EndTable();
  }

  // The popup opens in this window's own stack of ids, where it is drawn.
  if (car_pick_ && car_pick_->requested) {
    // Cleared so that the popup is opened once per click; left set, it would open again on each
    // frame and could not be dismissed. The pick itself stays, because the popup's lines need its
    // train and car.
    car_pick_->requested = false;
    ImGui::OpenPopup("##f5_car_pick");
  }
  if (ImGui::BeginPopup("##f5_car_pick")) {
    if (car_pick_) {
      text(window_format("car %zu", {car_pick_->car + 1}));
      const struct {
        const char* label;
        std::uint8_t kind, end;
      } choices[] = {{"Bogie towards the train's head", CarPart::kBogie, CarPart::kFront},
                     {"Bogie towards the train's tail", CarPart::kBogie, CarPart::kRear},
                     {"Coupling towards the head", CarPart::kCoupling, CarPart::kFront},
                     {"Coupling towards the tail", CarPart::kCoupling, CarPart::kRear}};
      for (const auto& choice : choices)
        if (ImGui::Selectable(tr(choice.label))) {
          // The menu reads the pick, so it is opened before the reset. The break then leaves the
          // loop, as no later choice may touch the emptied pick.
          model.car_menu.open(choice.kind, car_pick_->train, car_pick_->car, choice.end);
          car_pick_.reset();
          break;
        }
    }
    ImGui::EndPopup();
  }

  // Again summed over all the cars, whichever page is shown.
  double grade = 0, resistance = 0;
  for (const simulation::TrainCar& car : cars) {
    grade += car.grade_force;
    resistance += car.resistance;
  }
  text(window_format("Whole train: grade %.1f kN (+ pulls to the rear), resistance %.1f kN",
                     {grade / 1000.0, resistance / 1000.0}));
  // Takes the corrected first car and not car_info_first_, so the range printed agrees with the
  // rows above.
  const CarPageRange page = car_page_range(first, cars.size());
  text(window_format("F5: next page (%zu-%zu of %zu)  Shift+F5: the whole train",
                     {page.first, page.last, cars.size()}));
  end_saved_window();
}

}  // namespace tarvelo::viewer
