/*
 * Runs the level crossings among the loaded objects: whether trains make them warn or close, how
 * far gates and signals have moved, and what they sound like. Each update first matches the
 * crossings to the objects, then records the nearest train for each track item, then decides every
 * crossing from those records and plays its sound. The road states and part poses read by other
 * code come from the last update. A crossing whose object is no longer listed loses its state and
 * starts afresh if it comes back.
 */
#include "tarvelo/viewer/scenes/roads/crossing_view.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "tarvelo/audio/clip_cache.h"
#include "tarvelo/audio/sound_file.h"
#include "tarvelo/core/finite.h"
#include "tarvelo/formats/sound/sound_script.h"
#include "tarvelo/simulation/track/look_ahead.h"

namespace tarvelo::viewer {

namespace {

// Bounds how early a train can be noticed: at 20 m/s, 2000 m is 100 s ahead, beyond the default
// warning time of 60 s.
constexpr double kLookAheadMetres = 2000;
constexpr size_t kLookAheadItems = 64;
constexpr float kSoundRange = 1500;

bool is_level_crossing(const formats::TrackItem& item) {
  return item.kind == formats::TrackItemKind::LevelCrossing;
}

// A value the tile gave as no number, or as an infinity, keeps its default.
using core::finite_or;

// Only text is lowered, so prefix must be given in lower case.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// Looks at the first animation only and takes the highest position or rotation key of the nodes
// driving this part. Without such keys it gives 0, which holds the part at frame 0.
float last_key_frame(const formats::ShapeModel& shape, int32_t part) {
  uint32_t last = 0;
  if (shape.animations.empty()) return 0;
  for (const formats::ShapeAnimNode& node : shape.animations.front().nodes) {
    if (node.matrix != part) continue;
    for (const auto& key : node.position_keys) last = std::max(last, key.frame);
    for (const auto& key : node.rotation_keys) last = std::max(last, key.frame);
  }
  return float(last);
}

renderer::PartOverride posed(int32_t part, float frame) {
  renderer::PartOverride entry;
  entry.part = part;
  entry.frame = frame;
  return entry;
}

// Adapts a SoundSource to the CrossingSound interface, so run_sound treats script sounds and those
// from a custom maker alike.
class ScriptSound final : public CrossingSound {
 public:
  explicit ScriptSound(std::unique_ptr<audio::SoundSource> source) : source_(std::move(source)) {}
  void update(float dt, const audio::SoundInputs& inputs, audio::VoiceSink& sink) override {
    source_->update(dt, inputs, sink);
  }
  void stop_all(audio::VoiceSink& sink) override { source_->stop_all(sink); }

 private:
  std::unique_ptr<audio::SoundSource> source_;
};

}  // namespace

// Gives nothing for a train that is on no network or has no cars; the speed is read from the first
// car, which therefore has to exist.
std::optional<CrossingTrain> crossing_train_of(const simulation::Train& train) {
  if (!train.network() || train.cars().empty()) return std::nullopt;
  CrossingTrain ends;
  ends.front = train.front();
  ends.rear = train.rear();
  ends.length = train.length();
  ends.speed = train.cars().front().speed;
  return ends;
}

std::vector<renderer::PartOverride> crossing_part_overrides(const formats::ShapeModel& shape, float gate,
                                                            float signal_phase) {
  std::vector<renderer::PartOverride> overrides;
  for (size_t i = 0; i < shape.matrices.size(); ++i) {
    const std::string& name = shape.matrices[i].name;
    const int32_t part = int32_t(i);
    if (starts_with_nocase(name, "gate"))
      overrides.push_back(posed(part, gate * last_key_frame(shape, part)));
    else if (starts_with_nocase(name, "signal"))
      overrides.push_back(posed(part, signal_phase * last_key_frame(shape, part)));
  }
  // Reached when no part name matched: every part with position or rotation keys in the first
  // animation then follows the gate.
  if (!overrides.empty() || shape.animations.empty()) return overrides;
  for (const formats::ShapeAnimNode& node : shape.animations.front().nodes) {
    if (node.matrix < 0 || (node.position_keys.empty() && node.rotation_keys.empty())) continue;
    overrides.push_back(posed(node.matrix, gate * last_key_frame(shape, node.matrix)));
  }
  return overrides;
}

// The crossing sound script, looked for once in the view's life.
struct CrossingView::SoundScriptState {
  // The clip cache sits beside the script so that all crossings of the view share loaded clips.
  explicit SoundScriptState(std::shared_ptr<const core::Vfs> vfs) : clips(std::move(vfs)) {}
  audio::ClipCache clips;
  std::shared_ptr<const formats::SoundScript> script;
  core::VirtualPath path;
  bool searched = false;
};

CrossingView::CrossingView(std::shared_ptr<const core::Vfs> vfs, core::VirtualPath route_folder,
                           const simulation::TrackNetwork* network, CrossingSoundMaker sounds)
    : vfs_(vfs),
      route_folder_(route_folder),
      network_(network),
      tiles_(vfs, route_folder),
      sounds_(std::move(sounds)),
      script_(std::make_unique<SoundScriptState>(vfs)) {}

// SoundScriptState is complete only in this source file, and destroying a unique_ptr to it needs
// the complete type.
CrossingView::~CrossingView() = default;

// Reduces the trains to their ends and passes them to the other overload. Null trains and those
// without a network or cars are left out.
void CrossingView::update(float dt, std::span<const renderer::LoadedObject> objects,
                          std::span<const simulation::Train* const> trains, const glm::vec3& camera,
                          audio::VoiceSink* sink, float outside) {
  std::vector<CrossingTrain> ends;
  ends.reserve(trains.size());
  for (const simulation::Train* train : trains)
    if (train)
      if (std::optional<CrossingTrain> e = crossing_train_of(*train)) ends.push_back(std::move(*e));
  update(dt, objects, std::span<const CrossingTrain>(ends), camera, sink, outside);
}

void CrossingView::update(float dt, std::span<const renderer::LoadedObject> objects,
                          std::span<const CrossingTrain> trains, const glm::vec3& camera,
                          audio::VoiceSink* sink, float outside) {
  // Marks and sweeps: flags are cleared, set again for each object still loaded, and crossings
  // left unmarked are removed below.
  for (auto& [key, crossing] : crossings_) crossing.seen = false;
  for (const renderer::LoadedObject& object : objects) {
    if (object.kind != formats::kWorldLevelCr) continue;
    const WorldObjectKey key{object.world_tile_x, object.world_tile_z, uint32_t(object.uid)};
    auto at = crossings_.find(key);
    if (at == crossings_.end()) {
      // The placement record is looked up when a crossing is first met and then copied. If there
      // is none, no entry is made, so the lookup is tried again next update.
      const formats::WorldObjectPlacement* record = tiles_.find(key, formats::kWorldLevelCr);
      if (!record) continue;
      at = crossings_.emplace(key, Crossing{}).first;
      at->second.object = *record;
    }
    at->second.seen = true;
    at->second.position = glm::vec3(object.transform[3]);
  }
  for (auto at = crossings_.begin(); at != crossings_.end();) {
    if (at->second.seen) {
      ++at;
      continue;
    }
    // Voices are stopped before the erase destroys the sound that started them.
    if (at->second.sound && sink) at->second.sound->stop_all(*sink);
    at = crossings_.erase(at);
  }

  // Has to come before decide, which reads the approaches recorded under this update's mark.
  mark_trains(trains);
  road_states_.clear();
  for (auto& [key, crossing] : crossings_) {
    decide(crossing, dt);
    if (sink) run_sound(crossing, dt, camera, *sink, outside);
    // Triggers last for one update. Clearing them without a sink as well keeps old ones from
    // piling up and all sounding later.
    crossing.pending_triggers.clear();
  }
}

// Keeps the nearest find per item. A slot with an old mark counts as empty and is overwritten,
// which saves clearing the table every update. A train 300 m off at 20 m/s is stored as {15, 300};
// one standing on the crossing, {0, -1}, replaces it, and a later find at 100 m does not.
void CrossingView::record(uint32_t item, float time, float distance) {
  if (item >= approaches_.size()) approaches_.resize(size_t(item) + 1);
  ApproachSlot& slot = approaches_[item];
  if (slot.mark != approach_mark_) {
    slot = {Approach{time, distance}, approach_mark_};
  } else if (distance < slot.approach.distance) {
    slot.approach = Approach{time, distance};
  }
}

// The pointer leads into approaches_, so it holds only until record or mark_trains resizes that
// table.
const CrossingView::Approach* CrossingView::find_approach(uint32_t item) const {
  if (item >= approaches_.size() || approaches_[item].mark != approach_mark_) return nullptr;
  return &approaches_[item].approach;
}

void CrossingView::mark_trains(std::span<const CrossingTrain> trains) {
  // Mark 0 is that of no update; should the marks come round to it, every slot is emptied.
  if (++approach_mark_ == 0) {
    for (ApproachSlot& slot : approaches_) slot.mark = 0;
    approach_mark_ = 1;
  }
  // The mark has already advanced, so without a network every earlier approach is out of date.
  if (!network_) return;
  const size_t items = network_->database().items.size();
  if (approaches_.size() < items) approaches_.resize(items);
  const simulation::TrackItemPredicate crossing_item = is_level_crossing;
  for (const CrossingTrain& train : trains) {
    const float v = train.speed;
    // A look-ahead whose finds would not be recorded is not walked.
    if (train.front && v > 0) {
      const simulation::LookAhead ahead =
          simulation::look_ahead(*network_, train.front->node, train.front->offset, train.front->forward,
                                 kLookAheadMetres, crossing_item, kLookAheadItems);
      for (const simulation::LookAheadItem& found : ahead.items)
        record(found.item, float(found.distance / v), float(found.distance));
    }
    if (!train.rear) continue;
    // In reverse the rear leads, so the walk starts there against its heading, and -v makes the
    // time positive.
    if (v < 0) {
      const simulation::LookAhead behind =
          simulation::look_ahead(*network_, train.rear->node, train.rear->offset, !train.rear->forward,
                                 kLookAheadMetres, crossing_item, kLookAheadItems);
      for (const simulation::LookAheadItem& found : behind.items)
        record(found.item, float(found.distance / -v), float(found.distance));
    }
    // Walks the train's own length from rear to front, also when it stands still. Time 0 and
    // distance -1 mean "on the crossing" and beat any non-negative distance found by the other
    // walks.
    const simulation::LookAhead under =
        simulation::look_ahead(*network_, train.rear->node, train.rear->offset, train.rear->forward,
                               train.length, crossing_item, kLookAheadItems);
    for (const simulation::LookAheadItem& found : under.items) record(found.item, 0.0f, -1.0f);
  }
}

// Turns the recorded approaches into states, then moves the gate and lights. With the defaults, a
// train at 20 m/s and 1000 m is 50 s away and only warns; at 400 m it is 20 s away, under the 25 s
// limit, and also closes. A crossing with several tracks reacts if any one of them calls for it.
void CrossingView::decide(Crossing& crossing, float dt) {
  const formats::WorldObjectPlacement& object = crossing.object;
  const float closing_time = finite_or(object.crossing_parameters[0], 25);
  const float closing_distance = finite_or(object.crossing_parameters[1], 50);
  const float warning_time = finite_or(object.crossing_timing[0], 60);
  const float travel_time = finite_or(object.crossing_timing[2], 5);

  bool closing = false, warning = false;
  if (network_) {
    const std::vector<formats::TrackItem>& items = network_->database().items;
    for (const uint32_t id : object.track_items) {
      if (id >= items.size() || !is_level_crossing(items[id])) continue;
      const Approach* found = find_approach(id);
      if (!found || found->distance == 0) continue;
      const Approach& a = *found;
      closing = closing || a.time < closing_time || a.distance < closing_distance;
      warning = warning || a.time < warning_time;
    }
  }
  // The old flags are read here, before they are overwritten, so the triggers fire on a change
  // only: 3 when the crossing becomes active, 4 when it goes quiet. Going from warning to closing
  // raises neither.
  const bool active = closing || warning, was_active = crossing.closing || crossing.warning;
  if (active && !was_active) crossing.pending_triggers.push_back(3);
  if (!active && was_active) crossing.pending_triggers.push_back(4);
  crossing.closing = closing;
  crossing.warning = warning;

  // Road state is 0 for idle, 1 for warning or closing alone, and 2 for both.
  for (const uint32_t id : object.road_items) road_states_[id] = uint8_t(int(warning) + int(closing));

  const float target = closing ? 1.0f : 0.0f;
  // The gate crosses its full range in travel_time seconds: with 5 s and dt = 0.5 the step is 0.1,
  // ten updates. The floor of 0.1 s prevents division by zero and keeps a negative time from
  // reversing the motion.
  const float step = dt / std::max(0.1f, travel_time);
  crossing.gate = target > crossing.gate ? std::min(crossing.gate + step, target)
                                         : std::max(crossing.gate - step, target);

  // Half a range per second, so while warning the signal swings up for 2 s and down for 2 s,
  // turning round at 0 and 1.
  const float swing = dt * 0.5f;
  if (warning && crossing.signal_rising) {
    crossing.signal_phase = std::min(crossing.signal_phase + swing, 1.0f);
    if (crossing.signal_phase >= 1.0f) crossing.signal_rising = false;
  } else if (warning) {
    crossing.signal_phase = std::max(crossing.signal_phase - swing, 0.0f);
    if (crossing.signal_phase <= 0.0f) crossing.signal_rising = true;
  } else {
    // When the warning ends the phase sinks back to 0 instead of jumping, and the next warning
    // begins with a rise.
    crossing.signal_phase = std::max(crossing.signal_phase - swing, 0.0f);
    crossing.signal_rising = true;
  }
}

void CrossingView::run_sound(Crossing& crossing, float dt, const glm::vec3& camera, audio::VoiceSink& sink,
                             float outside) {
  const glm::vec3 d = crossing.position - camera;
  const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // The negated form also treats a NaN distance as out of range. The sound is stopped and
  // released, and built again when the camera returns.
  if (!(distance <= kSoundRange)) {
    if (crossing.sound) crossing.sound->stop_all(sink);
    crossing.sound.reset();
    return;
  }
  // A null result is not remembered per crossing, so this is tried each update while in range;
  // start_sound keeps its own note that the file search is done.
  if (!crossing.sound) crossing.sound = start_sound(crossing.object.uid);
  if (!crossing.sound) return;
  audio::SoundInputs inputs;
  inputs.values[1] = distance;
  inputs.camera = 0;
  inputs.position = {crossing.position.x, crossing.position.y, crossing.position.z};
  inputs.codes = crossing.pending_triggers;
  inputs.volume = outside;
  inputs.attenuate = true;
  crossing.sound->update(dt, inputs, sink);
}

// A custom maker replaces the script entirely, even if it returns null. Otherwise all crossings
// share one script, and each gets its own source with a seed derived from its uid.
std::unique_ptr<CrossingSound> CrossingView::start_sound(uint32_t uid) {
  if (sounds_) return sounds_(uid);
  SoundScriptState& s = *script_;
  if (!s.searched) {
    // Set before the search, so a route without a usable script is not searched again for every
    // crossing and update.
    s.searched = true;
    std::vector<core::VirtualPath> candidates;
    // The route's own script is tried first, then the common one. A file that is missing or loads
    // with an error passes the turn to the next.
    if (const auto sound = route_folder_.join("SOUND"))
      if (const auto own = sound->join("crossing.sms")) candidates.push_back(*own);
    if (const auto common = core::VirtualPath::parse("SOUND/crossing.sms")) candidates.push_back(*common);
    for (const core::VirtualPath& path : candidates) {
      if (!vfs_->exists(path)) continue;
      auto script = std::make_shared<formats::SoundScript>(formats::load_sound_script(*vfs_, path));
      if (!script->error.empty()) continue;
      s.script = std::move(script);
      s.path = path;
      break;
    }
  }
  if (!s.script) return nullptr;
  const formats::SoundGroup* group = s.script->pick_group(0);
  if (!group) return nullptr;
  // The loader captures this and travels with the sound source, so the sound must not outlive the
  // view. Clip names are resolved relative to the script that was found.
  audio::ClipLoader loader = [this](const std::string& name) -> std::shared_ptr<const audio::AudioClip> {
    SoundScriptState& state = *script_;
    const std::optional<core::VirtualPath> file = audio::resolve_sound_file(*vfs_, state.path, name);
    return file ? state.clips.get(*file) : nullptr;
  };
  return std::make_unique<ScriptSound>(
      std::make_unique<audio::SoundSource>(s.script, group, 0, std::move(loader), uid * 2654435761u));
}

// nullopt means there is nothing to say about this object: not a crossing, not yet tracked, or no
// model or shape at hand. An empty list means a known crossing whose shape has no moving parts.
std::optional<std::vector<renderer::PartOverride>> CrossingView::part_overrides(
    const renderer::LoadedObject& object, const renderer::ModelLibrary& models) const {
  if (object.kind != formats::kWorldLevelCr) return std::nullopt;
  const auto at =
      crossings_.find(WorldObjectKey{object.world_tile_x, object.world_tile_z, uint32_t(object.uid)});
  if (at == crossings_.end()) return std::nullopt;
  const renderer::RenderModel* model = models.find(object.model_path);
  if (!model) return std::nullopt;
  const std::shared_ptr<const formats::ShapeModel> shape = model->shape();
  if (!shape) return std::nullopt;
  return crossing_part_overrides(*shape, at->second.gate, at->second.signal_phase);
}

// Items that no tracked crossing controls read as 0, the same as an idle crossing.
uint8_t CrossingView::road_state(uint32_t id) const {
  const auto at = road_states_.find(id);
  return at == road_states_.end() ? 0 : at->second;
}

// Counts crossings told to close, even if their gates are still on the way down.
uint64_t CrossingView::closed_count() const {
  uint64_t closed = 0;
  for (const auto& [key, crossing] : crossings_) closed += crossing.closing ? 1 : 0;
  return closed;
}

// The crossings keep their state; the next update with a sink starts new sounds for those in
// range.
void CrossingView::stop_sounds(audio::VoiceSink& sink) {
  for (auto& [key, crossing] : crossings_) {
    if (crossing.sound) crossing.sound->stop_all(sink);
    crossing.sound.reset();
  }
}

// Returns a copy, so unlike the pointer from find_approach it stays valid after the next update.
std::optional<CrossingView::Approach> CrossingView::approach(uint32_t item) const {
  const Approach* found = find_approach(item);
  if (!found) return std::nullopt;
  return *found;
}

// The pointer goes stale once an update removes the crossing, so it should not be kept across
// updates.
const CrossingView::Crossing* CrossingView::crossing(const WorldObjectKey& key) const {
  const auto at = crossings_.find(key);
  return at == crossings_.end() ? nullptr : &at->second;
}

}  // namespace tarvelo::viewer
