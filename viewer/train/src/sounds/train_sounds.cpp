// The train sounds' frame: the room of the cab the listener is in, each car's exterior sound set
// found once and made for its group mode, and one set of sound inputs per car, which the
// exterior set, then the cab, aux and activity sounds run with.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "core/train_model.h"
#include "sounds/train_sounds.h"
#include "tarvelo/audio/sound_file.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"
#include "tarvelo/viewer/train/text/utf8_text.h"

namespace tarvelo::viewer {
namespace {

// 2 the player's driven train, 3 other trains; a remote train's running engines 2, else 4.
std::uint8_t group_mode(const ViewUnit& unit, std::size_t unit_index, const ViewCar& car) {
  // A remote car keeps the level it was given first, so its set is not made again when its engine
  // is later started or stopped.
  if (unit.remote) {
    if (car.sounds.level_chosen) return car.sounds.level;
    const bool engine = car.definition && car.definition->engine;
    // The whole condition is one test: a remote car gets 2 only when it is an engine, not cold and
    // not stopped. A wagon, a cold engine or a car without a definition gets 4.
    return engine && !car.cold && car.engine_stopped == 0 ? 2 : 4;
  }
  return unit_index == 0 && unit.role == kRoleDriven ? 2 : 3;
}

// The mean of the car's two ends as car_position gives them, without the headings that the
// sounds do not need: this runs for every car of the route each frame.
glm::vec3 car_middle(const ViewUnit& unit, std::size_t car, float fraction,
                     const formats::RoutePosition& origin) {
  // The index into current_positions is not checked here; update keeps it in range by its count.
  // The previous step may hold fewer cars, and such a car is taken as standing still at its
  // present place.
  const CarTrackPose& now = unit.current_positions[car];
  const CarTrackPose& before = car < unit.previous_positions.size() ? unit.previous_positions[car] : now;
  // Both ends of both steps summed in double, relative to the origin, as to_local takes them.
  const auto sum = [&origin](const CarTrackPose& p) {
    // Both ends are added before halving. With the ends at x 10 and 30, one tile beyond the
    // origin's and origin.x 0, this gives (1 + 1) * 2048 + 40 = 4136, which the last line of
    // car_middle halves to 2068. Double keeps the metres that a float would lose on large tile
    // numbers.
    const double x = (static_cast<double>(p[0].tile_x) - origin.tile_x + static_cast<double>(p[1].tile_x) -
                      origin.tile_x) *
                         2048.0 +
                     p[0].x + p[1].x - 2.0 * origin.x;
    const double z = (static_cast<double>(p[0].tile_z) - origin.tile_z + static_cast<double>(p[1].tile_z) -
                      origin.tile_z) *
                         2048.0 +
                     p[0].z + p[1].z - 2.0 * origin.z;
    return glm::vec3(static_cast<float>(x), static_cast<float>(p[0].y + p[1].y - 2.0 * origin.y),
                     static_cast<float>(z));
  };
  const glm::vec3 a = sum(before), b = sum(now);
  // Fraction 0 gives the previous step and 1 the current one. The half turns the sum of two ends
  // into their mean, so the rail height is added after it, once.
  return (a + (b - a) * fraction) * 0.5f + glm::vec3(0.0f, unit.cars[car].rail_height, 0.0f);
}

}  // namespace

// The fields are first set to the outside state, so every condition that fails below leaves no
// cab, room -1 and the outside heard in full.
void TrainSounds::find_listener_room(TrainModel& model, const ViewerCamera& camera) {
  listener_cab_ = nullptr;
  listener_room_ = -1;
  outside_heard_ = 1.0f;
  const std::int64_t car = model.viewed_cab_car();
  // The sign is tested before the cast: a negative car number would turn into a huge unsigned one.
  if (model.engineer.in_cab() && model.car_views.current() == 0 && !model.units.empty() && car >= 0 &&
      static_cast<std::uint64_t>(car) < model.player_unit().cars.size()) {
    const CabView* cab = model.viewed_cab_view();
    const CarPose pose = model.car_pose(model.player_unit(), static_cast<std::uint64_t>(car), false);
    if (cab && !cab->rooms.rooms.empty() && pose.valid) {
      const glm::mat4 cab_frame = pose.model * cab->orientation();
      // The inverse of the cab's frame takes the eye from the world into the cab's own
      // coordinates, in which the rooms are laid out. The 1.0 as fourth component makes the
      // frame's translation count.
      listener_in_cab_ = glm::vec3(glm::inverse(cab_frame) * glm::vec4(camera.eye(), 1.0f));
      listener_room_ = cab->rooms.room_at(listener_in_cab_.x, listener_in_cab_.z);
      outside_heard_ = cab->room_openness(listener_room_, -1);
      // Set only for a cab that has rooms, which is what listener_status relies on to return an
      // empty text otherwise.
      listener_cab_ = cab;
    }
  }
  // One line for each change of room, not one a frame. The traced room starts at -2, which differs
  // from -1 too, so the first traced frame prints even when the listener is outside.
  if (listener_room_ != traced_room_ && sound_trace_enabled()) {
    traced_room_ = listener_room_;
    std::fprintf(stderr, "[sound] listener room %d at (%.2f %.2f %.2f), outside heard %.2f\n", listener_room_,
                 listener_in_cab_.x, listener_in_cab_.y, listener_in_cab_.z, outside_heard_);
  }
}

std::string TrainSounds::listener_status() const {
  if (!listener_cab_) return {};
  const auto& areas = listener_cab_->interior.areas;
  // Room -1, or a room without an area of its own, is shown as "none" instead of being used as an
  // index.
  const std::string room = listener_room_ >= 0 && static_cast<std::size_t>(listener_room_) < areas.size()
                               ? areas[static_cast<std::size_t>(listener_room_)].name
                               : std::string("none");
  char text[64];
  std::snprintf(text, sizeof text, " outside %.2f", outside_heard_);
  return "; listener room " + room + text;
}

std::shared_ptr<const audio::AudioClip> TrainSounds::clip(const TrainModel& model,
                                                          const core::VirtualPath& script,
                                                          const std::string& name) {
  // Made here as well as in update, so a clip can be asked for before the first frame has sounded.
  if (!clips_) clips_ = std::make_unique<audio::ClipCache>(model.route.vfs());
  const std::optional<core::VirtualPath> file = audio::resolve_sound_file(*model.route.vfs(), script, name);
  return file ? clips_->get(*file) : nullptr;
}

void TrainSounds::stop_all(TrainModel& model, audio::VoiceSink& sink) {
  // A source needs the sink to end its voices, so it is stopped before the list lets it go. The
  // cars' own sources are stopped below but stay with their cars.
  for (std::unique_ptr<audio::SoundSource>& source : retired_sources_) source->stop_all(sink);
  retired_sources_.clear();
  const auto stop = [&sink](OwnedSoundSource& source) {
    if (source) source->stop_all(sink);
  };
  for (ViewUnit& unit : model.units)
    for (ViewCar& car : unit.cars) {
      stop(car.sounds.source);
      stop(car.sounds.cab_source);
      for (AuxSound& aux : car.sounds.aux) stop(aux.source);
      for (ActivitySound& sound : car.activity_sounds) stop(sound.source);
    }
}

// Needs find_listener_room to have run for this frame, since outside_heard_ becomes the volume of
// the exterior sets. Sources retired since the last update are stopped first, because only here is
// there a sink to stop them with.
void TrainSounds::update(TrainModel& model, float dt, const ViewerCamera& camera, audio::VoiceSink& audio) {
  for (std::unique_ptr<audio::SoundSource>& source : retired_sources_) source->stop_all(audio);
  retired_sources_.clear();
  if (!clips_) clips_ = std::make_unique<audio::ClipCache>(model.route.vfs());
  // Goes with each source as its deleter and holds the address of retired_sources_, so this object
  // must outlive the cars' sources.
  const RetireSoundSource retire{&retired_sources_};
  const bool trace = sound_trace_enabled();
  // Compared once before the loop and then noted as given, so all cars visited in this pass see
  // the same answer.
  const bool loops_changed = random_loop_starts_ != random_loop_starts_given_;
  random_loop_starts_given_ = random_loop_starts_;

  // A car's exterior set: found once, made again only when its group mode changes. `k` counts
  // the cars of all Units.
  const auto prepare_exterior = [&](ViewUnit& unit, std::size_t u, std::size_t i, std::uint64_t k) {
    ViewCar& car = unit.cars[i];
    CarSounds& s = car.sounds;
    const std::uint8_t mode = group_mode(unit, u, car);
    if (!s.looked_up && car.definition && !car.definition->exterior_sound.empty()) {
      // Set before the search, so a missing or unreadable file is looked for once and not on every
      // frame. A car without a definition is not marked and is tried again.
      s.looked_up = true;
      const std::string& name = car.definition->exterior_sound;
      // The car's own folder comes before the common one. The first file that exists decides: if
      // it does not read, the second is not tried.
      const std::optional<core::VirtualPath> candidates[] = {
          sound_path_in("TRAINS/TRAINSET/" + car.folder + "/SOUND", name), sound_path_in("SOUND", name)};
      // A definition that does not read leaves the car silent, as a missing one does.
      FoundSoundScript found = find_sound_script(*model.route.vfs(), candidates);
      if (found.script) {
        s.script = std::move(found.script);
        s.path = *found.path;
      }
    }
    // The mode is noted even when the script has no group for it, so that case leaves the car
    // silent without a new attempt each frame. The old source is stopped before it is let go.
    if (s.script && (!s.level_chosen || s.level != mode)) {
      if (s.source) s.source->stop_all(audio);
      s.source.reset();
      s.level = mode;
      s.level_chosen = true;
      if (const formats::SoundGroup* group = s.script->pick_group(mode)) {
        // The path is copied into the callback, but this object and the model are held by address,
        // so both must stay in place while the source can ask for clips.
        s.source = OwnedSoundSource(new audio::SoundSource(
                                        s.script, group, mode,
                                        [this, &model, path = s.path](const std::string& clip_name) {
                                          return this->clip(model, path, clip_name);
                                        },
                                        exterior_sound_seed(k)),
                                    retire);
        s.source->load_all_clips();
        // Values that came before there was a source are handed over once; the exchange leaves the
        // list empty, so a source made later for another mode does not get them again.
        if (!s.pending_values.empty()) s.source->set_remote_codes(std::exchange(s.pending_values, {}));
        // Named as the consist writes the car's file: the definition's own name is lower-cased.
        if (trace && u == 0)
          s.source->set_trace_name("car " + std::to_string(i + 1) + " " + car.file_as_written);
        s.source->set_random_loop_start(random_loop_starts_ != 0);
      }
    }
    // Every source holds the trains window's choice; it is handed on when it changes.
    if (s.source && loops_changed) s.source->set_random_loop_start(random_loop_starts_ != 0);
  };

  // The camera kind of the first Unit's sets: 1 in the driven cab, 2 in another car's.
  std::uint8_t first_camera = 0;
  // It stays 0 in every other case, also for a listener in the cab with his head out of the
  // window.
  if (model.engineer.in_cab() && model.car_views.current() == 0 && !model.engineer.state().head_out)
    first_camera = model.viewed_cab_car() == model.cabs.driven_car() ? 1 : 2;
  const glm::vec3 eye = camera.eye();
  const float fraction = model.step_fraction();

  const bool dlls_run = model.dlls.running();
  audio::SoundInputs in;
  std::uint64_t k = 0;
  for (std::size_t u = 0; u < model.units.size(); ++u) {
    ViewUnit& unit = model.units[u];
    if (!unit.train) continue;
    const auto train_cars = unit.train->cars();
    // The three lists are indexed together and may differ in length. With 10 view cars but 9
    // simulated ones, 9 are sounded.
    const std::size_t count = std::min({unit.cars.size(), train_cars.size(), unit.current_positions.size()});
    const bool to_server = !unit.remote && model.network_game.sends_sounds(unit.train->id());
    for (std::size_t i = 0; i < count; ++i, ++k) {
      // The next car's records, fetched while this one sounds: the pass is bound by memory.
      if (i + 1 < count) {
        const ViewCar& next = unit.cars[i + 1];
        __builtin_prefetch(&next.sounds);
        __builtin_prefetch(&train_cars[i + 1]);
        __builtin_prefetch(&unit.current_positions[i + 1]);
        if (i + 1 < unit.previous_positions.size()) __builtin_prefetch(&unit.previous_positions[i + 1]);
        __builtin_prefetch(&next.cab_events);
        // The pointer may be null: a prefetch is only a hint and does not fault on its address.
        __builtin_prefetch(next.sounds.source.get());
      }
      // Comes before the inputs are filled, so a set made in this frame also sounds in it.
      prepare_exterior(unit, u, i, k);
      ViewCar& car = unit.cars[i];
      CarSounds& s = car.sounds;
      const simulation::TrainCar& sim = train_cars[i];
      // Every field is set for each car: one record serves them all.
      const glm::vec3 middle = car_middle(unit, i, fraction, model.route.origin());
      // A flipped car runs backwards in its own terms: a train speed of 10 reaches its sounds as
      // -10, and the acceleration turns with it.
      const float sign = sim.flipped ? -1.0f : 1.0f;
      in.values[0] = sim.speed * sign;
      in.values[1] = glm::distance(eye, middle);
      in.values[10] = sim.acceleration * sign;
      // A radius of 0 means straight track and is replaced by a constant, since as a number it
      // would read as the sharpest curve. The side of the curve is dropped.
      in.values[11] = sim.curve_radius == 0.0f ? kStraightRadius : std::abs(sim.curve_radius);
      in.values[12] = static_cast<float>(std::abs(sim.travelled));
      in.camera = u == 0 ? first_camera : 0;
      in.position = {middle.x, middle.y, middle.z};
      in.codes = {};
      in.events = {};
      in.volume = outside_heard_;
      in.window_camera = false;
      in.source_points = {};
      in.non_positional = false;
      in.attenuate = false;

      float* const variables = in.values.data() + 2;
      // Values 2 to 9 are the eight variables. They are zeroed because a car that none of the
      // branches below fills would otherwise sound with those of the car before it.
      std::fill_n(variables, 8, 0.0f);
      const std::uint32_t* dll =
          model.dlls.running() && unit.dll_group >= 0
              ? model.dlls.set()->car_sound_values(static_cast<std::uint64_t>(unit.dll_group), i)
              : nullptr;
      if (dll) {
        // The words hold the bits of floats, so they are reinterpreted and not converted:
        // 0x3F800000 becomes 1.0, where a cast would give 1065353216.
        for (std::size_t v = 0; v < 8; ++v) variables[v] = std::bit_cast<float>(dll[v]);
      } else if (unit.remote && s.has_remote_values) {
        // Must not bring more than eight values, or it would write over the acceleration in value
        // 10.
        std::copy(s.remote_values.begin(), s.remote_values.end(), variables);
      } else if (car.engine && car.definition && car.definition->engine) {
        if (unit.traffic_driver) {
          variables[0] = unit.traffic_driver->throttle();
          // The second variable follows the throttle only while the driver demands power: throttle
          // 0.6 with demand -0.2 gives 0.6 and 0.
          variables[1] = unit.traffic_driver->demand() > 0.0f ? variables[0] : 0.0f;
        } else if (u == 0 && model.keyboard.handles()) {
          const simulation::DriverHandles& h = *model.keyboard.handles();
          // The notch as a share of all notches, 4 of 8 giving 0.5. The floor of 1 keeps a
          // controller without notches from dividing by zero.
          variables[0] =
              static_cast<float>(h.notch) / static_cast<float>(std::max<std::uint32_t>(1, h.notch_count));
          const float adhesion = std::max(0.1f, car.definition->adhesion[0]);
          // Traction as a share of what adhesion allows: adhesion 0.3 and mass 100 allow 300, so a
          // traction of 150 gives 0.5. Both floors keep the divisor above zero when the definition
          // leaves these values out.
          variables[1] = std::abs(sim.traction) / std::max(1.0f, adhesion * car.definition->mass * 10.0f);
          variables[2] = sim.brake_cylinder / 5.0f;
        }
      }

      // Must run before pending_events is cleared below. The server gets the same eight variables
      // that the car sounds with here.
      if (to_server) {
        std::copy_n(variables, 8, s.net_values.begin());
        s.net_distance_travelled = in.values[12];
        // Without a source there is no group, so no code is held back as nondistributable.
        const formats::SoundGroup* group = s.source ? s.script->pick_group(s.level) : nullptr;
        for (const std::uint32_t code : car.pending_events) {
          if (group &&
              std::find(group->nondistributable_triggers.begin(), group->nondistributable_triggers.end(),
                        code) != group->nondistributable_triggers.end())
            continue;
          // Once the list is full, further codes are dropped for the server; they still sound
          // here.
          if (s.net_events.size() < kNetEvents) s.net_events.push_back(static_cast<std::int32_t>(code));
        }
      }

      if (s.source) {
        in.codes = as_codes(car.pending_events);
        in.events = car.track_events;
        s.source->update(dt, in, audio);
        // The same record goes on to the cab, aux and activity sounds, which must not get the
        // exterior set's codes, and the car's lists are emptied just below.
        in.codes = {};
        in.events = {};
      }
      // Emptied with or without a source, so a silent car does not gather events.
      car.track_events.clear();
      car.pending_events.clear();

      // Most cars have no cab, aux or activity sounds: only those that may are visited.
      const bool driven = u == 0 && static_cast<std::int64_t>(i) == model.cabs.driven_car();
      // A car that is no longer driven is still visited while it holds a cab source or has cab
      // events waiting.
      if (driven || s.cab_source || !car.cab_events.empty())
        update_cab_sound(model, unit, u, i, in, dt, camera, audio);
      if ((dlls_run && unit.dll_group >= 0 && car.engine) || !s.aux.empty() || !car.aux_events.empty())
        update_aux_sounds(model, unit, u, i, in, dt, camera, audio);
      if (!car.activity_sounds.empty()) update_activity_sounds(model, unit, u, i, in, dt, audio);
    }
  }
}

// Measures in plan, heights ignored, from the point to the nearest place on the segment from a to
// b. For a at (0, 0), b at (10, 0) and the point (13, 4), the share 1.3 is clamped to 1, the foot
// is (10, 0) and the distance 5.
bool TrainModel::car_in_scope(const formats::RoutePosition& a, const formats::RoutePosition& b, float x,
                              float z, float radius) const {
  const glm::vec3 pa = to_local(a), pb = to_local(b);
  const glm::vec2 p{x, z}, s{pa.x, pa.z}, e{pb.x, pb.z};
  const glm::vec2 along = e - s;
  const float length2 = glm::dot(along, along);
  glm::vec2 foot = s;
  // For ends within a millimetre of each other the foot stays at a, which avoids a division by
  // almost zero.
  if (length2 > 0.001f * 0.001f) foot = s + along * std::clamp(glm::dot(p - s, along) / length2, 0.0f, 1.0f);
  return glm::distance(p, foot) <= radius;
}

}  // namespace tarvelo::viewer
