#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>

#include "tarvelo/renderer/device/async_tasks.h"
#include "tarvelo/simulation/track/track_section.h"
#include "tarvelo/viewer/scenes/roads/road_traffic.h"

namespace tarvelo::viewer {

namespace {

bool usable_asset(const renderer::StreamedModelAsset& asset) {
  const formats::ShapeModel& shape = asset.shape;
  return asset.error.empty() && shape.error.empty() && !shape.vertices.empty() && !shape.indices.empty() &&
         !shape.draws.empty();
}

// The least square whose root reaches 0.01 m: comparing squares against it decides exactly as
// comparing roots against 0.01 would, since the rounded root never falls as its argument grows.
float short_car_square() {
  float t = 0.01f * 0.01f;
  while (std::sqrt(t) >= 0.01f) t = std::nextafter(t, 0.0f);
  while (std::sqrt(t) < 0.01f) t = std::nextafter(t, 1.0f);
  return t;
}
const float kShortSquare = short_car_square();

// hypot without the library call: the float squares are exact in double, so the sum and the root
// round once each, as glibc works it out too; only infinities and NaN are left to the library.
float horizontal_length(float x, float z) {
  if (!std::isfinite(x) || !std::isfinite(z)) return std::hypot(x, z);
  return float(std::sqrt(double(x) * x + double(z) * z));
}

// Both ends of a car in the world. They mostly lie on one section of one node, which is then
// found once and its placement's sines worked out once: the places are the travellers' poses.
struct CarEnds {
  simulation::WorldPose front, rear;
};

CarEnds car_ends(const simulation::TrackTraveller& front, const simulation::TrackTraveller& rear) {
  const bool together = front.network && front.network == rear.network && front.node == rear.node;
  const simulation::NetworkNode* n = together ? front.network->node(front.node) : nullptr;
  if (!n || n->sections.empty()) return {front.pose(), rear.pose()};
  const double a = std::isfinite(front.offset) ? std::clamp(front.offset, 0.0, n->length) : 0.0;
  const double b = std::isfinite(rear.offset) ? std::clamp(rear.offset, 0.0, n->length) : 0.0;
  const size_t at = n->section_index(a);
  const simulation::NodeSection& s = n->sections[at];
  if (n->section_index(b, at) != at || !s.section) return {front.pose(), rear.pose()};
  const simulation::SectionPoses poses(*s.placement, *s.section);
  const auto place = [&](double offset, bool forward) {
    simulation::WorldPose pose = poses.at(offset - s.start);
    if (!forward) {
      pose.heading += std::numbers::pi_v<float>;
      pose.slope = -pose.slope;
    }
    return pose;
  };
  return {place(a, front.forward), place(b, rear.forward)};
}

}  // namespace

bool car_in_view(const glm::vec3& centre, float radius, const glm::vec3& eye, float cull_distance,
                 const renderer::FrustumPlanes* planes) {
  if (cull_distance > 0) {
    const glm::vec3 d = centre - eye;
    if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > radius + cull_distance) return false;
  }
  return !planes || renderer::sphere_in_frustum(*planes, centre, radius);
}

void RoadTraffic::request_model(uint64_t type, renderer::ModelLibrary& library) {
  if (type >= car_models_.size()) return;
  CarModel& model = car_models_[type];
  if (!model.path) return;
  if (!model.requested && !library.find(*model.path)) {
    model.requested = true;
    model.pending = renderer::start_task<renderer::StreamedModelAsset>(
        renderer::background_tasks(), [vfs = vfs_, path = *model.path] {
          renderer::TextureVariant day;
          day.night = 0;
          day.season = 1;
          day.weather = 0;
          return renderer::load_streamed_model_asset(*vfs, path, {}, nullptr, day);
        });
  }
  if (!model.pending.valid() || !renderer::task_ready(model.pending)) return;
  renderer::StreamedModelAsset asset;
  try {
    asset = model.pending.get();
  } catch (const std::exception& e) {
    asset.error = e.what();
  }
  if (!usable_asset(asset)) {
    std::printf("car shape '%s': %s\n", model.path->text.c_str(), asset.error.c_str());
    std::fflush(stdout);
    return;
  }
  library.add_asset(std::move(asset));
}

std::optional<glm::mat4> RoadTraffic::car_pose(const Spawner& spawner, const Car& car) const {
  if (!spawner.has_start) return std::nullopt;
  simulation::TrackTraveller front = spawner.start;
  if (front.move(car.position, simulation::JunctionMode::plain, simulation::kNoHolder).stop !=
      simulation::MoveStop::none)
    return std::nullopt;
  simulation::TrackTraveller rear = spawner.start;
  rear.move(std::max(0.0, car.position - car.length), simulation::JunctionMode::plain, simulation::kNoHolder);
  const auto local = [this](const simulation::WorldPose& p) {
    return glm::vec3(float(double(p.tile_x - origin_.tile_x) * 2048 + p.x - origin_.x),
                     float(p.y - origin_.y),
                     float(double(p.tile_z - origin_.tile_z) * 2048 + p.z - origin_.z));
  };
  const auto [front_pose, rear_pose] = car_ends(front, rear);
  const glm::vec3 f = local(front_pose), r = local(rear_pose);
  glm::vec3 d = f - r;
  if (d.x * d.x + d.y * d.y + d.z * d.z < kShortSquare)
    d = glm::vec3(std::sin(front_pose.heading), 0.0f, std::cos(front_pose.heading));
  // The turn about y by atan2(−dx, −dz), then the pitch about x by atan2(dy, hypot(dx, dz)),
  // written out from the direction itself.
  const float h = horizontal_length(d.x, d.z);
  glm::mat4 pose(1.0f);
  if (h > 0 && d.y == 0 && h >= 0x1p-60f && h <= 0x1p60f) {
    // Level: the root of h² is h itself, so the pitch terms are 1 and ±0 without a root or division.
    const float c = -d.z / h, s = -d.x / h, sp = d.y;
    pose[0] = glm::vec4(c, 0, -s, 0);
    pose[1] = glm::vec4(s * sp, 1.0f, c * sp, 0);
    pose[2] = glm::vec4(s, -sp, c, 0);
  } else if (h > 0) {
    const float l = std::sqrt(h * h + d.y * d.y);
    const float c = -d.z / h, s = -d.x / h, cp = h / l, sp = d.y / l;
    pose[0] = glm::vec4(c, 0, -s, 0);
    pose[1] = glm::vec4(s * sp, cp, c * sp, 0);
    pose[2] = glm::vec4(s * cp, -sp, c * cp, 0);
  } else {
    pose = glm::rotate(pose, -std::atan2(-d.y, 0.0f), glm::vec3(1, 0, 0));
  }
  pose[3] = glm::vec4((f + r) * 0.5f, 1.0f);
  return pose;
}

void RoadTraffic::wheel_overrides(const formats::ShapeModel& shape, float wheel_phase,
                                  std::vector<renderer::PartOverride>& out) {
  if (shape.animations.empty()) return;
  for (const formats::ShapeAnimNode& node : shape.animations.front().nodes) {
    if (node.matrix <= 0 || node.rotation_keys.empty()) continue;
    uint32_t last = 0;
    for (const formats::ShapeRotationKey& key : node.rotation_keys) last = std::max(last, key.frame);
    if (last == 0) continue;
    renderer::PartOverride entry;
    entry.part = node.matrix;
    entry.frame = std::fmod(wheel_phase, float(last));
    out.push_back(entry);
  }
}

void RoadTraffic::submit(renderer::ModelRenderer& renderer, const renderer::ModelLibrary& library,
                         const renderer::FrustumPlanes* planes, const glm::vec3& eye, float cull_distance) {
  std::vector<renderer::PartOverride> overrides;
  for (const auto& [key, spawner] : spawners_)
    for (const Car& car : spawner.cars) {
      const CarModel& model = car_models_[car.type];
      const renderer::RenderModel* render = model.path ? library.find(*model.path) : nullptr;
      if (!render) continue;
      const std::optional<glm::mat4> pose = car_pose(spawner, car);
      if (!pose) continue;
      const std::array<float, 10> bounds = render->bounds();
      const glm::vec3 centre = glm::vec3(*pose * glm::vec4(bounds[0], bounds[1], bounds[2], 1.0f));
      if (!car_in_view(centre, bounds[3], eye, cull_distance, planes)) continue;
      overrides.clear();
      if (const std::shared_ptr<const formats::ShapeModel> shape = render->shape())
        wheel_overrides(*shape, car.wheel_phase, overrides);
      if (overrides.empty())
        renderer.submit(*render, *pose);
      else
        renderer.submit_posed(*render, *pose, overrides);
    }
}

}  // namespace tarvelo::viewer
