// The signal view's frame: taking the load result without waiting, building the signal system
// and its look-up tables once, and stepping it in fixed 0.05 s steps on its own accumulator.

#include "tarvelo/viewer/scenes/signals/signal_view.h"

#include "tarvelo/renderer/device/async_tasks.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/trains/train.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace tarvelo::viewer {
namespace {

// Each frame takes over the finished background load, builds the signal system from it once, and
// then advances it in fixed steps of 0.05 s. Until the system exists, a frame only records the eye
// and the player's train and polls the load. Lamp textures are uploaded once, as soon as a sprite
// renderer and the load result are both there. Frame time gathers in an accumulator that carries
// the remainder to the next frame, and signals passed are counted after each step.
constexpr double kStep = 0.05;
constexpr float kLongestFrame = 0.25f;

bool on_track(const simulation::Train* train) { return train && train->network(); }

}  // namespace

void SignalView::update(float dt, simulation::Train* player, std::span<simulation::Train* const> trains,
                        const glm::vec3& eye_in) {
  eye = eye_in;
  player_train = on_track(player) ? player : nullptr;

  if (!system && renderer::task_ready(load_task)) {
    // A task that threw comes back as an error record: the frame never sees the exception.
    loaded = std::make_unique<Loaded>(renderer::take_task_result(load_task));
    if (!loaded->error.empty()) {
      status = "signals: " + loaded->error;
      std::fprintf(log, "%s\n", status.c_str());
      std::fflush(log);
      return;
    }
    build_system();
  }
  if (!system) return;

  // The sprite renderer may come later than the load, so this is tried each frame until both
  // exist. The loader lower-cased the names used as keys here, so look-ups need lower case too.
  if (sprites && !textures_uploaded && loaded) {
    textures_uploaded = true;
    for (const auto& [name, image] : loaded->light_textures) {
      const renderer::Rgba8Image upload{image.width, image.height, &image.pixels, nullptr};
      sprite_textures[name] = static_cast<int32_t>(sprites->add_texture(upload));
      texture_widths[name] = static_cast<int32_t>(image.width);
    }
  }

  // A slow frame counts as at most 0.25 s, which is five steps: after a 1 s stall the other 0.75 s
  // are dropped instead of being caught up in a burst.
  accumulator += static_cast<double>(std::min(dt, kLongestFrame));
  std::vector<simulation::Train*> stepped;
  for (simulation::Train* train : trains)
    if (on_track(train)) stepped.push_back(train);
  while (accumulator >= kStep) {
    accumulator -= kStep;
    system->step(stepped, kStep);
    for (const simulation::PassedSignal& pass : system->take_pending()) {
      const auto aspect = static_cast<formats::SignalAspect>(pass.aspect);
      // Aspects 0 and 1 count as danger, the same limit that turns a signal's label red.
      const bool danger = pass.aspect <= 1;
      ++passed;
      if (danger) ++passed_at_danger;
      last_passed = formats::signal_aspect_name(aspect);
      last_passed_at_danger = danger;
      if (danger) {
        std::fprintf(log, "train passed a signal at %s\n", formats::signal_aspect_name(aspect));
        std::fflush(log);
      }
    }
  }
}

// Hands the list over once: a second call returns an empty one, as does a call before the load is
// in.
std::vector<formats::UnreadableWorldTile> SignalView::take_unreadable_tiles() {
  return loaded ? std::exchange(loaded->unreadable_tiles, {}) : std::vector<formats::UnreadableWorldTile>{};
}

// Needs a load result without an error. Update calls it once, while the system is still null.
void SignalView::build_system() {
  system = std::make_unique<simulation::SignalSystem>(network, loaded->config, loaded->scripts,
                                                      loaded->signal_objects);
  // Both callbacks go in before the first step below, so that step can already use them.
  if (train_distance) system->set_first_callback(train_distance);
  if (driven_train) system->set_second_callback(driven_train);

  const auto& items = network.database().items;
  const auto& units = loaded->units.units;
  const std::map<uint32_t, uint32_t> matched =
      formats::match_signal_units(network.database(), loaded->units, 30.0);
  std::vector<bool> used(units.size(), false);
  std::map<uint32_t, std::string> item_names;
  for (const auto& [item_index, unit_index] : matched) {
    if (item_index >= items.size() || unit_index >= units.size()) continue;
    const formats::TrackItem& item = items[item_index];
    name_labels.push_back({{item.tile_x, item.tile_z, item.x, item.y, item.z}, units[unit_index].name});
    used[unit_index] = true;
    item_names[item_index] = units[unit_index].name;
  }
  // Units matched to a track item were labelled at the item's position; the unmatched ones with a
  // name are labelled at their own.
  for (size_t u = 0; u < units.size(); ++u)
    if (!used[u] && !units[u].name.empty())
      name_labels.push_back(
          {{units[u].tile_x, units[u].tile_z, units[u].x, units[u].y, units[u].z}, units[u].name});
  // When several heads of one signal have a named item, the last head in the list gives the signal
  // its name.
  for (const simulation::SignalHead& head : system->heads) {
    const auto name = item_names.find(head.track_item);
    if (name != item_names.end()) object_names[head.signal] = name->second;
  }
  for (uint32_t i = 0; i < system->signals.size(); ++i) {
    const formats::WorldObjectPlacement& p = system->signals[i].placement;
    object_index[{p.tile_x, p.tile_z, p.uid}] = i;
  }

  status = "signals: " + std::to_string(system->signals.size()) + " objects, " +
           std::to_string(system->heads.size()) + " heads, " +
           std::to_string(compiled_script_count(loaded->scripts.get())) + " scripts";
  std::fprintf(log, "%s\n", status.c_str());
  if (loaded->scripts)
    for (const std::string& message : loaded->scripts->messages) std::fprintf(log, "  %s\n", message.c_str());
  std::fflush(log);

  // A first step without trains, outside the accumulator, runs the heads even when this frame is
  // shorter than one step.
  system->step({}, kStep);
}

}  // namespace tarvelo::viewer
