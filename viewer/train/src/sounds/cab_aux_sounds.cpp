// The sound sets beside a car's exterior set: the driven car's cab set, the sounds of its
// locomotive DLL's aux libraries, and the sounds an activity hangs on it. Each runs on its own
// copy of the car's inputs.
#include <bit>
#include <cmath>
#include <iostream>
#include <string>

#include <glm/geometric.hpp>

#include "core/train_model.h"
#include "sounds/train_sounds.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"
#include "tarvelo/viewer/train/text/utf8_text.h"

namespace tarvelo::viewer {
namespace {

// Runs three sorts of sound source for one car: its cab set, its aux libraries and its activity
// sounds. Each method looks its script up once, makes a source from the group that pick_group(2)
// gives, changes a copy of the car's inputs to suit the listener and updates the source with the
// queued codes. Cab and aux scripts outlive their sources, so a stopped source is made again
// without a new search. Queues are emptied after they are handed over, and also where nothing can
// play them, so that old events do not sound late.
void copy_values(const std::uint32_t* values, audio::SoundInputs& in) {
  // The words carry the bits of floats and are not converted as numbers. They fill slots 2 to 9,
  // so the first word lands in in.values[2]; slots 0 and 1 stay as the caller set them. `values`
  // must hold at least eight words.
  for (std::size_t k = 0; k < 8; ++k) in.values[2 + k] = std::bit_cast<float>(values[k]);
}

// The voices are stopped while the source still exists; reset() then passes it to the
// RetireSoundSource it was made with. An empty source is left alone.
void stop_source(OwnedSoundSource& source, audio::VoiceSink& audio) {
  if (!source) return;
  source->stop_all(audio);
  source.reset();
}

// The aux library's sound point: across, up and along the car from its middle.
glm::vec3 aux_point(const std::optional<CarEnds>& ends, const std::array<float, 3>& offset) {
  // Without known ends the point is the origin.
  if (!ends) return glm::vec3(0.0f);
  const glm::vec3 middle = (ends->front + ends->rear) * 0.5f;
  const glm::vec3 up{0.0f, 1.0f, 0.0f};
  const glm::vec3 chord = ends->front - ends->rear;
  // Ends that nearly coincide give no direction, and normalizing a zero vector would give values
  // that are not finite; the z axis stands in.
  const glm::vec3 forward = glm::length(chord) > 0.001f ? glm::normalize(chord) : glm::vec3(0.0f, 0.0f, 1.0f);
  const glm::vec3 cross = glm::cross(up, forward);
  // Falls back to the x axis when the car points straight up or down. For a car along +z with its
  // middle at (10, 0, 0), side is +x, and the offset {1, 2, 3} gives (11, 2, 3).
  const glm::vec3 side = glm::length(cross) > 1e-6f ? glm::normalize(cross) : glm::vec3(1.0f, 0.0f, 0.0f);
  return middle + side * offset[0] + up * offset[1] + forward * offset[2];
}

}  // namespace

// Has to be called for cars that are not driven as well: that call is what silences the cab set of
// a car the driver has left.
void TrainSounds::update_cab_sound(TrainModel& model, ViewUnit& unit, std::size_t unit_index, std::size_t car,
                                   const audio::SoundInputs& inputs, float dt, const ViewerCamera& camera,
                                   audio::VoiceSink& audio) {
  ViewCar& c = unit.cars[car];
  CarSounds& s = c.sounds;
  const bool driven = unit_index == 0 && unit.role == kRoleDriven &&
                      static_cast<std::int64_t>(car) == model.cabs.driven_car();
  if (!driven) {
    // The script stays: the car may be driven again.
    stop_source(s.cab_source, audio);
    c.cab_events.clear();
    return;
  }
  if (!s.cab_looked_up && c.definition && !c.definition->cab_sound.empty()) {
    // Set before the search, so a name that is not found is not searched for again at each update.
    s.cab_looked_up = true;
    const std::string& name = c.definition->cab_sound;
    const std::string folder = "TRAINS/TRAINSET/" + c.folder;
    const std::optional<core::VirtualPath> candidates[] = {
        sound_path_in(folder + "/SOUND", name), sound_path_in(folder, name), sound_path_in("SOUND", name)};
    FoundSoundScript found = find_sound_script(*model.route.vfs(), candidates);
    if (found.script) {
      s.cab_script = std::move(found.script);
      s.cab_path = *found.path;
    }
  }
  // Also the way back for a car that is driven again: the script is there and only the source is
  // missing.
  if (s.cab_script && !s.cab_source) {
    if (const formats::SoundGroup* group = s.cab_script->pick_group(2)) {
      // The clip loader refers to this object and to `model`, so both must outlive the source. The
      // path is its own copy. The group belongs to the script, which is passed along with it.
      s.cab_source = OwnedSoundSource(new audio::SoundSource(
                                          s.cab_script, group, 2,
                                          [this, &model, path = s.cab_path](const std::string& clip_name) {
                                            return this->clip(model, path, clip_name);
                                          },
                                          kCabSoundSeed),
                                      RetireSoundSource{&retired_sources_});
      s.cab_source->load_all_clips();
      if (sound_trace_enabled()) s.cab_source->set_trace_name("cab " + c.file_as_written);
    }
  }
  if (s.cab_source) {
    audio::SoundInputs in = inputs;
    const bool in_this_car = model.viewed_cab_car() == static_cast<std::int64_t>(car);
    in.volume = 1.0f;
    // Camera 0 is outside: not in the cab, another car view, or the head out of the window. With
    // the head out of this very car it becomes 1 with window_camera set. Inside, 1 means this
    // car's cab is the one viewed and 2 another's.
    if (!model.engineer.in_cab() || model.car_views.current() != 0 || model.engineer.state().head_out) {
      in.camera = 0;
      if (model.engineer.in_cab() && model.car_views.current() == 0 && model.engineer.state().head_out &&
          in_this_car) {
        in.camera = 1;
        in.window_camera = true;
      }
    } else {
      in.camera = in_this_car ? 1 : 2;
    }
    // Emptied even when no cab is listened from, so that gains of an earlier update do not carry
    // over.
    cab_source_gains_.clear();
    if (listener_cab_ && in_this_car) {
      // A cab that faces the rear is turned half round about the vertical: (1, 2, 3) becomes (-1,
      // 2, -3). Height is unchanged.
      const float turn = listener_cab_->faces_rear ? -1.0f : 1.0f;
      for (const formats::SoundSourcePoint& p : s.cab_script->pick_group(2)->sound_sources) {
        const glm::vec3 point{p.x * turn, p.y, p.z * turn};
        const int room = listener_cab_->rooms.room_at(point.x, point.z);
        const float factor = listener_cab_->room_openness(listener_room_, room);
        // One entry for each sound point, in the script's order: its gain scaled by the openness
        // between the rooms, and its distance measured in the cab's own space. A gain of 0.8 with
        // an openness of 0.5 gives 0.4.
        cab_source_gains_.push_back({factor * p.gain, glm::distance(listener_in_cab_, point)});
      }
    }
    in.source_points = cab_source_gains_;
    // Heard from inside, the set goes with the eye at distance 0. For camera 0 the position and
    // distance handed in are kept.
    if (in.camera != 0) {
      const glm::vec3 eye = camera.eye();
      in.position = {eye.x, eye.y, eye.z};
      in.non_positional = true;
      in.values[1] = 0.0f;
    }
    if (model.dlls.running() && unit.dll_group >= 0)
      if (const std::uint32_t* values = model.dlls.set()->cab_sound_outputs(static_cast<std::int64_t>(car)))
        copy_values(values, in);
    // The copy still carries the events handed in; only the car's own cab codes may trigger this
    // set.
    in.events = {};
    in.codes = as_codes(c.cab_events);
    s.cab_source->update(dt, in, audio);
  }
  // Cleared after the update, not before, because the source reads its codes from this queue.
  c.cab_events.clear();
}

// Stopping keeps the list of scripts, so when the DLLs run again the sources are made anew without
// a search.
void TrainSounds::update_aux_sounds(TrainModel& model, ViewUnit& unit, std::size_t unit_index,
                                    std::size_t car, const audio::SoundInputs& inputs, float dt,
                                    const ViewerCamera& camera, audio::VoiceSink& audio) {
  ViewCar& c = unit.cars[car];
  if (!model.dlls.running() || unit.dll_group < 0 || !c.definition || !c.definition->engine) {
    for (AuxSound& aux : c.sounds.aux) stop_source(aux.source, audio);
    c.aux_events.clear();
    return;
  }
  const std::vector<formats::LocomotiveLibrary>& libraries = c.definition->engine->aux_libraries;
  if (!c.sounds.aux_looked_up) {
    // The search is made once for a car, whether or not it finds anything.
    c.sounds.aux_looked_up = true;
    for (std::size_t j = 0; j < libraries.size(); ++j) {
      const std::string& name = libraries[j].sound;
      if (name.empty()) continue;
      // Only sound type 2 looks in the route's SOUND folder, ahead of the car's own folder; for
      // the other types that candidate is empty.
      const std::optional<core::VirtualPath> candidates[] = {
          libraries[j].sound_type == 2 ? sound_path_in(model.route.folder().text + "/SOUND", name)
                                       : std::nullopt,
          sound_path_in("TRAINS/TRAINSET/" + c.folder, name)};
      FoundSoundScript found = find_sound_script(*model.route.vfs(), candidates);
      if (found.script) {
        AuxSound& aux = c.sounds.aux.emplace_back();
        // The position in the library list, not in `aux`. If only libraries 0 and 2 have sounds,
        // the two entries carry 0 and 2, and the queues and DLL outputs are addressed by these
        // numbers.
        aux.index = static_cast<std::uint32_t>(j);
        aux.script = std::move(found.script);
        aux.path = *found.path;
        // The producers size the car's aux queues by these.
        c.aux_sound_entries.push_back({aux.index});
      } else if (found.path) {
        // Printed when a file was found but gave no script. A name that is found nowhere is passed
        // over silently.
        std::cout << "aux sound " << found.path->text << ": " << found.error << std::endl;
      }
    }
  }
  if (c.sounds.aux.empty()) {
    c.aux_events.clear();
    return;
  }

  const bool first_driven = unit_index == 0 && unit.role == kRoleDriven;
  const bool inside = model.engineer.in_cab() && model.car_views.current() == 0;
  const bool driven_with_engineer =
      first_driven && static_cast<std::int64_t>(car) == model.cabs.driven_car() && inside;
  // 0 is outside, 1 the driven car's cab, 2 the cab of another car. It is the same for every
  // library of the car, and stays 0 for trains other than the driven first one.
  std::uint8_t camera_kind = 0;
  if (first_driven && inside && !model.engineer.state().head_out)
    camera_kind = model.viewed_cab_car() == model.cabs.driven_car() ? 1 : 2;
  const bool listener_here =
      listener_cab_ && unit_index == 0 && model.viewed_cab_car() == static_cast<std::int64_t>(car);
  const std::optional<CarEnds> ends = model.car_position(unit, car);
  const glm::vec3 eye = camera.eye();
  const auto group_index = static_cast<std::uint64_t>(unit.dll_group);

  for (AuxSound& aux : c.sounds.aux) {
    // Null when the car has no queue for this library; the source still runs, without codes.
    std::vector<std::uint32_t>* queue = aux.index < c.aux_events.size() ? &c.aux_events[aux.index] : nullptr;
    if (aux.index >= libraries.size()) continue;
    const formats::LocomotiveLibrary& entry = libraries[aux.index];
    if (entry.sound_single_wagon && !driven_with_engineer) {
      // The source is kept here, unlike in stop_source, so it can sound again without loading its
      // clips anew.
      if (aux.source) aux.source->stop_all(audio);
      if (queue) queue->clear();
      continue;
    }
    if (!aux.source) {
      // A script without a fitting group never gets a source; its events are dropped at each
      // update.
      const formats::SoundGroup* group = aux.script->pick_group(2);
      if (!group) {
        if (queue) queue->clear();
        continue;
      }
      aux.source = OwnedSoundSource(new audio::SoundSource(
                                        aux.script, group, 2,
                                        [this, &model, path = aux.path](const std::string& clip_name) {
                                          return this->clip(model, path, clip_name);
                                        },
                                        aux_sound_seed(aux.index, car)),
                                    RetireSoundSource{&retired_sources_});
      aux.source->load_all_clips();
      if (sound_trace_enabled())
        aux.source->set_trace_name((unit_index != 0 ? "train " + std::to_string(unit_index + 1) + " " : "") +
                                   "car " + std::to_string(car + 1) + " " + c.file_as_written + " library " +
                                   entry.name);
    }
    audio::SoundInputs in = inputs;
    in.camera = camera_kind;
    const bool ambient = entry.sound_type == 0;
    const glm::vec3 point = aux_point(ends, entry.sound_position);
    // Slot 1 is the distance from the eye. A sound that is neither ambient nor external plays at
    // the eye but still gets its true distance: at 5 from the eye, slot 1 is 5.
    in.values[1] = ambient ? 0.0f : glm::distance(eye, point);
    if (!ambient && entry.sound_external) {
      in.position = {point.x, point.y, point.z};
      in.non_positional = false;
    } else {
      in.position = {eye.x, eye.y, eye.z};
      in.non_positional = true;
    }
    // The room is found with the same half turn as in the cab set, since the offset is given in
    // the car's direction. Ambient sounds have no point and so no room.
    if (listener_here && !ambient) {
      const float turn = listener_cab_->faces_rear ? -1.0f : 1.0f;
      const int room =
          listener_cab_->rooms.room_at(entry.sound_position[0] * turn, entry.sound_position[2] * turn);
      // With no room at the point (-1) the volume handed in stays.
      if (room != -1) in.volume = listener_cab_->room_openness(room, listener_room_);
    }
    // A library with its own stack reads the output item of its index; the others share the car's
    // values. Without either, slots 2 to 9 keep what was handed in.
    const std::uint32_t* values = entry.sound_own_stack
                                      ? model.dlls.set()->car_output_item(group_index, car, aux.index)
                                      : model.dlls.set()->car_sound_values(group_index, car);
    if (values) copy_values(values, in);
    in.events = {};
    in.codes = queue ? as_codes(*queue) : std::span<const std::int32_t>();
    aux.source->update(dt, in, audio);
    if (queue) queue->clear();
  }
}

// Works without locomotive DLLs: the sounds hang on the car itself, and each has its own queue of
// triggers.
void TrainSounds::update_activity_sounds(TrainModel& model, ViewUnit& unit, std::size_t unit_index,
                                         std::size_t car, const audio::SoundInputs& inputs, float dt,
                                         audio::VoiceSink& audio) {
  ViewCar& c = unit.cars[car];
  const bool at_listener = unit_index == 0 && unit.role == kRoleDriven &&
                           static_cast<std::int64_t>(car) == model.cabs.driven_car() &&
                           model.engineer.in_cab() && model.car_views.current() == 0;
  for (ActivitySound& sound : c.activity_sounds) {
    if (!sound.looked_up) {
      // Set before loading, so a script that fails is reported once and not loaded again.
      sound.looked_up = true;
      auto script =
          std::make_shared<formats::SoundScript>(formats::load_sound_script(*model.route.vfs(), sound.path));
      if (!script->error.empty()) {
        std::cout << "activity sound " << sound.path.text << ": " << script->error << std::endl;
      } else if (const formats::SoundGroup* group = script->pick_group(2)) {
        // The script is kept only together with a group to play. Without one the sound stays
        // without a source, and nothing is printed.
        sound.script = std::move(script);
        sound.source = OwnedSoundSource(new audio::SoundSource(
                                            sound.script, group, 2,
                                            [this, &model, path = sound.path](const std::string& clip_name) {
                                              return this->clip(model, path, clip_name);
                                            },
                                            static_cast<std::uint32_t>(sound.index + 7919)),
                                        RetireSoundSource{&retired_sources_});
        sound.source->load_all_clips();
      }
    }
    if (sound.source) {
      audio::SoundInputs in = inputs;
      // For the engineer inside the driven car the sound has full volume and no place; for
      // everyone else it keeps the car's position and volume.
      if (at_listener) {
        in.non_positional = true;
        in.volume = 1.0f;
      }
      in.codes = as_codes(sound.pending_triggers);
      in.events = {};
      sound.source->update(dt, in, audio);
    }
    // A sound without a source takes no triggers either: they would only pile up.
    sound.pending_triggers.clear();
  }
}

}  // namespace tarvelo::viewer
