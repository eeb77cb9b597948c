// The train view's frame: settings, pending work, keys, the simulation steps, the follow camera,
// then the engineer, the cab, lights and sounds, always in this order.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "core/train_model.h"
#include "tarvelo/audio/audio_engine.h"
#include "tarvelo/formats/activities/activity.h"
#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/viewer/shell/settings/control_settings.h"
#include "tarvelo/viewer/shell/settings/rts_config.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/frame/train_actions.h"

namespace tarvelo::viewer {
namespace {

// The car menu's keys, and the engineer's while a car view shows the train from outside, must not
// also drive the train or the camera.
SceneInput without_arrow_and_enter_keys(const SceneInput& input) {
  using A = TrainAction;
  // Both Enter keys go, since without_actions clears the key of each row an action has.
  return without_actions(
      input, {A::walk_forward, A::walk_back, A::walk_left, A::walk_right, A::enter, A::ctrl_enter});
}

}  // namespace

// With the engineer off the keys always drive. Otherwise he has to be in the cab, with the view on
// no particular car (negative) or on the driven one: driving car 0 while viewing car 1 gives
// false.
bool TrainModel::keys_live() const {
  if (engineer.state().mode == kEngineerOff) return true;
  const bool in_cab = engineer.in_cab();
  return in_cab && (cabs.viewed_car() < 0 || cabs.viewed_car() == cabs.driven_car());
}

// Milliseconds in the configuration, seconds here: without a keydelay entry 600 becomes 0.6.
// repeat_keys takes 0 or less as no repeating.
double TrainModel::key_repeat_delay() const {
  const std::optional<float> ms =
      settings.rts_config().empty() ? std::nullopt : config_value(settings.rts_config(), "keydelay");
  return (ms ? *ms : 600.0f) * 0.001;
}

// Called each frame, so the mode is set only when it differs from the network's.
void TrainModel::apply_rail_joint_setting() {
  const std::uint8_t mode = own_rail_joints() ? 1 : 0;
  if (route.network() && route.network()->rail_joints().mode() != mode)
    route.network()->set_rail_joints(mode);
}

// Runs each frame over all Units that have a train, so a changed setting or thrown switch reaches
// trains already on the track.
void TrainModel::apply_train_settings() {
  const std::uint8_t code = rail_condition_code();
  const std::uint8_t motion = rts_body_motion() ? 1 : 0;
  for (Unit& unit : units) {
    if (!unit.train) continue;
    if (unit.train->settings().body_motion != motion) unit.train->set_body_motion(motion);
    unit.train->set_track_roughness(switch_throws());
    unit.train->set_rail_condition(code);
    unit.train->set_limit_brake_force(settings.limit_brake_force());
  }
}

// Takes the waiting asks in a fixed order: consist, situation, activity, trains. Several may be
// worked in one frame, each acting on what the one before left. Taking an ask empties it, so one
// that fails shows its error once and is not tried again.
void TrainModel::take_pending_work(audio::AudioEngine* audio) {
  if (const std::string name = requests.take_consist(); !name.empty()) {
    // Sounds stop before the load, while the trains they belong to are still there; they have
    // stopped even if the load then fails.
    if (audio) sounds.stop_all(*this, *audio);
    if (std::string error = load_startup_consist(name); !error.empty()) {
      windows.show_message(error);
    } else {
      windows.show_message("loaded " + name);
      player_start.wait_for_path_start();
    }
  }
  if (const std::string path = requests.take_situation(); !path.empty()) {
    if (audio) sounds.stop_all(*this, *audio);
    if (std::string error = read_situation(path); !error.empty()) {
      windows.show_message(error);
      std::printf("situation: %s\n", error.c_str());
      std::fflush(stdout);
    } else {
      windows.show_message(trf("situation %s put back", std::filesystem::path(path).stem().string().c_str()));
    }
  }
  if (ActivityToPlay asked = requests.take_activity(); asked.activity) {
    if (audio) sounds.stop_all(*this, *audio);
    // The activity is moved away here, so the message below reads its name from activity_run and
    // not from `asked`.
    if (std::string error = activity_run.start(*this, std::move(asked.activity), asked.folder);
        !error.empty()) {
      windows.show_message(error);
      std::printf("activity: %s\n", error.c_str());
      std::fflush(stdout);
    } else {
      windows.show_message(trf("scenario %s", console_text(activity_run.activity()->name).c_str()));
    }
    activity_run.run_traffic(*this);
  }
  if (TrainsToPut pending = requests.take_trains(); !pending.trains.empty()) {
    if (audio) sounds.stop_all(*this, *audio);
    // Copied before the restore, so the messages do not depend on what that leaves in `pending`.
    const std::string source = pending.source;
    // A snapshot's or the server's train whose cars are not here is left out; the others come.
    if (std::string error = restore_situation(pending, true); !error.empty()) {
      windows.show_message(error);
      std::printf("%s: %s\n", source.c_str(), error.c_str());
      std::fflush(stdout);
    } else {
      windows.show_message(trf("%s: trains put on the track", source.c_str()));
    }
  }
}

void TrainModel::update(const SceneInput& given, ViewerCamera& camera, float frame_dt,
                        renderer::ModelLibrary& models, audio::AudioEngine* audio) {
  // A frame time that is no number or runs backwards would spoil the running time for good.
  const float dt = std::isfinite(frame_dt) && frame_dt > 0.0f ? frame_dt : 0.0f;
  // Read once, so the whole frame works with one input even if the menu opens or closes on the
  // way. `menu_input` is a local of its own because `input` only refers to it.
  const bool menu_open = car_menu.is_open();
  const SceneInput menu_input = menu_open ? without_arrow_and_enter_keys(given) : SceneInput{};
  const SceneInput& input = menu_open ? menu_input : given;
  // Keeps the eye as it was before this frame moves the camera; the car menu and the viewpoint
  // below use that one.
  frame.begin(camera.eye(), dt);
  set_dll_air(static_cast<std::uint8_t>(settings.dll_air()));
  apply_rail_joint_setting();
  apply_train_settings();
  take_pending_work(audio);

  // Last frame's steps may have left a message: it shows even without a train.
  windows.show_new_message(dt);
  const ActionSet<TrainAction> actions = train_actions(input);
  // Only notes the ask, the same one the trains window makes; it is taken further down, once no
  // path start wait is running.
  if (actions[TrainAction::path_start] && !units.empty() && player_unit().train) windows.ask_path_start();
  // Without a player's train the engineer can still move, but the return comes before the clocks:
  // neither the running time nor the step time advances.
  if (units.empty() || !player_unit().train) {
    update_engineer(input, camera, dt, models);
    return;
  }
  activity_run.run_traffic(*this);
  request_models(models);
  load_exterior_details(models);
  if (player_start.awaits_path_start() && player_models_settled(models)) {
    player_start.end_path_start_wait();
    finish_path_start_wait();
  }
  // The trains window's "Put on the path start" waits until the train's cars have settled.
  if (!player_start.awaits_path_start() && windows.take_path_start_ask()) {
    finish_path_start_wait();
  }
  if (!player_unit().train->network()) return;

  if (start_view_due()) apply_start_view(camera);
  // During a path start wait the ask stays in `requests` and is taken in a later frame, so the
  // save does not catch the train before it is placed.
  if (requests.save_waits() && !player_start.awaits_path_start()) {
    const std::string name = requests.take_save();
    if (const std::string error = save_situation(name); !error.empty())
      std::printf("situation %s: %s\n", name.c_str(), error.c_str());
    else
      std::printf("situation %s: saved, %zu trains\n", name.c_str(), units.size());
    std::fflush(stdout);
  }
  car_menu.pass(*this, frame.eye());
  if (actions[TrainAction::follow]) following.toggle_camera();
  // The ask is used up even when the train moves too fast, so the player has to ask again after
  // stopping.
  if (const std::optional<std::uint64_t> uncouple = requests.take_uncouple()) {
    const std::uint64_t car = *uncouple;
    if (std::abs(first_car_speed(*player_unit().train)) > 0.1) {
      windows.show_message(tr("stop the train to uncouple"));
    } else {
      // A car at the front or past the end has no coupling ahead of it to open.
      const std::size_t before = units.size();
      split_unit(0, car, true, true);
      // Success shows as one more Unit. The index counts from 0 and the message from 1: index 2
      // reads as car 3.
      windows.show_message(units.size() > before ? trf("uncoupled before car %zu (end cocks closed)",
                                                       static_cast<std::size_t>(car + 1))
                                                 : tr("no coupling there"));
    }
  }
  dlls.tell_engineer_present(engineer.state().mode != kEngineerOff);

  // Worked out once, before the keys act, so that the keyboard, the DLLs and the plugin agree for
  // the whole frame.
  const bool live = keys_live();
  if (live)
    keyboard.apply(*this, input);
  else if (player_unit().role == kRoleDriven)
    keyboard.spring_back_from_release();
  // Has to precede the key events, whose repeats are timed by the running time.
  frame.run(dt);
  std::vector<KeyEvent> events;
  if (live) events = dll_key_events(input.key_events, frame.running_time(), key_repeat_delay());
  // keys_were_live still tells of the last frame here, so the switches are synced once, in the
  // frame where the keys stop being live. set_keys_live therefore has to come after this.
  if (live)
    dlls.forward_keys(*this, events);
  else if (frame.keys_were_live())
    dlls.sync_switches();
  if (live) plugin.keys(*this, events);
  frame.set_keys_live(live);
  // The viewer's own toggle keys work for a remote train, or when neither the plugin nor a DLL cab
  // takes the keys.
  if (live && (player_unit().remote || (!plugin.present() && !dlls.takes_cab_keys())))
    handle_toggle_keys(input);

  if (const std::optional<CouplingRepair> repair = car_menu.repair_done(dt)) {
    // A split in the meantime may have put another car at that index.
    if (Unit* unit = unit_of(repair->train);
        unit && repair->car < unit->cars.size() && unit->cars[repair->car].id == repair->car_id) {
      using namespace simulation::car_flags;
      unit->train->set_car_flags(repair->car, 1, kDamagedFront | kDamagedRear, false);
      windows.show_message(
          trf("the coupling of car %zu is fixed", static_cast<std::size_t>(repair->car + 1)));
    }
  }
  car_menu.age_cargo_text(dt);

  // The number of steps is fixed before the loop and the rest stays on the clock: 0.01 s left over
  // plus a 0.12 s frame gives two steps of 0.05 s and keeps 0.03 s. The player's train is looked
  // up anew after each step, since a step can couple or split Units.
  for (std::uint32_t steps = frame.collect_steps(dt); steps > 0; --steps) {
    simulation_step(models);
    if (!units.empty() && player_unit().train)
      capture_drive.count_step(std::abs(first_car_speed(*player_unit().train)), kStepSeconds);
  }
  // After the steps, because it reads the car positions that the last one captured.
  follow_camera(camera);

  // The engineer gets cab_camera here, so his update does not disturb the outside view, which
  // aim_car_view then sets.
  if (car_views.current() != 0) {
    // The engineer stays where he is while the camera looks at the train from outside.
    update_engineer(without_arrow_and_enter_keys(input), cab_camera, dt, models);
    aim_car_view(camera);
  } else {
    update_engineer(input, camera, dt, models);
  }
  // Set after the engineer's update, which may have moved the camera; outside the cab it is
  // emptied, so no old cab position lingers.
  frame.set_cab_eye(is_in_cab() && camera.flying ? std::optional<glm::vec3>(camera.eye()) : std::nullopt);
  refresh_plugin_cab_record();
  advance_cab_blink(dt);
  update_pantographs(dt);
  update_car_doors(dt);
  // Must come before the door views and the lights, which read this viewpoint. Without a focus
  // point it is the eye from the start of the frame.
  frame.look(camera.forward(), input.has_focus_point ? input.focus_point : frame.eye());
  update_door_views(dt, frame.viewpoint());
  lights.update(*this, dt, frame.viewpoint());
  sounds.find_listener_room(*this, camera);
  deliver_cab_events();
  // The steps add track events to the cars with or without an audio engine, so without one the
  // events are dropped here instead of being played.
  if (audio)
    sounds.update(*this, dt, camera, *audio);
  else
    sounds.drop_events(*this);
}

}  // namespace tarvelo::viewer
