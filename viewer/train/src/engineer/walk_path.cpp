// Paths the engineer's feet follow point by point: climbs, ladders and door trajectories, each
// point's kind shaping the speed towards it.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "tarvelo/viewer/train/cabs/engineer.h"

namespace tarvelo::viewer {

namespace {

constexpr float kReached = 0.02f;    // m from a point that counts as on it
constexpr float kFarthest = 100.0f;  // m within which a path may be joined at its nearest point

float across(const glm::vec3& a, const glm::vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Slowing down near the point, speeding up away from the last one, as a climb does.
float arriving(float v, float u, float speed, float least) { return v / (0.3f * u) * 0.7f * speed + least; }
float leaving(float v, float u, float speed) { return (u - v) / (0.4f * u) * 0.7f * speed + 0.1f; }

// A rung: full speed at both ends of the segment, a pause near its start, then a pull.
float rung(float v, float u, float speed) {
  const float b = 0.4f * speed;
  if (v >= 0.9f * u) return b;
  if (v > 0.75f * u) return (2.01f - (v - 0.75f * u) / (0.075f * u)) * b;
  if (v > 0.5f * u) return ((v - 0.5f * u) * 1.9f / (0.25f * u) + 0.1f) * b;
  return b;
}

}  // namespace

void WalkPath::start(std::vector<WalkPoint> new_points, glm::vec3 from, bool go_backwards) {
  points = std::move(new_points);
  start_point = from;
  backwards = go_backwards;
  active = !points.empty();
  speed = -1;
  current = 0;
  segment = 0;
  if (!active) return;
  float best = kFarthest;
  bool found = false;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const float d = glm::distance(points[i].point, from);
    if (d < best) {
      best = d;
      current = i;
      found = true;
    }
  }
  segment = found ? best : glm::distance(points[0].point, from);
}

bool WalkPath::advance(glm::vec3& point, float dt, float wanted) {
  if (!active || current >= points.size()) return false;
  const float h = std::isfinite(dt) && dt > 0 ? dt : 0.0f;
  const WalkPoint& c = points[current];
  const bool last = backwards ? current == 0 : current + 1 >= points.size();
  const std::size_t next = backwards ? current - 1 : current + 1;
  const float v = glm::distance(point, c.point);
  if (speed < 0) speed = wanted;

  if (v >= kReached) {
    float u = std::max(std::max(segment, v), 1e-4f);
    float chosen = wanted;
    float way = v;
    switch (c.kind) {
      case 1:
        chosen = v <= 0.3f * u ? arriving(v, u, wanted, 0.01f) : speed;
        break;
      case 2:
        chosen = v <= 0.3f * u ? arriving(v, u, wanted, 0.1f) : v > 0.6f * u ? leaving(v, u, wanted) : wanted;
        break;
      case 3:
        chosen = v > 0.6f * u ? leaving(v, u, wanted) : wanted;
        break;
      case 4:
        chosen = rung(v, u, wanted);
        break;
      case 5:
        chosen = 100000.0f;
        break;
      case 6: {
        // A level step: quick across, then a crawl over the last few centimetres.
        const float f = last ? 0.0f : across(c.point, points[next].point);
        const float g = across(point, c.point);
        segment = f;
        chosen = g < f - 0.08f ? std::max(2.0f * wanted, f / 2.0f) : 0.01f;
        way = std::max(kReached, g);
        break;
      }
      default:
        break;
    }
    point += (c.point - point) * std::min(1.0f, chosen * h / way);
    speed = chosen;
    return true;
  }

  if (last) {
    point.y = c.point.y;
    active = false;
    return false;
  }
  current = next;
  const glm::vec3& ahead = points[current].point;
  if (c.kind == 6)
    segment = across(point, ahead);
  else if (c.kind != 0)
    segment = glm::distance(point, ahead);
  speed = c.kind == 6 ? 0.0f : wanted;
  return true;
}

void WalkPath::shift(glm::vec3 offset) {
  for (WalkPoint& p : points) p.point += offset;
  start_point += offset;
}

}  // namespace tarvelo::viewer
