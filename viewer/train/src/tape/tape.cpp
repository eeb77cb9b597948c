// The speed-recorder tape: started and stopped on a locomotive, its status, and its share of each
// simulation step (the line of each second, then the brake log's row).
#include <cstdio>
#include <ctime>
#include <system_error>

#include "core/train_model.h"
#include "tape/train_tape.h"
#include "tarvelo/trainplugin/legacy_consist.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"
#include "tarvelo/viewer/train/windows/car_number_label.h"

namespace tarvelo::viewer {

std::tm TrainTape::local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm out{};
  // The reentrant form fills the caller's struct, so no static buffer is shared with other
  // threads.
  localtime_r(&now, &out);
  return out;
}

// The car is looked up by its id each time, since its Unit and index can change while the tape
// rolls. The indexes returned hold only until the trains are changed again.
std::optional<std::pair<std::size_t, std::size_t>> TrainTape::find_car(const TrainModel& model) const {
  if (car_ == 0) return std::nullopt;
  for (std::size_t u = 0; u < model.units.size(); ++u)
    for (std::size_t c = 0; c < model.units[u].cars.size(); ++c)
      if (model.units[u].cars[c].id == car_) return std::pair{u, c};
  return std::nullopt;
}

bool TrainTape::start(TrainModel& model, std::size_t unit, std::size_t car) {
  // Bad indexes return before anything is touched, so a tape that is already rolling goes on.
  if (unit >= model.units.size() || car >= model.units[unit].cars.size()) return false;
  const ViewCar& c = model.units[unit].cars[car];
  const std::filesystem::path folder = settings_folder_cached() / "RTS_TAPES";
  // A plain file of that name stays as it is; the open below then fails and says so.
  std::error_code ec;
  // The overload with an error code does not throw, which leaves the open below as the single
  // place where a failure is handled.
  std::filesystem::create_directories(folder, ec);
  if (!log_.open(folder, car_label_name(c), local_now())) {
    model.windows.show_message(trf("the tape cannot be written: %s", log_.path().string().c_str()));
    // With the id cleared, find_car finds nothing until a later start succeeds.
    car_ = 0;
    return false;
  }
  car_ = c.id;
  // A distance left from an earlier recording must not appear in the new tape's lines before a
  // signal is seen.
  signal_distance_ = 0;
  open_brake_log();
  const std::string label = car_number_label(c);
  model.windows.show_message(
      trf("tape rolling: %s, file %s", label.c_str(), log_.path().filename().string().c_str()));
  std::fprintf(stderr, "tape: rolling on car %zu (%s) into %s\n", car + 1, label.c_str(),
               log_.path().string().c_str());
  std::fflush(stderr);
  return true;
}

// Does nothing when no tape is open, so callers need not check first. It ends both logs and
// forgets the car together.
void TrainTape::stop(TrainModel& model, const char* reason) {
  if (!log_.is_open()) return;
  // The count and the name are taken before the close, so the messages below do not depend on what
  // it leaves of them.
  const std::size_t written = static_cast<std::size_t>(log_.lines());
  const std::string name = log_.path().filename().string();
  log_.close();
  brake_log_.reset();
  car_ = 0;
  model.windows.show_message(reason ? trf("tape stopped (%s): %s, %zu lines", reason, name.c_str(), written)
                                    : trf("tape stopped: %s, %zu lines", name.c_str(), written));
  std::fprintf(stderr, "tape: stopped, %zu lines in %s\n", written, log_.path().string().c_str());
  std::fflush(stderr);
}

void TrainTape::toggle(TrainModel& model) {
  if (log_.is_open()) {
    stop(model);
    return;
  }
  const std::int64_t car = model.driven_car_index();
  // A negative index means that no car is driven, and it must be ruled out before the cast to an
  // unsigned index.
  const ViewCar* driven = car >= 0 ? &model.player_unit().cars[static_cast<std::size_t>(car)] : nullptr;
  // Either the car's own engine or the one in its definition makes it a locomotive.
  if (driven && (driven->engine || (driven->definition && driven->definition->engine))) {
    start(model, 0, static_cast<std::size_t>(car));
    return;
  }
  model.windows.show_message(tr("the tape records a locomotive: drive one first"));
}

void TrainTape::tell_status(TrainModel& model) {
  if (!log_.is_open()) return;
  if (const auto found = find_car(model))
    model.windows.show_message(
        trf("the tape records %s", car_number_label(model.units[found->first].cars[found->second]).c_str()));
}

void TrainTape::take_dll_request(TrainModel& model) {
  if (model.units.empty()) return;
  // The host's tape values: asked, restart, and the car (negative: stop).
  const trainplugin::ControlChange request = model.dlls.take_control_change();
  if (!request.pending) return;
  // The sign is tested before the cast below, which would turn a negative holder into a huge
  // index.
  if (request.holder < 0) {
    stop(model, tr("by the locomotive's DLL"));
    return;
  }
  const ViewUnit& player = model.player_unit();
  const auto car = static_cast<std::size_t>(request.holder);
  if (player.dll_group != 0 || car >= player.cars.size()) return;
  // A repeated request for the car already being recorded is ignored unless it asks for a restart,
  // so the file is not begun anew. With the tape on car 2, a plain request for car 2 does nothing,
  // while one for car 3 moves the recording there.
  if (log_.is_open() && car_ == player.cars[car].id && !request.taken) return;
  start(model, 0, car);
}

void TrainTape::write_step(TrainModel& model) {
  if (!log_.is_open()) return;
  // Searched anew in each step, so the tape follows its car into another Unit and stops only when
  // no Unit holds that id.
  const auto found = find_car(model);
  if (!found) {
    stop(model, tr("the locomotive is gone"));
    return;
  }
  // A Unit without a simulated train has nothing to record: the step is skipped and the tape stays
  // open.
  if (!model.units[found->first].train) return;
  // The check gets the length of each step that comes this far, whether or not a line is written.
  // The brake log below is updated in each of them too, not just when a line is due.
  if (log_.due(kStepSeconds)) log_.write(line(model, found->first, found->second));
  update_brake_log(model, kStepSeconds);
}

}  // namespace tarvelo::viewer
