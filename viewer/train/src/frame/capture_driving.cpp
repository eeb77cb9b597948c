// A capture run's driving steps: brakes released, reverser and throttle set, a distance run, a
// stop at the next platform's far end, the train left to run until it stands, and put back on
// its path. Each step prints what the player would read.
#include "tarvelo/viewer/train/frame/capture_driving.h"
#include "tarvelo/core/speed_units.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/train_model.h"
#include "tarvelo/simulation/track/look_ahead.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/viewer/train/frame/train_actions.h"

namespace tarvelo::viewer {
namespace {

constexpr std::uint64_t kNoTrainFrames = 3000;  // a run whose train never comes ends the steps
constexpr std::uint64_t kStillFrames = 20;
constexpr double kLookHalt = 3000.0;  // metres
// The braking wanted on the way into a halt (m/s2): more asks for full service, less lets the
// brakes off again.
constexpr double kBrakeFrom = 0.35, kBrakeFull = 0.45, kBrakeLap = 0.25, kBrakeOff = 0.12;
// A stop this near is at the stop point; one farther off creeps on in this notch, up to this speed.
constexpr double kCloseEnough = 15.0;  // metres
constexpr std::uint32_t kCreepNotch = 2;
constexpr double kCreepSpeed = 12.0;  // km/h

[[gnu::format(printf, 1, 2)]] void say(const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  std::vprintf(format, values);
  va_end(values);
  std::printf("\n");
  std::fflush(stdout);
}

double kmh(double speed) { return core::kmh_of(std::abs(speed)); }

}  // namespace

std::vector<std::string> driving_steps(const std::string& plan) {
  std::vector<std::string> steps;
  std::size_t at = 0;
  while (at <= plan.size()) {
    const std::size_t end = std::min(plan.find(';', at), plan.size());
    std::string step = plan.substr(at, end - at);
    const auto first = step.find_first_not_of(" \t"), last = step.find_last_not_of(" \t");
    if (first != std::string::npos) steps.push_back(step.substr(first, last - first + 1));
    at = end + 1;
  }
  return steps;
}

// Metres from the train's front to the far end of the first platform ahead; none without one.
static std::optional<double> halt_distance(const simulation::TrackNetwork& network,
                                           const simulation::Train& train) {
  const std::optional<simulation::TrackTraveller> lead = train.leading_end();
  if (!lead) return std::nullopt;
  const auto& items = network.database().items;
  const simulation::LookAhead look = simulation::look_ahead(
      network, lead->node, lead->offset, lead->forward, kLookHalt,
      [](const formats::TrackItem& item) { return item.kind == formats::TrackItemKind::Platform; }, 16);
  std::optional<double> far;
  const formats::TrackItem* first = nullptr;
  for (const simulation::LookAheadItem& found : look.items) {
    if (found.item >= items.size()) continue;
    const formats::TrackItem& item = items[found.item];
    if (!first) first = &item;
    if (item.name == first->name && item.station == first->station) far = found.distance;
  }
  return far;
}

void TrainCaptureDrive::count_step(double speed, double seconds) {
  if (!d_.parsed) return;
  d_.run += speed * seconds;
  d_.step_seconds += seconds;
  d_.still_seconds = speed < kDrivingStandingSpeed ? d_.still_seconds + seconds : 0.0;
}

std::string TrainCaptureDrive::step_overdue(const TrainModel& model, const std::string& word,
                                            double value) const {
  // Out of the driven cab the keys move no handle: the likeliest reason a step never ends.
  const char* why = model.keys_live() ? "" : "; the driving keys work only in the driven cab";
  char text[200];
  const bool key_step = word == "release" || word == "forward" || word == "notch" || word == "putback";
  if (key_step) {
    if (d_.step_seconds < kKeyStepSeconds) return {};
    char what[64];
    if (word == "notch")
      std::snprintf(what, sizeof what, "the throttle is not at notch %.0f", value);
    else
      std::snprintf(what, sizeof what, "%s",
                    word == "release"   ? "the brakes are not released"
                    : word == "forward" ? "the reverser is not forward"
                                        : "the train is not back on the rails");
    std::snprintf(text, sizeof text, "driving: %s after %.0f s%s", what, d_.step_seconds, why);
    return text;
  }
  const double standing = std::min(d_.still_seconds, d_.step_seconds);
  if (standing >= kStandingSeconds) {
    if (word == "run")
      std::snprintf(text, sizeof text, "driving: the train has stood for %.0f s after %.0f m of %.0f m%s",
                    standing, d_.run - d_.step_run, value, why);
    else if (word == "halt")
      std::snprintf(text, sizeof text, "driving: the train has stood for %.0f s short of the halt%s",
                    standing, why);
    else
      std::snprintf(text, sizeof text, "driving: the train has not moved in %.0f s%s", standing, why);
    return text;
  }
  if (d_.step_seconds < kMovingStepSeconds) return {};
  std::snprintf(text, sizeof text, "driving: '%s' is not done after %.0f s%s", d_.steps[d_.index].c_str(),
                d_.step_seconds, why);
  return text;
}

bool TrainCaptureDrive::drive(const TrainModel& model, const std::string& plan, SceneInput& input) {
  if (!d_.parsed) {
    d_.parsed = true;
    d_.steps = driving_steps(plan);
  }
  if (d_.index >= d_.steps.size()) return false;
  // A step that cannot finish ends the run's steps, told as the player would read it.
  const auto fail = [this](const std::string& why) {
    say("%s", why.c_str());
    d_.failure = why;
    d_.index = d_.steps.size();
    return false;
  };
  const bool ready = model.route.network() && !model.units.empty() && model.player_unit().train &&
                     model.player_unit().train->network() && model.player_unit().role == kRoleDriven &&
                     model.keyboard.handles() && !model.player_start.awaits_path_start();
  if (!ready) {
    if (++d_.no_train < kNoTrainFrames) return true;
    return fail("driving: no train to drive");
  }
  const simulation::Train& train = *model.player_unit().train;
  const simulation::DriverHandles& h = *model.keyboard.handles();
  const double speed = first_car_speed(train);
  d_.top_speed = std::max(d_.top_speed, std::abs(speed));
  d_.still = std::abs(speed) < kDrivingStandingSpeed ? d_.still + 1 : 0;
  ++d_.frames;

  const std::string& step = d_.steps[d_.index];
  const std::size_t blank = step.find(' ');
  const std::string word = step.substr(0, blank);
  const double value = blank == std::string::npos ? 0.0 : std::atof(step.c_str() + blank + 1);
  bool done = false;
  // The keys the player would press, by their actions' names.
  const auto press = [&input](TrainAction action, bool when = true) {
    if (when) input.keys.ask(train_action_name(action));
  };
  using A = TrainAction;
  if (word == "release") {
    press(A::brake_down, h.valve_position > 1);
    press(A::independent_down, h.independent > 0);
    done = h.valve_position <= 1 && h.independent <= 0;
    if (done) say("driving: brakes released");
  } else if (word == "forward") {
    press(A::reverser_forward, h.reverser == 0);
    done = h.reverser != 0;
    if (done) say("driving: reverser forward");
  } else if (word == "notch") {
    const auto notch = static_cast<std::uint32_t>(std::clamp(value, 0.0, double(h.notch_count)));
    press(A::throttle_up, h.notch < notch);
    press(A::throttle_down, h.notch > notch);
    done = h.notch == notch;
    if (done) say("driving: throttle notch %u", notch);
  } else if (word == "run") {
    done = d_.run - d_.step_run >= value;
    if (done) {
      say("driving: ran %.0f m, speed %.0f km/h", d_.run - d_.step_run, kmh(speed));
      if (const std::optional<float>& shown = model.drawing.speedometer_kmh())
        say("driving: the cab's speedometer shows %.0f km/h", double(*shown));
    }
  } else if (word == "halt") {
    std::optional<double> left = halt_distance(*model.route.network(), train);
    if (left) {
      d_.halt_ahead = left;
      d_.halt_ahead_run = d_.run;
    } else if (d_.halt_ahead) {
      // Past the stop point, it is behind the front: a stop a little beyond it is at the halt.
      left = *d_.halt_ahead - (d_.run - d_.halt_ahead_run);
    }
    if (!left) {
      // A halt with no platform to stop at is a step that cannot finish.
      return fail("driving: no platform ahead within 3000 m");
    } else if (*left < -kCloseEnough) {
      return fail("driving: ran " + std::to_string(std::lround(-*left)) + " m past the halt's stop point");
    } else if (d_.still >= kStillFrames && d_.frames > kStillFrames && std::abs(*left) < kCloseEnough) {
      say("driving: speed reached %.0f km/h", kmh(d_.top_speed));
      const double off = std::round(*left);
      say("driving: stopped at the halt after %.0f m run, %.0f m from its stop point", d_.run,
          off == 0.0 ? 0.0 : off);
      done = true;
    } else if (d_.still >= kStillFrames && d_.frames > kStillFrames) {
      // Short of the stop point: the brakes off and on at a walking pace.
      press(A::brake_down, h.valve_position > 1);
      press(A::throttle_up, h.valve_position <= 1 && h.notch < kCreepNotch);
    } else {
      // The deceleration that stops the train at the stop point from its present speed.
      const double wanted = speed * speed / (2.0 * std::max(*left, 1.0));
      const bool braking = h.notch == 0 && h.valve_position > 1;
      const bool creeping = h.notch > 0 && h.notch <= kCreepNotch && kmh(speed) > kCreepSpeed;
      if (h.notch > 0 && (wanted >= kBrakeFrom || *left < kCloseEnough || creeping)) press(A::throttle_down);
      if (h.notch == 0) {
        std::uint8_t target = h.valve_position;
        if (wanted >= kBrakeFull || *left < 2.0)
          target = 5;
        else if (braking && wanted < kBrakeOff)
          target = 1;
        else if (braking && wanted < kBrakeLap)
          target = 2;
        else if (!braking && wanted >= kBrakeFrom)
          target = 5;
        press(A::brake_up, h.valve_position < target);
        press(A::brake_down, h.valve_position > target);
      }
    }
  } else if (word == "stopped") {
    const bool off = train.any_derailed();
    done = d_.top_speed > 1.0 && d_.still >= kStillFrames;
    if (done) {
      say("driving: speed reached %.0f km/h", kmh(d_.top_speed));
      say("driving: the train stands after %.0f m%s%s", d_.run - d_.step_run,
          model.step_counts.end_of_track() ? ", at the end of the track" : "", off ? ", derailed" : "");
    }
  } else if (word == "putback") {
    if (!d_.asked) {
      d_.asked = true;
      press(A::path_start);
    } else {
      const bool off = train.any_derailed();
      done = !off && !model.windows.path_start_asked() && d_.frames > 2;
      if (done) say("driving: put back on the rails: %s", model.windows.message().c_str());
    }
  } else {
    say("driving: unknown step '%s'", step.c_str());
    done = true;
  }
  if (done) {
    ++d_.index;
    d_.frames = 0;
    d_.asked = false;
    d_.step_run = d_.run;
    d_.step_seconds = 0.0;
    d_.halt_ahead.reset();
    return d_.index < d_.steps.size();
  }
  if (const std::string why = step_overdue(model, word, value); !why.empty()) return fail(why);
  return true;
}

}  // namespace tarvelo::viewer
