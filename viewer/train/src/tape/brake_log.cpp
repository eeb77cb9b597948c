// The brake log beside the tape: opened with it, a row every half second of simulated time and at
// every change of the driver's controls, each flushed so that it can be read while it grows.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/train_model.h"
#include "tape/train_tape.h"
#include "tarvelo/core/speed_units.h"
#include "tarvelo/formats/signals/signal_config.h"
#include "tarvelo/simulation/brakes/brake_valve.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/trainplugin/dll_air_setting.h"
#include "tarvelo/trainplugin/legacy_consist.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"
#include "tarvelo/viewer/train/text/log_text.h"

namespace tarvelo::viewer {
namespace {

constexpr double kRowPeriod = 0.5;  // s
// Sums of 0.05 s steps drift by a few ulps; the half-second beat must not slip a step for that.
constexpr double kBeatSlack = 1e-6;
constexpr std::uint32_t kDllOutputValid = 0x20;
constexpr char kBom[] = "\xEF\xBB\xBF";

const char* rail_name(std::uint8_t code) {
  static constexpr const char* kNames[] = {"RTS", "сухие", "мокрые", "снег", "лёд", "листва"};
  // Codes past the table are shown like code 0.
  return code < 6 ? kNames[code] : "RTS";
}

std::string time_cell(double time_of_day) {
  // A time that is not finite counts as 0, and others wrap into one day: 90061.7 gives 3661 and so
  // 01:01:01, while -1 gives 86399 and so 23:59:59.
  long t = static_cast<long>(std::floor(std::isfinite(time_of_day) ? time_of_day : 0.0)) % 86400;
  if (t < 0) t += 86400;
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", t / 3600, t % 3600 / 60, t % 60);
  return text;
}

// The valve as the row shows it.
struct ValveReading {
  // The -1 values stay when neither a DLL nor the driver's handles can tell the valve.
  std::int32_t position = -1;
  std::int32_t state = -1;
  float reducer = 0;
  std::int32_t combined = 0;
  bool block_367_off = true;
};

// The row's cells, joined by ";".
struct Row {
  std::string text;
  bool started = false;
  void cell(std::string_view value) {
    // A flag and not a test for empty text: after an empty first cell the separator is still
    // needed, or the columns would shift.
    if (started) text += ';';
    started = true;
    text += value;
  }
  void number(double value, int precision) { cell(fixed_text(value, precision)); }
  void optional_number(std::optional<double> value, int precision) {
    // A missing value still writes its empty cell, which keeps the later ones in their columns.
    cell(value ? fixed_text(*value, precision) : std::string());
  }
};

}  // namespace

void TrainTape::open_brake_log() {
  // The old log is closed first, so when the new file cannot be opened there is no log at all and
  // update_brake_log returns at once.
  brake_log_.reset();
  brake_log_path_ = brake_log_path_for(log_.path());
  // Binary mode keeps the line ends as the rows write them; a file already there is overwritten.
  BrakeLogStream file(std::fopen(brake_log_path_.c_str(), "wb"));
  if (!file) {
    std::fprintf(stderr, "brake log: cannot write %s\n", brake_log_path_.string().c_str());
    std::fflush(stderr);
    return;
  }
  std::fwrite(kBom, 1, 3, file.get());
  brake_log_ = std::move(file);
  brake_log_time_ = 0;
  // A countdown of 0 makes the first update write a row without waiting half a second.
  brake_log_countdown_ = 0;
  brake_log_last_ = BrakeLogControls{};
  // With no cars remembered, the first row finds its watched cars changed and writes the header
  // before itself.
  brake_log_cars_.clear();
  std::fprintf(stderr, "brake log: %s\n", brake_log_path_.string().c_str());
  std::fflush(stderr);
}

void TrainTape::update_brake_log(TrainModel& model, double dt) {
  if (!brake_log_) return;
  const auto found = find_car(model);
  if (!found) return;
  const auto [unit, car] = *found;
  const ViewUnit& u = model.units[unit];
  if (!u.train || car >= u.train->cars().size()) return;
  const simulation::Train& train = *u.train;
  const simulation::TrainCar& recorded = train.cars()[car];
  // Reached only once the car is found, so the log's clock stands still while there is no car to
  // record.
  brake_log_time_ += dt;
  brake_log_countdown_ -= dt;

  const dllhost::UnitOutput* dll = model.dll_car_flag(unit, car) ? model.dll_car_output(unit, car) : nullptr;
  // An output can be there without its valid bit. Its cells then stay empty, and the handles may
  // stand in for it.
  const bool dll_valid = dll && (dll->loco_flags & kDllOutputValid);
  // The handles describe only the driven car of the first Unit; for any other car they would
  // record someone else's controls.
  const bool handles_drive =
      model.keyboard.handles() && unit == 0 && static_cast<std::int64_t>(car) == model.driven_car_index();

  ValveReading valve;
  if (dll_valid) {
    if (model.dlls.running() && model.dlls.set()->consist) {
      const trainplugin::CabBrakeReading reading =
          model.dlls.set()->consist->cab_reading(static_cast<std::uint64_t>(u.dll_group), car);
      valve = {reading.valve_position, reading.valve_switch_state, reading.reducer_pressure,
               reading.combined_mode, reading.valve_367_off};
    }
  } else if (handles_drive) {
    // The handles know one position, which serves as both position and state.
    valve.position = valve.state = model.keyboard.handles()->valve_position;
  }

  const simulation::ControllerOutputs* record = train.car_outputs(car);
  BrakeLogControls now;
  now.crane = valve.position;
  now.ep_brake = record && (record->valve_flags[0] & 2) ? 1 : 0;
  // Rounded to tenths so that small drift makes no rows: 3.12 and 3.14 both become 3.1 and count
  // as unchanged. Without a record it is -1.
  now.aux_target = record ? std::round(record->independent_target * 10.0f) / 10.0f : -1.0f;
  now.emergency = record && record->emergency ? 1 : 0;
  // The host's output record carries no controller or reverser: a DLL car shows 0 for both.
  now.controller = 0;
  now.reverser = 0;
  if (!dll_valid && handles_drive) {
    now.controller = static_cast<std::int32_t>(model.keyboard.handles()->notch);
    now.reverser = model.keyboard.handles()->reverser;
  }

  std::string events;
  const BrakeLogControls& last = brake_log_last_;
  // A crane of -2 stands for no earlier reading: the row then says only that the log begins,
  // instead of naming every control as changed.
  if (last.crane == -2) {
    append_log_item(events, "начало");
  } else {
    if (now.crane != last.crane)
      append_log_item(events,
                      "кран " + (now.crane == -1 ? std::string("?") : valve_position_name(now.crane)));
    if (now.ep_brake != last.ep_brake) append_log_item(events, now.ep_brake ? "ЭПТ вкл" : "ЭПТ выкл");
    if (now.aux_target != last.aux_target) append_log_item(events, "вспом " + fixed_text(now.aux_target, 1));
    if (now.emergency != last.emergency)
      append_log_item(events, now.emergency ? "экстренное" : "экстренное снято");
    if (now.controller != last.controller)
      append_log_item(events, "контроллер " + std::to_string(now.controller));
    if (now.reverser != last.reverser) append_log_item(events, "реверс " + std::to_string(now.reverser));
  }
  // Must come before the next line: last refers to brake_log_last_ itself, so after the assignment
  // nothing would differ.
  const bool changed = now != last;
  brake_log_last_ = now;
  const bool due = brake_log_countdown_ <= kBeatSlack;
  if (due) {
    // The period is added, not set, so that the beat does not drift; a row written for a change
    // leaves it alone. After a long step, say 0.2 left and dt 2, the sum is -1.3 and the countdown
    // starts afresh at 0.5: one row, not a burst to catch up.
    brake_log_countdown_ += kRowPeriod;
    if (brake_log_countdown_ <= kBeatSlack) brake_log_countdown_ = kRowPeriod;
  }
  if (!changed && !due) return;

  std::vector<std::uint64_t> watched = brake_log_watched_cars(train.cars().size());
  // The columns depend on which cars are watched, so a change of them writes a new header in the
  // middle of the file, ahead of the first row it describes.
  if (watched != brake_log_cars_) {
    brake_log_cars_ = std::move(watched);
    write_brake_log_header();
  }

  // Empty without signals on the route or without a valid state, and both signal cells are then
  // empty.
  const std::optional<simulation::NextSignal> next = [&]() -> std::optional<simulation::NextSignal> {
    if (!model.route.signals()) return std::nullopt;
    const simulation::NextSignal state = model.route.signals()->train_state(train);
    return state.valid ? std::optional(state) : std::nullopt;
  }();
  const std::optional<double> km = model.speed_limits ? model.speed_limits->ordinate(train) : std::nullopt;
  const std::optional<float> er = model.car_equalising_pressure(u, car);
  const std::shared_ptr<trainplugin::DllAirSetting> air =
      model.dlls.running() && model.dlls.set()->consist ? model.dlls.set()->consist->air_setting() : nullptr;

  double traction = 0, braking = 0, wetness = 0, hottest = 0, lowest = 99, highest = 0;
  unsigned sliding = 0, burning = 0;
  for (const simulation::TrainCar& c : train.cars()) {
    traction += c.traction;
    braking += c.brake_force;
    // Either cylinder can press the shoes, so the higher of the two stands for the car in the
    // lowest and highest values.
    const double cylinder = std::max(c.brake_cylinder, c.independent_cylinder);
    lowest = std::min(lowest, cylinder);
    highest = std::max(highest, cylinder);
    for (const simulation::BogieShoes& shoes : c.shoes) {
      // Sliding and burning count sets of shoes, not cars: one car can add more than one.
      sliding += shoes.sliding ? 1 : 0;
      burning += shoes.on_fire ? 1 : 0;
      wetness += shoes.wetness;
      hottest = std::max(hottest, double{shoes.temperature});
    }
  }
  const std::size_t cars = train.cars().size();
  std::size_t emergency_cars = 0;
  if (train.scripted_air_active())
    for (const simulation::DistributorSlot& slot : train.state().distributors)
      emergency_cars += slot.emergency;

  // The cells have no names here, so their order and number must match what write_brake_log_header
  // writes.
  Row row;
  row.cell(time_cell(model.day.time_of_day()));
  row.number(brake_log_time_, 2);
  row.cell(events);
  // The speed is that of the train's first car, whichever car is recorded.
  row.number(cars ? core::kmh_of(double{train.cars()[0].speed}) : 0.0, 2);
  row.optional_number(km, 3);
  row.cell(next ? formats::signal_aspect_name(static_cast<formats::SignalAspect>(next->aspect)) : "");
  row.optional_number(next ? std::optional(next->distance) : std::nullopt, 0);
  row.cell(train.scripted_air_active() ? "реалистичный" : "RTS");
  row.cell(!dll ? "-" : air && air->mode == 2 ? "кран tarvelo" : air && air->mode == 1 ? "кран DLL" : "RTS");
  row.cell(valve_position_name(valve.position));
  row.cell(std::to_string(valve.state));
  // A reducer pressure of 0 is taken as not known and leaves the cell empty.
  row.optional_number(valve.reducer > 0 ? std::optional<double>(valve.reducer) : std::nullopt, 1);
  row.cell(!dll_valid            ? ""
           : valve.combined == 1 ? "двойная тяга"
           : valve.combined == 2 ? "экстренное"
                                 : "нормальное");
  row.cell(!dll_valid ? "" : valve.block_367_off ? "выкл" : "вкл");
  // Nor does it carry the ALSN's state: both cells stay empty.
  row.cell("");
  row.cell("");
  row.optional_number(record ? std::optional<double>(record->independent_target) : std::nullopt, 3);
  row.cell(now.ep_brake ? "1" : "0");
  row.optional_number(record ? std::optional<double>(record->ep_target) : std::nullopt, 3);
  row.optional_number(er ? std::optional<double>(*er) : std::nullopt, 3);
  row.cell(now.emergency ? "1" : "0");
  row.cell(std::to_string(emergency_cars));
  row.number(recorded.main_reservoir, 3);
  row.optional_number(record ? std::optional<double>(record->compressor_rate) : std::nullopt, 4);
  row.number(traction / 1000.0, 1);
  row.number(braking / 1000.0, 1);
  row.cell(std::to_string(now.controller));
  row.cell(std::to_string(now.reverser));
  const auto dll_number = [&](double value, int precision) {
    row.optional_number(dll_valid ? std::optional(value) : std::nullopt, precision);
  };
  // The arguments are worked out before the lambda looks at dll_valid, so each needs its own test
  // for a null output.
  dll_number(dll ? dll->block.equalising_pressure : 0.0f, 3);
  dll_number(dll ? dll->block.pipe_rate : 0.0f, 3);
  dll_number(dll ? dll->block.shared_value : 0.0f, 3);
  dll_number(dll ? dll->block.independent_target : 0.0f, 3);
  row.cell(dll_valid ? std::to_string(dll->block.flags) : std::string());
  row.number(lowest, 3);
  row.number(highest, 3);
  row.cell(rail_name(train.settings().rail_condition));
  row.cell(std::to_string(sliding));
  // The mean over two sets of shoes per car: a sum of 4 over 4 cars gives 4 / 8 = 0.5.
  row.number(cars ? wetness / (2.0 * double(cars)) : 0.0, 3);
  row.number(hottest, 1);
  row.cell(std::to_string(burning));

  const bool scripted = train.scripted_air_active();
  // Five cells for each watched car, in the order of the list the header was written from. The
  // numbers index the cars unchecked, so the list must have been made for this train's length, as
  // it is above.
  for (const std::uint64_t k : brake_log_cars_) {
    const simulation::TrainCar& c = train.cars()[k];
    row.number(c.brake_pipe, 3);
    row.number(c.aux_reservoir, 3);
    // Cars without such a chamber, and all cars when the scripted air is off, leave the cell empty
    // but keep it.
    const bool chamber = scripted && c.type && (c.type->brakes.equipment & 0x5) != 0 &&
                         simulation::car_brake_kind(*c.type) == 0;
    row.optional_number(chamber ? std::optional<double>(c.control_chamber) : std::nullopt, 3);
    row.number(c.brake_cylinder, 3);
    row.number(c.independent_cylinder, 3);
  }
  row.text += "\r\n";

  std::FILE* file = brake_log_.get();
  // The flush is part of the test: fwrite may only fill the buffer, so a full disk can show up
  // first when it is written out.
  const bool written = std::fwrite(row.text.data(), 1, row.text.size(), file) == row.text.size() &&
                       std::fflush(file) == 0 && !std::ferror(file);
  if (!written) {
    // A full disk: said once, and the log ends here; the tape rolls on.
    std::fprintf(stderr, "brake log: cannot write %s\n", brake_log_path_.string().c_str());
    std::fflush(stderr);
    // Closing the log here makes the next update return at its first line.
    brake_log_.reset();
  }
}

}  // namespace tarvelo::viewer
