// The exchange of each simulation step, the host's texts, and what the train sounds read of the
// last reply.
#include <cstdio>

#include "tarvelo/core/printf_text.h"
#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/trainplugin/dll_air_setting.h"
#include "tarvelo/trainplugin/utf16_text.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"

namespace tarvelo::viewer {

// Gives the entered car's index, or -1 when there is no consist or no car was entered.
std::int64_t LegacyDlls::driven_unit() const {
  if (!consist || consist->entered_unit() == trainplugin::LegacyConsist::NO_UNIT) return -1;
  return static_cast<std::int64_t>(consist->entered_unit());
}

// As an argument -1 means the driven car. If none is driven the answer is still -1, so the callers
// test for u >= 0 before they turn it into an unsigned index.
std::int64_t LegacyDlls::resolve_unit(std::int64_t unit) const { return unit == -1 ? driven_unit() : unit; }

const dllhost::UnitOutput* LegacyDlls::output_of(std::int64_t unit) const {
  const std::int64_t u = resolve_unit(unit);
  return consist && u >= 0 ? consist->unit_output(static_cast<std::uint64_t>(u)) : nullptr;
}

const formats::InteriorDetails* LegacyDlls::interior_of(std::int64_t unit) const {
  const std::int64_t u = resolve_unit(unit);
  return consist && u >= 0 ? consist->unit_settings(static_cast<std::uint64_t>(u)) : nullptr;
}

void LegacyDlls::take_consist_log() {
  if (!consist) return;
  const std::string text = consist->take_log();
  if (text.empty()) return;
  // The host's lines also go to the log, where a player's report or a failed test shows them.
  std::fprintf(stderr, "dll host: %s%s", text.c_str(), text.ends_with('\n') ? "" : "\n");
  std::fflush(stderr);
  take_host_text(text);
}

// Trailing line ends are cut and a text of nothing else is dropped. A text of several lines stays
// one message. Past kMessageLimit the oldest go, so messages.back() is the newest, as
// watch_dll_start() expects.
void LegacyDlls::take_host_text(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  if (text.empty()) return;
  messages.emplace_back(text);
  while (messages.size() > kMessageLimit) messages.pop_front();
}

// Shortens a fault line to the file name and the reason. "DLL C:\dlls\loco.dll: init failed; the
// DLL is switched off" becomes "loco.dll: init failed". The colon of the drive does not end the
// path, as no space follows it.
std::string short_dll_fault(std::string_view line) {
  if (line.starts_with("DLL ")) line.remove_prefix(4);
  // The path ends at the first ": " after its last separator.
  const std::size_t slash = line.find_last_of("\\/", line.find(": "));
  const std::size_t name = slash == std::string_view::npos ? 0 : slash + 1;
  std::string text(line.substr(name));
  constexpr std::string_view kTail = "; the DLL is switched off";
  if (text.ends_with(kTail)) text.resize(text.size() - kTail.size());
  return text;
}

namespace {

// Once for each unit whose DLL the host switched off, and once when the host itself stops.
void tell_stops(LegacyDlls& set, bool host_stopped) {
  trainplugin::LegacyConsist& consist = *set.consist;
  if (host_stopped) {
    if (set.host_stop_told) return;
    // This flag also ends watch_dll_start(), which would otherwise add a second notice that the
    // DLLs did not start.
    set.host_stop_told = true;
    const std::string why = consist.host_status_text();
    set.stop_notices.push_back({"The locomotive DLLs stopped: " + why + ". The train is braked.",
                                trf("The locomotive DLLs stopped: %s. The train is braked.", why.c_str())});
    return;
  }
  for (const trainplugin::LegacyConsist::SwitchedOff& off : consist.take_switched_off()) {
    const std::string why = off.fault.empty() ? "it failed" : short_dll_fault(off.fault);
    // Units count from 0, the cars named to the player from 1: unit 0 is car 1.
    const std::size_t car = off.unit + 1;
    constexpr const char* kText = "The locomotive DLL of car %zu was switched off: %s. The train is braked.";
    set.stop_notices.push_back({core::printf_text(kText, car, why.c_str()), trf(kText, car, why.c_str())});
  }
}

}  // namespace

// One step's exchange with the host, and the sorting of its reply by train and car. The caller
// owns triggers, and a null train keeps its place with an empty record.
void poll_legacy_host(LegacyDlls& set, const std::vector<const simulation::Train*>& trains,
                      std::vector<LegacyDlls::TrainTriggers>& triggers) {
  // Emptied before anything can fail, so that a step without a reply does not sound the last
  // step's triggers again.
  triggers.assign(trains.size(), {});
  if (!set.consist) return;
  trainplugin::LegacyConsist& consist = *set.consist;
  if (!consist.exchange(0.05, trains, set.world)) {
    set.take_consist_log();
    const bool stopped = !consist.host_running();
    // One line for the host's end, not one a frame.
    if (stopped && !set.host_stop_told)
      set.take_host_text(std::string(tr("the DLL host stopped: ")) + consist.host_status_text());
    // After the text above, because tell_stops() sets host_stop_told, and the text is taken only
    // while that is unset.
    tell_stops(set, stopped);
    return;
  }
  // A single DLL can be switched off while the exchange itself succeeds, so this is asked after a
  // good reply too.
  tell_stops(set, false);
  for (std::size_t i = 0; i < trains.size(); ++i) {
    if (!trains[i]) continue;
    LegacyDlls::TrainTriggers& record = triggers[i];
    const std::size_t cars = trains[i]->cars().size();
    // All cars get their lists before the first output is read: an event of one car can add to the
    // exterior list of a car further on. A car without output keeps empty lists.
    record.exterior.resize(cars);
    record.cab.resize(cars);
    record.aux.resize(cars);
    for (std::size_t j = 0; j < cars; ++j) {
      const dllhost::UnitOutput* output = consist.group_output(i, j);
      if (!output) continue;
      record.exterior[j].insert(record.exterior[j].end(), output->sound_triggers.begin(),
                                output->sound_triggers.end());
      record.cab[j].insert(record.cab[j].end(), output->cab_sound_triggers.begin(),
                           output->cab_sound_triggers.end());
      std::vector<std::vector<std::int32_t>>& aux = record.aux[j];
      if (aux.size() < output->aux_sounds.size()) aux.resize(output->aux_sounds.size());
      for (std::size_t a = 0; a < output->aux_sounds.size(); ++a)
        aux[a].insert(aux[a].end(), output->aux_sounds[a].triggers.begin(),
                      output->aux_sounds[a].triggers.end());
      for (const dllhost::UnitEvent& event : output->events) {
        if (!event.text.empty()) set.take_host_text(trainplugin::utf16_to_utf8(event.text));
        // This event sounds along the whole train and not just at the car that raised it: an
        // argument of 7 in a train of three cars puts 7 into all three exterior lists.
        if (event.code == 5 && event.argument != 0)
          for (std::vector<std::int32_t>& car : record.exterior) car.push_back(event.argument);
      }
    }
  }
  set.take_consist_log();
}

// Points into the consist's own output, so nothing is copied. Null when the car has no output or
// the item lies past its last auxiliary sound.
const std::uint32_t* LegacyDlls::car_output_item(std::uint64_t group, std::uint64_t car,
                                                 std::uint64_t item) const {
  const dllhost::UnitOutput* output = consist ? consist->group_output(group, car) : nullptr;
  if (!output || item >= output->aux_sounds.size()) return nullptr;
  return output->aux_sounds[item].values.values;
}

// Null until the DLL reports itself ready, so the sounds do not read a block it has not begun to
// fill. -1 asks for the driven car.
const std::uint32_t* LegacyDlls::cab_sound_outputs(std::int64_t unit) const {
  const dllhost::UnitOutput* output = output_of(unit);
  return output && output->dll_ready ? output->cab_sound_block.values : nullptr;
}

const std::uint32_t* LegacyDlls::car_sound_values(std::uint64_t group, std::uint64_t car) const {
  const dllhost::UnitOutput* output = consist ? consist->group_output(group, car) : nullptr;
  return output && output->dll_ready ? output->sound_block.values : nullptr;
}

float LegacyDlls::scan_distance() const { return consist ? consist->look_ahead_request() : 0.0f; }

// The offsets hold one entry more than there are trains: 0, 3, 5 are two trains, of three and two
// cars. The test for empty keeps the subtraction from wrapping below zero.
std::size_t LegacyDlls::dll_host_train_count() const {
  if (!consist || consist->group_offsets().empty()) return 0;
  return consist->group_offsets().size() - 1;
}

// The setting is shared with the consist, and TrainDlls::cab_record() reads the mode back from it.
// Without a consist or a setting the call changes nothing.
void LegacyDlls::set_dll_air(std::uint8_t mode) {
  if (!consist) return;
  if (const std::shared_ptr<trainplugin::DllAirSetting> air = consist->air_setting()) air->mode = mode;
}

}  // namespace tarvelo::viewer
