// The speed-recorder tape: started and stopped on a locomotive, its status, and its share of each
// simulation step (the line of each second, then the brake log's row).
#include <cstdio>
#include <ctime>
#include <system_error>

#include "tarvelo/trainplugin/legacy_consist.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"
#include "tarvelo/viewer/train/train_view.h"
#include "tarvelo/viewer/train/windows/car_number_label.h"

namespace tarvelo::viewer {
namespace {

std::tm local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm out{};
  localtime_r(&now, &out);
  return out;
}

}  // namespace

bool TrainView::start_tape(std::size_t unit, std::size_t car) {
  if (unit >= units.size() || car >= units[unit].cars.size()) return false;
  const ViewCar& c = units[unit].cars[car];
  const std::filesystem::path folder = settings_folder_cached() / "RTS_TAPES";
  // A plain file of that name stays as it is; the open below then fails and says so.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!tape.open(folder, car_label_name(c), local_now())) {
    status_text = trf("the tape cannot be written: %s", tape.path().string().c_str());
    tape_car = 0;
    return false;
  }
  tape_car = c.id;
  tape_signal_distance = 0;
  open_brake_log();
  const std::string label = car_number_label(c);
  status_text = trf("tape rolling: %s, file %s", label.c_str(), tape.path().filename().string().c_str());
  std::fprintf(stderr, "tape: rolling on car %zu (%s) into %s\n", car + 1, label.c_str(),
               tape.path().string().c_str());
  std::fflush(stderr);
  return true;
}

void TrainView::stop_tape(const char* reason) {
  if (!tape.is_open()) return;
  const std::size_t lines = static_cast<std::size_t>(tape.lines());
  const std::string name = tape.path().filename().string();
  tape.close();
  brake_log.reset();
  tape_car = 0;
  status_text = reason ? trf("tape stopped (%s): %s, %zu lines", reason, name.c_str(), lines)
                       : trf("tape stopped: %s, %zu lines", name.c_str(), lines);
  std::fprintf(stderr, "tape: stopped, %zu lines in %s\n", lines, tape.path().string().c_str());
  std::fflush(stderr);
}

void TrainView::toggle_tape() {
  if (tape.is_open()) {
    stop_tape();
    return;
  }
  const std::int64_t car = driven_car_index();
  const ViewCar* driven = car >= 0 ? &player_unit().cars[static_cast<std::size_t>(car)] : nullptr;
  if (driven && (driven->engine || (driven->definition && driven->definition->engine))) {
    start_tape(0, static_cast<std::size_t>(car));
    return;
  }
  status_text = tr("the tape records a locomotive: drive one first");
}

void TrainView::tape_status() {
  if (!tape.is_open()) return;
  if (const auto found = find_tape_car())
    status_text =
        trf("the tape records %s", car_number_label(units[found->first].cars[found->second]).c_str());
}

void TrainView::take_dll_tape_request() {
  if (!legacy_dlls || !legacy_dlls->consist || units.empty()) return;
  // The host's tape values: asked, restart, and the car (negative: stop).
  const trainplugin::ControlChange request = legacy_dlls->consist->take_control_change();
  if (!request.pending) return;
  if (request.holder < 0) {
    stop_tape(tr("by the locomotive's DLL"));
    return;
  }
  const Unit& player = player_unit();
  const auto car = static_cast<std::size_t>(request.holder);
  if (player.dll_group != 0 || car >= player.cars.size()) return;
  if (tape.is_open() && tape_car == player.cars[car].id && !request.taken) return;
  start_tape(0, car);
}

void TrainView::write_tape_step() {
  if (!tape.is_open()) return;
  const auto found = find_tape_car();
  if (!found) {
    stop_tape(tr("the locomotive is gone"));
    return;
  }
  if (!units[found->first].train) return;
  if (tape.due(kStepSeconds)) tape.write(write_tape_line(found->first, found->second));
  update_brake_log(kStepSeconds);
}

}  // namespace tarvelo::viewer
