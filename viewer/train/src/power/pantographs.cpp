// The pantographs' frame: which ones each car wants up, the sound events of a change, and the
// animation moving towards them.
#include <algorithm>
#include <cmath>

#include "core/train_model.h"
#include "tarvelo/trainplugin/plugin/native_locomotive.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"

namespace tarvelo::viewer {
namespace {

// On each call, update_pantographs works out a bit mask of wanted pantographs for each car that
// has a definition, bit 0 standing for pantograph 1. The mask comes from one source: the remote
// value, a locomotive DLL, the plug-in, or the rules of the engine definition. queue_changes
// compares it with the mask last sounded and queues events, and animate moves the shape's frames
// towards it. The mask must be stored in the car before animate runs, since animate reads its
// targets from there.
constexpr std::uint8_t kEngineElectric = 0;
constexpr float kShortestRaise = 0.1f;  // seconds; also stands in for a raise time that is no number

// True when the leading end lies on another node than the front, or more than 0.001 from it on the
// same node. An unknown end gives false.
bool runs_rear_first(const simulation::Train& train) {
  const std::optional<simulation::TrackTraveller> lead = train.leading_end();
  const std::optional<simulation::TrackTraveller> front = train.front();
  return lead && front && (lead->node != front->node || std::abs(lead->offset - front->offset) > 0.001);
}

// The pantographs at the car's two ends by their place along it: the one nearest its rear and
// the one nearest its front, as bits; 0 when the shape has none.
std::pair<std::uint8_t, std::uint8_t> end_pantographs(const CarShapeDetails& details) {
  // Zero means none found yet, so the first valid pantograph sets both ends, and a shape with a
  // single one returns the same bit twice. Pantograph 1 at z 5 and pantograph 2 at z -5 give {2,
  // 1}.
  std::uint8_t rear = 0, front = 0;
  float lowest = 0, highest = 0;
  for (const CarShapeDetails::Pantograph& p : details.pantographs) {
    if (p.number < 1 || p.number > 8) continue;
    const float z = p.number <= 4 ? details.pantograph_positions[p.number - 1] : 0.0f;
    const auto bit = static_cast<std::uint8_t>(1u << (p.number - 1));
    if (!rear || z < lowest) rear = bit, lowest = z;
    if (!front || z > highest) front = bit, highest = z;
  }
  return {rear, front};
}

// Events go out for pantographs 1 and 2 only; the sound sets know no others.
void queue_changes(ViewCar& car, std::uint8_t bits, bool to_cab) {
  // The XOR leaves the bits that differ: going from 1 to 2 gives 3, so 46 (pantograph 1 down) and
  // then 66 (pantograph 2 up) are queued.
  const std::uint8_t changed = bits ^ car.sounded_pantograph_bits;
  const struct {
    std::uint8_t bit;
    std::uint32_t up, down;
  } pantographs[] = {{1, 45, 46}, {2, 66, 67}};
  for (const auto& p : pantographs) {
    if (!(changed & p.bit)) continue;
    const std::uint32_t code = bits & p.bit ? p.up : p.down;
    car.pending_events.push_back(code);
    if (to_cab) car.cab_events.push_back(code);
  }
  car.sounded_pantograph_bits = bits;
}

void animate(ViewCar& car, float dt) {
  CarShapeDetails& d = car.details;
  if (d.pantographs.empty() || d.pantograph_frames <= 1) return;
  float raise = car.definition->pantograph_raise_time;
  if (!std::isfinite(raise)) raise = kShortestRaise;
  const float last = static_cast<float>(d.pantograph_frames - 1);
  // Frames to move in this call: 11 frames, a raise time of 2 s and a dt of 0.1 s give 10 * 0.1 /
  // 2 = 0.5. The lower bound keeps a zero or negative raise time from dividing by zero or
  // reversing the motion.
  const float step = last * dt / std::max(kShortestRaise, raise);
  if (d.pantograph_animation.size() < 4) d.pantograph_animation.resize(4, 0.0f);
  for (std::size_t i = 0; i < 4; ++i) {
    float& at = d.pantograph_animation[i];
    const float target = car.pantograph_bits & (1u << i) ? last : 0.0f;
    at = at < target ? std::min(target, at + step) : std::max(target, at - step);
  }
}

}  // namespace

void TrainModel::update_pantographs(float dt) {
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  for (std::size_t u = 0; u < units.size(); ++u) {
    Unit& unit = units[u];
    if (!unit.train) continue;
    const simulation::Train& train = *unit.train;
    const bool in_service = unit.role != kRoleStanding && !train.asleep();
    const bool rear_first = runs_rear_first(train);
    const double first_speed = first_car_speed(train);
    const double v = std::abs(first_speed);
    const std::size_t count = std::min(unit.cars.size(), train.cars().size());
    for (std::size_t c = 0; c < count; ++c) {
      Car& car = unit.cars[c];
      if (!car.definition) continue;
      const dllhost::UnitOutput* dll = dll_car_output(u, c);
      bool view_sounds = true;
      std::uint8_t bits = 0;
      if (unit.remote) {
        bits = car.remote_pantograph_bits;
        view_sounds = !dll;
      } else if (dll && dll_car_flag(u, c)) {
        // The DLL sounds its own pantographs.
        bits = dll->loco_13;
        view_sounds = false;
      } else if (u == 0 && plugin.drives(static_cast<std::int64_t>(c))) {
        bits = static_cast<std::uint8_t>(plugin.plugin()->last_output().pantographs & 0xFF);
      } else {
        const std::optional<formats::EngineDefinition>& engine = car.definition->engine;
        const bool automatic = car.engine && engine && engine->type == kEngineElectric && in_service &&
                               !car.cold && (u != 0 || !toggles.pantographs_lowered());
        if (automatic) {
          std::uint8_t main = 0, second = 0;
          if (unit.role == kRoleAi) {
            const bool backwards = car.flipped || rear_first;
            main = backwards ? 2 : 1;
            second = backwards ? 1 : 2;
          } else {
            const auto [rear, front] = end_pantographs(car.details);
            // The pantograph at the end the car moves towards comes first.
            const bool towards_rear = (first_speed < -0.1) == car.flipped;
            main = towards_rear ? rear : front;
            // A pantograph that serves both ends leaves no second one to raise.
            second = rear == front ? 0 : towards_rear ? front : rear;
          }
          bits = main;
          const float below = engine->raise_second_panto_below_speed;
          // With a limit of 10, a speed of 5, main 1 and second 2, bits becomes 3. A limit of 0
          // turns the second pantograph off.
          if (below > 0 && v < below) bits |= second;
          if (unit.role == kRoleAi && engine->lower_panto_on_stop && v < 0.1 && unit.station_wait > 0)
            bits &= static_cast<std::uint8_t>(~engine->lower_panto_on_stop);
          // The exclusion comes last and so wins: bits 1, always_use_panto 2 and
          // excluded_pantographs 1 leave 2. The always-used bits are added after the station stop
          // has cleared its own, so a stop does not lower them.
          bits = static_cast<std::uint8_t>((bits | engine->always_use_panto) & ~engine->excluded_pantographs);
        }
      }
      car.pantograph_bits = bits;
      if (view_sounds && bits != car.sounded_pantograph_bits)
        queue_changes(car, bits, u == 0 && static_cast<std::int64_t>(c) == cabs.driven_car());
      animate(car, dt);
    }
  }
}

}  // namespace tarvelo::viewer
