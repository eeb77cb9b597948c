// Cars off the rails: where each lies, what it runs into, and the report of them.
#include <array>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "core/train_model.h"
#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/renderer/terrain/world_placement.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {

// Works out where a derailed car lies from its frozen poses and its slide, pushes sliding cars
// back from solid route objects, and reports a train's derailed cars. Only a car in derail state 2
// with frozen poses gets a pose here. derailed_cars_hit_objects relies on that pose for its tests
// and then changes the train through push_car, while derail_report only reads and takes its poses
// from car_pose.
std::optional<DerailedCarPose> TrainModel::derailed_car_pose(const Unit& unit, std::uint64_t car) const {
  if (!unit.train || car >= unit.train->cars().size()) return std::nullopt;
  const simulation::TrainCar& moving = unit.train->cars()[car];
  if (moving.derail_state != 2 || !moving.poses_frozen) return std::nullopt;
  DerailedCarInput input;
  input.front = to_local(moving.frozen_poses[0].position());
  input.rear = to_local(moving.frozen_poses[1].position());
  input.slide_distance = moving.slide_distance;
  input.slew = moving.slide_offset;
  if (car < unit.cars.size()) input.height_offset = unit.cars[car].rail_height;
  const auto ground_at = [this](glm::vec3 point) { return ground.terrain_height(*this, point); };
  return viewer::derailed_car_pose(input, TerrainHeight(ground_at));
}

namespace {

constexpr float kDefaultMass = 50000;  // kg, for a car whose definition gives none
constexpr float kPushTime = 0.2f;      // s the car's momentum is taken over

// Static objects and those meant to be hit; flag 0x02 marks one that is not solid.
bool solid(const RouteWorldObject& object) {
  // Flags of 0 also rule an object out: 0x01 is solid, 0x03 and 0 are not.
  return (object.kind == 0 || object.kind == 3) && object.flags != 0 && (object.flags & 0x02) == 0;
}

std::string file_part(const core::VirtualPath& path) {
  const std::size_t slash = path.text.rfind('/');
  return slash == std::string::npos ? path.text : path.text.substr(slash + 1);
}

}  // namespace

void TrainModel::derailed_cars_hit_objects(renderer::ModelLibrary& models) {
  if (!route.world_objects()) return;
  for (Unit& unit : units) {
    if (!unit.train) continue;
    simulation::Train& train = *unit.train;
    for (std::size_t i = 0; i < train.cars().size(); ++i) {
      const simulation::TrainCar& car = train.cars()[i];
      if (car.derail_state != 2 || car.slide_speed == 0) continue;
      const std::optional<DerailedCarPose> pose = derailed_car_pose(unit, i);
      if (!pose) continue;
      glm::vec2 way(pose->front.x - pose->rear.x, pose->front.z - pose->rear.z);
      const float span = glm::length(way);
      // Ends closer than 1 cm on the ground plane give no usable direction, and the division below
      // needs a length above zero.
      if (span < 0.01f) continue;
      way /= span;
      // From here way points where the car is sliding, which the test for objects ahead depends
      // on.
      if (car.slide_speed < 0) way = -way;
      const glm::vec2 middle((pose->front.x + pose->rear.x) / 2, (pose->front.z + pose->rear.z) / 2);
      const float reach = glm::length(pose->front - pose->rear) / 2 + 2.0f;
      for (const RouteWorldObject& object : *route.world_objects()) {
        if (!solid(object)) continue;
        const renderer::RenderModel* model = models.find(object.shape);
        if (!model || !*model) continue;
        const std::array<float, 10> bounds = model->bounds();
        const float radius = bounds[3];
        if (!(radius > 0)) continue;
        const glm::vec4 centre = object.transform * glm::vec4(bounds[0], bounds[1], bounds[2], 1.0f);
        const glm::vec2 offset = glm::vec2(centre.x, centre.z) - middle;
        // Only objects ahead of the car's middle and near enough count. A 20 m car has a reach of
        // 12, so an object of radius 6 is hit within 3 + 12 = 15 m. Both distance and direction
        // are taken on the ground plane.
        if (glm::length(offset) > radius / 2 + reach || glm::dot(offset, way) <= 0) continue;
        // The sign tells on which side of the motion the object lies: way (0, 1) with offset (1,
        // 0) gives 1, so side is -1.
        const float side = way.y * offset.x - way.x * offset.y > 0 ? -1.0f : 1.0f;
        const float mass = car.type && car.type->mass > 0 ? car.type->mass : kDefaultMass;
        // The force that would take up the momentum in kPushTime: 2 m/s at 50000 kg gives 2 *
        // 50000 / 0.2 = 500000 N.
        const float size = std::fabs(car.slide_speed) * mass / kPushTime;
        const std::array<float, 3> direction{side, 0.0f, car.slide_speed > 0 ? -1.0f : 1.0f};
        train.clear_car_impulse(i);
        train.push_car(i, size, direction, static_cast<float>(kStepSeconds));
        windows.show_message(trf("a derailed car hit %s", file_part(object.shape).c_str()));
        // One hit ends the search, so a car gets at most one push and one message per call.
        break;
      }
    }
  }
}

DerailReport TrainModel::derail_report(std::uint64_t id) const {
  const Unit* unit = nullptr;
  for (const Unit& u : units)
    if (u.train && u.train->id() == id) unit = &u;
  if (!unit || unit->remote || !unit->train->any_derailed()) return {};
  DerailReport report;
  const auto cars = unit->train->cars();
  // One entry per car, in train order. The cars list is shorter: it holds only derailed cars with
  // a valid pose, so a car can be marked here and have no entry there.
  report.derailed.assign(cars.size(), 0);
  for (std::size_t i = 0; i < cars.size(); ++i) {
    if (!cars[i].derailed) continue;
    report.derailed[i] = 1;
    const CarPose pose = car_pose(*unit, i, false);
    if (!pose.valid) continue;
    DerailedCar car;
    car.car = i;
    const glm::vec2 ahead(pose.model[2].x, pose.model[2].z);
    // A car standing almost on end has no ground heading; it keeps the default instead of dividing
    // by a length near zero.
    if (const float length = glm::length(ahead); length > 1e-4f)
      car.heading = {ahead.x / length, 0.0f, ahead.y / length};
    car.position = renderer::route_position_from_local(glm::vec3(pose.model[3]), route.origin());
    car.angles = {cars[i].slide_offset, cars[i].tilt};
    car.weight = (cars[i].type ? cars[i].type->mass : 0.0f) * 9.81f;
    report.cars.push_back(car);
  }
  return report;
}

}  // namespace tarvelo::viewer
