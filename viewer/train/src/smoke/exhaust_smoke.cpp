// The frame's smoke sources: diesel exhausts that grow with the engine's load, and the smoke or
// fire of hot wooden or burning brake shoes at a bogie. The route scene makes the puffs.
#include <cmath>
#include <cstring>
#include <span>

#include "core/train_model.h"
#include "smoke/exhaust_textures.h"
#include "tarvelo/trainplugin/legacy_consist.h"
#include "tarvelo/viewer/scenes/effects/smoke_puffs.h"

namespace tarvelo::viewer {
namespace {

constexpr std::uint8_t kDiesel = 1;
constexpr std::uint8_t kWoodenShoes = 4;
constexpr std::uint64_t kShoeSource = 240;  // the low part of a bogie's source: 240 + the bogie

std::uint64_t source_id(std::uint64_t train, std::uint64_t car, std::uint64_t low) {
  return ((train << 24) | car) << 8 | low;
}

bool finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Values from a locomotive DLL and from files are outside data: a source that is not finite
// everywhere would poison the puffs it makes.
bool finite(const SmokeSource& s) {
  return finite(s.position) && finite(s.direction) && finite(s.velocity) && std::isfinite(s.acceleration) &&
         std::isfinite(s.size) && std::isfinite(s.rate) && std::isfinite(s.magnitude) &&
         std::isfinite(s.dispersion) && std::isfinite(s.mass);
}

// The shoes' own record is looked at first, the kind (elsewhere in the car) only for hot shoes.
bool shoes_smoke(const simulation::TrainCar& car, std::size_t bogie) {
  const simulation::BogieShoes& shoes = car.shoes[bogie];
  return shoes.on_fire || (shoes.temperature >= simulation::kShoesCharFrom && shoes.burn < 1.0f &&
                           car.shoe_kind[bogie] == kWoodenShoes);
}

const formats::EngineDefinition* diesel_with_exhaust(const formats::WagonDefinition& definition) {
  const auto& engine = definition.engine;
  return engine && engine->type == kDiesel && !engine->exhausts.empty() ? &*engine : nullptr;
}

// What the DLL puts in place of the file's values: rate, magnitude, dispersion, mass, colour.
struct DllExhaust {
  float rate, magnitude, dispersion, mass;
  std::uint32_t colour;
};
static_assert(sizeof(DllExhaust) == sizeof(dllhost::DieselPart));

}  // namespace

void TrainModel::update_exhaust_smoke(std::vector<SmokeSource>& out) {
  for (std::size_t u = 0; u < units.size(); ++u) {
    Unit& unit = units[u];
    if (!unit.train || unit.current_positions.empty()) continue;
    const std::span<const simulation::TrainCar> train_cars = unit.train->cars();
    const std::size_t count = std::min({unit.cars.size(), train_cars.size(), unit.current_positions.size()});

    // The engine's load: the driven train's notch without locomotive DLLs, a traffic train's
    // throttle, else a diesel idling.
    float load = 0.1f;
    if (u == 0 && unit.role == kRoleDriven && !unit.in_dll_set && keyboard.handles() &&
        keyboard.handles()->notch_count != 0)
      load =
          static_cast<float>(keyboard.handles()->notch) / static_cast<float>(keyboard.handles()->notch_count);
    else if (unit.traffic_driver)
      load = unit.traffic_driver->throttle();

    // The train keeps the bogies whose shoes are warm, so the cars' own records are read only for
    // those and for diesels.
    const std::span<const std::uint32_t> warm = unit.train->warm_shoes();
    std::size_t next_warm = 0;
    for (std::size_t i = 0; i < count; ++i) {
      // Most cars make no smoke, so the pass is bound by fetching their definitions, each a few
      // kilobytes apart: ask for that of the car eight ahead, so that several come in at once and
      // have come by the time it is looked at.
      if (i + 8 < count) __builtin_prefetch(&unit.cars[i + 8].definition);
      const formats::WagonDefinition* definition = unit.cars[i].definition;
      const simulation::TrainCar& moving = train_cars[i];
      bool shoes[2] = {false, false};
      for (; next_warm < warm.size() && warm[next_warm] / 2 <= i; ++next_warm)
        if (warm[next_warm] / 2 == i) shoes[warm[next_warm] % 2] = shoes_smoke(moving, warm[next_warm] % 2);
      if (!definition) continue;
      const formats::EngineDefinition* diesel = diesel_with_exhaust(*definition);
      if (!diesel && !shoes[0] && !shoes[1]) continue;  // the pose is the costly part
      const CarPose pose = car_pose(unit, i, true);
      if (!pose.valid) continue;

      const glm::vec3 at(pose.model[3]);
      const glm::vec3 up(pose.model[1]);
      const glm::vec3 forward = glm::normalize(glm::vec3(pose.model[2]));
      const glm::vec3 velocity = forward * (unit.cars[i].flipped ? -moving.speed : moving.speed);
      const std::uint64_t train = unit.train->id();

      if (diesel) {
        const dllhost::UnitOutput* dll = dll_car_output(u, i);
        for (std::size_t e = 0; e < diesel->exhausts.size(); ++e) {
          const formats::DieselExhaust& exhaust = diesel->exhausts[e];
          // Made in its place in the list, and taken back when a value is not finite.
          SmokeSource& s = out.emplace_back();
          s.id = source_id(train, i, e);
          s.position = glm::vec3(
              pose.model * glm::vec4(exhaust.position[0], exhaust.position[1], exhaust.position[2], 1.0f));
          s.direction = glm::mat3(pose.model) *
                        glm::vec3(exhaust.direction[0], exhaust.direction[1], exhaust.direction[2]);
          s.velocity = velocity;
          s.acceleration = moving.acceleration;
          s.size = exhaust.size;
          s.dispersion = exhaust.dispersion;
          s.mass = exhaust.mass;
          s.colour = exhaust.colour;
          const auto [first_rate, last_rate] = exhaust.rate;
          const auto [first_magnitude, last_magnitude] = exhaust.magnitude;
          if (load <= 0.11f) {
            // Below idling the smoke fades out with the load.
            s.rate = load * 10.0f * first_rate;
            s.magnitude = load * 10.0f * first_magnitude;
          } else {
            s.rate = first_rate + (last_rate - first_rate) * load;
            s.magnitude = first_magnitude + (last_magnitude - first_magnitude) * load;
          }
          if (dll && e < dll->diesel_parts.size()) {
            DllExhaust values;
            std::memcpy(&values, dll->diesel_parts[e].bytes, sizeof values);
            s.rate = values.rate;
            s.magnitude = values.magnitude;
            s.dispersion = values.dispersion;
            s.mass = values.mass;
            s.colour = values.colour;
          }
          s.texture = exhaust_texture(unit.cars[i], e, exhaust.texture);
          if (!finite(s)) out.pop_back();
        }
      }

      for (std::size_t k = 0; k < 2; ++k) {
        if (!shoes[k]) continue;
        const bool fire = moving.shoes[k].on_fire;
        const float along = (k == 0 ? 0.3f : -0.3f) * definition->length;
        SmokeSource& s = out.emplace_back();
        s.id = source_id(train, i, kShoeSource + k);
        s.position = at + 0.7f * up + along * forward;
        s.direction = up;
        s.velocity = velocity;
        s.acceleration = moving.acceleration;
        s.size = 0.3f;
        s.dispersion = 0.6f;
        s.mass = 0.5f;
        s.rate = fire ? 12.0f : 4.0f;
        s.magnitude = fire ? 2.0f : 1.0f;
        s.colour = fire ? 0xD0302820u : 0x90B0B0B0u;
        s.texture = default_smoke_texture();
        if (!finite(s)) out.pop_back();
      }
    }
  }
}

}  // namespace tarvelo::viewer
