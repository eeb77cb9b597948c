// One frame of the engineer walking on the ground: Engineer::walk_on_ground with WorldProbes over
// the walk lists a gathering leaves among 300 world objects (40 in reach: 20 with walk boxes of
// 4 shared shapes, 20 with collision of 4 shared meshes) beside 3 Units of 30 cars, against the
// same car-box, walk-box, mesh and terrain tests written inline over prebuilt plain lists, the two
// in turn, 32 frames a turn. The frames start from 256 places and headings in turn; a counting
// allocator checks that no frame allocates once warm.

#include <benchmark/benchmark.h>

#include "allocation_count.h"
#include "bench_in_turn.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

#include "engineer/world_probes.h"
#include "tarvelo/formats/world/terrain_tile.h"
#include "tarvelo/viewer/shell/views/viewer_camera.h"
#include "tarvelo/viewer/train/cabs/engineer.h"
#include "tarvelo/viewer/train/engineer/walk_steps.h"
#include "tarvelo/viewer/train/ground/terrain_sample.h"

namespace {

using namespace tarvelo;
using viewer::WalkObject;

constexpr int kUnits = 3;
constexpr int kCars = 30;
constexpr float kCarLength = 20.0f;
constexpr int kObjects = 300;
// The first kNear of the kObjects are placed within the 85 m reach, the others beyond it.
constexpr int kNear = 40;
constexpr float kDt = 1.0f / 60.0f;
// Height of the head above the feet. It also sets the climbing range in plain_boxes: from 0.4 *
// 1.81 = 0.724 m up to 0.9 * 1.81 = 1.629 m.
constexpr float kBody = 1.81f;
const glm::vec3 kCentre(20, 0, 0);  // where the walk world was gathered

// A gentle ground of 256 samples 8 m apart, the route's terrain as the view samples it.
const formats::TerrainTile& tile() {
  static const formats::TerrainTile t = [] {
    formats::TerrainTile g;
    g.sample_count = 256;
    g.sample_size = 8;
    g.sample_scale = 0.001f;
    g.heights.resize(256 * 256);
    // The waves keep the samples between 100 and 900, so the cast to 16 unsigned bits never meets
    // a negative or overflowing value.
    for (int r = 0; r < 256; ++r)
      for (int c = 0; c < 256; ++c)
        g.heights[r * 256 + c] =
            static_cast<std::uint16_t>(500 + 400 * std::sin(r * 0.3) * std::cos(c * 0.2));
    return g;
  }();
  return t;
}

// The probes and plain_floor both take the ground from here, so the two walks stand at the same
// heights.
std::optional<float> terrain(const glm::vec3& p) {
  return viewer::terrain_tile_height(tile(), p.x, p.z) - 0.5f;
}

// A building of a few blocks, about 10 m square: walls, a roof and steps.
std::shared_ptr<const viewer::CabCollision> building(int seed) {
  auto mesh = std::make_shared<viewer::CabCollision>();
  // Corner numbers of a block's six sides. Bit 0 of a corner picks high x, bit 1 high y and bit 2
  // high z, so corner 5 (binary 101) is high x, low y, high z.
  static const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> at(-5, 5), size(0.3f, 4), high(0.2f, 5);
  for (int b = 0; b < 12; ++b) {
    const glm::vec3 low(at(random), 0, at(random));
    const glm::vec3 top = low + glm::vec3(size(random), high(random), size(random));
    glm::vec3 c[8];
    for (int i = 0; i < 8; ++i)
      c[i] = glm::vec3(i & 1 ? top.x : low.x, i & 2 ? top.y : low.y, i & 4 ? top.z : low.z);
    for (const auto& f : faces) {
      // The side is cut along the diagonal from its first to its third corner. 12 blocks of 6
      // sides give 144 triangles a mesh.
      mesh->grid.add(c[f[0]], c[f[1]], c[f[2]], b);
      mesh->grid.add(c[f[0]], c[f[2]], c[f[3]], b);
    }
  }
  // Built once all triangles are in; the mesh is handed out as const and takes no more after this.
  mesh->grid.build();
  return mesh;
}

// Platform pieces: a low slab, a bench, a wall and a slab turned about y.
std::shared_ptr<const viewer::WalkBoxes> furniture(int kind) {
  auto boxes = std::make_shared<viewer::WalkBoxes>();
  // Degrees: kinds 0 to 3 turn the bench by 0, 15, 30 and 45, and the last slab by 30 more.
  const float turn = 15.0f * static_cast<float>(kind);
  // The first list is three angles in degrees, then the offset x, y, z, the order in which plain()
  // reads it; the low and high corners follow. With the feet level with its base, a top below
  // 0.724 m is stepped onto, as here at 0.25 m, while the 3 m wall further down is too high to
  // climb.
  boxes->push_back({{0, 0, 0, 0, 0, 0}, {-2, 0, -2}, {2, 0.25f, 2}});
  boxes->push_back({{0, turn, 0, 3, 0, 1}, {-0.3f, 0, -1}, {0.3f, 0.5f, 1}});
  boxes->push_back({{0, 0, 0, -3, 0, 0}, {-0.5f, 0, -3}, {0.5f, 3, 3}});
  boxes->push_back({{0, turn + 30, 0, 0, 0, -4}, {-1, 0, -1}, {1, 0.3f, 1}});
  return boxes;
}

struct Scene {
  std::vector<viewer::WalkCarBox> cars;
  std::vector<WalkObject> shapes, boxes;
  std::vector<glm::vec3> starts;
  std::vector<float> yaws;
};

// The lists as the walk world's gathering leaves them around kCentre: the cars within twice their half
// length and 25 m, the objects within 85 m.
const Scene& scene() {
  static const Scene s = [] {
    Scene out;
    for (int u = 0; u < kUnits; ++u)
      for (int c = 0; c < kCars; ++c) {
        // Units stand at x = 0, 4.5 and 9, their cars at z = -300 to 280 in steps of 20. The 45 m
        // limit around x = 20 leaves z = -40 to 40 of each unit, 15 cars in all.
        const glm::vec3 middle(4.5f * static_cast<float>(u), 0,
                               static_cast<float>(c - kCars / 2) * kCarLength);
        if (std::hypot(middle.x - kCentre.x, middle.z - kCentre.z) > kCarLength + 25) continue;
        out.cars.push_back(
            viewer::walk_car_box(glm::translate(glm::mat4(1.0f), middle), 3.1f, kCarLength, 4.2f));
      }
    std::shared_ptr<const viewer::CabCollision> meshes[4];
    std::shared_ptr<const viewer::WalkBoxes> kits[4];
    for (int i = 0; i < 4; ++i) {
      meshes[i] = building(i + 1);
      kits[i] = furniture(i);
    }
    std::mt19937 random(3);
    // Near objects lie at most 60 m in x and 50 m in z from kCentre, about 78 m, so all pass the
    // 85 m test below. Far ones are at least 100 m off in x, so none does. Changing these ranges
    // changes the 40 objects that the lists hold.
    std::uniform_real_distribution<float> near_x(14, 80), near_z(-50, 50), far_x(120, 900), far_z(-900, 900),
        turn(-3.14f, 3.14f);
    for (int i = 0; i < kObjects; ++i) {
      const bool near = i < kNear;
      const glm::vec3 at =
          near ? glm::vec3(near_x(random), 0, near_z(random)) : glm::vec3(far_x(random), 0, far_z(random));
      // The object is turned about its own y axis and then set down at terrain height, so up in
      // its frame stays up in the world.
      const glm::mat4 transform =
          glm::rotate(glm::translate(glm::mat4(1.0f), at + glm::vec3(0, terrain(at).value_or(0), 0)),
                      turn(random), glm::vec3(0, 1, 0));
      if (std::hypot(at.x - kCentre.x, at.z - kCentre.z) > 85) continue;
      if (i % 2)
        out.shapes.push_back({nullptr, meshes[i % 4], transform, glm::inverse(transform)});
      else
        out.boxes.push_back({kits[i % 4], nullptr, transform, glm::inverse(transform)});
    }
    // The nearest unit reaches x = 9 + 1.55, and the body margin makes that 10.8, so a start at
    // 11.5 or more is outside the car boxes.
    std::uniform_real_distribution<float> start_x(11.5f, 60), start_z(-40, 40);
    for (int i = 0; i < 256; ++i) {
      const glm::vec3 p(start_x(random), 0, start_z(random));
      // Starting at terrain height keeps a long fall out of the measured frame.
      out.starts.push_back(p + glm::vec3(0, terrain(p).value_or(0), 0));
      out.yaws.push_back(turn(random));
    }
    return out;
  }();
  return s;
}

// --- The inline anchor: the same tests over plain lists with the box frames made once. ---

struct PlainCar {
  glm::mat4 inverse;
  float half_width, half_length, height;
};
struct PlainMesh {
  // Not owned: the mesh belongs to the static Scene, which outlives the plain lists.
  const viewer::CabTriangleGrid* grid;
  glm::mat4 transform, inverse;
};
struct PlainBox {
  glm::mat4 to_box, from_box;  // world into the box's frame and back
  viewer::BoxBounds bounds;
  std::size_t object;
};
struct PlainWorld {
  std::vector<PlainCar> cars;
  std::vector<PlainMesh> meshes;
  std::vector<PlainBox> boxes;
  std::size_t objects = 0;
};

// Does the matrix work ahead of the timing, so that plain_boxes has no frame to build or invert.
// The order of the boxes is kept, since plain_boxes passes the position from one box to the next.
PlainWorld plain(const Scene& s) {
  PlainWorld w;
  for (const auto& c : s.cars) w.cars.push_back({c.inverse, c.half_width, c.half_length, c.height});
  for (const auto& m : s.shapes) w.meshes.push_back({&m.collision->grid, m.transform, m.inverse});
  for (const auto& o : s.boxes) {
    for (const auto& b : *o.boxes) {
      const auto& v = b.frame_values;
      glm::mat4 frame(1.0f);
      // The order matters: a point of the box is turned about z, then y, then x, then shifted, and
      // after that placed by the object's transform.
      frame = glm::translate(frame, glm::vec3(v[3], v[4], v[5]));
      frame = glm::rotate(frame, glm::radians(v[0]), glm::vec3(1, 0, 0));
      frame = glm::rotate(frame, glm::radians(v[1]), glm::vec3(0, 1, 0));
      frame = glm::rotate(frame, glm::radians(v[2]), glm::vec3(0, 0, 1));
      const glm::mat4 from_box = o.transform * frame;
      w.boxes.push_back({glm::inverse(from_box),
                         from_box,
                         {{b.min[0], b.min[1], b.min[2]}, {b.max[0], b.max[1], b.max[2]}},
                         w.objects});
    }
    ++w.objects;
  }
  return w;
}

glm::vec3 at(const glm::mat4& m, const glm::vec3& p) { return glm::vec3(m * glm::vec4(p, 1.0f)); }

// Takes the highest surface no more than about 0.4 m above the feet. Terrain is the first
// candidate; with ground at 0, a mesh floor at 0.3 replaces it and one at 0.5 is out of reach.
std::optional<float> plain_floor(const PlainWorld& w, const glm::vec3& point) {
  std::optional<float> best = terrain(point);
  for (const PlainMesh& m : w.meshes) {
    const glm::vec3 p = at(m.inverse, point);
    const viewer::CabFloor f = m.grid->floor_under(p.x, p.z, -1e6f, p.y + 0.4f, {});
    if (!f.found) continue;
    const float h = at(m.transform, glm::vec3(p.x, f.height, p.z)).y;
    // The limit is 0.01 m wider than the search above, so rounding on the way into the mesh's
    // frame and back does not drop a floor right at the edge.
    if (h <= point.y + 0.41f && (!best || h > *best)) best = h;
  }
  return best;
}

// Tests a step from a to b, first against the car boxes and then against the meshes. The walk
// boxes are left to plain_boxes.
bool plain_blocked(const PlainWorld& w, const glm::vec3& a, const glm::vec3& b) {
  for (const PlainCar& c : w.cars) {
    const glm::vec3 pa = at(c.inverse, a), pb = at(c.inverse, b);
    const auto in = [&](const glm::vec3& p) {
      return std::abs(p.x) < c.half_width + 0.25f && std::abs(p.z) < c.half_length + 0.25f && p.y > -1.5f &&
             p.y < c.height;
    };
    // Only entering a box blocks. Someone already inside may go on, and so can walk out again.
    if (in(pb) && !in(pa)) return true;
  }
  // Height is dropped, so the mesh rays run level. A step of no length has no direction, and the
  // length test below returns before the division.
  const glm::vec3 d(b.x - a.x, 0, b.z - a.z);
  const float length = glm::length(d);
  if (w.meshes.empty() || length < 1e-5f) return false;
  // Looks 0.25 m past the end of the step, the same body margin as at the cars.
  const glm::vec3 reach = d / length * 0.25f;
  // The lowest ray is at 0.45 m, above the 0.4 m that plain_floor steps up, so a low edge is
  // walked onto and does not stop the step.
  for (const PlainMesh& m : w.meshes)
    for (const float h : {0.45f, 0.95f, 1.45f})
      if (m.grid->segment_blocked(at(m.inverse, a + glm::vec3(0, h, 0)),
                                  at(m.inverse, b + reach + glm::vec3(0, h, 0)), {}))
        return true;
  return false;
}

struct PlainStep {
  glm::vec3 end;
  bool on_top = false, climb = false;
};

// Runs the step through the boxes in list order. p carries the shifts of earlier boxes into later
// ones, while from stays the start of the step. A climb ends the walk at once and gives back the
// start.
PlainStep plain_boxes(const PlainWorld& w, const glm::vec3& from, const glm::vec3& to) {
  glm::vec3 p = to;
  bool on_top = false;
  for (const PlainBox& box : w.boxes) {
    const viewer::BoxBounds& b = box.bounds;
    glm::vec3 q = at(box.to_box, p);
    const glm::vec3 f = at(box.to_box, from);
    const glm::vec3 head = at(box.to_box, p + glm::vec3(0, kBody, 0));
    const auto sides = [&](const glm::vec3& v, float m) {
      return v.x > b.min.x - m && v.x < b.max.x + m && v.z > b.min.z - m && v.z < b.max.z + m;
    };
    bool moved = false;
    if (sides(head, 0.3f) && head.y > b.min.y - 0.3f && head.y <= b.max.y + 0.3f) {
      // Works on the head's position, but the shift goes to the feet, so the body moves upright.
      // Height is left alone.
      const glm::vec3 e = viewer::box_escape(b, head);
      q.x += e.x - head.x;
      q.z += e.z - head.z;
      moved = true;
    }
    if (sides(q, 0.3f)) {
      const float top = b.max.y;
      // Feet up to 0.3 m above the top are set down on it, unless an earlier box already carries
      // them.
      if (q.y >= top && top >= q.y - 0.3f) {
        if (!on_top) on_top = moved = true, q.y = top;
      } else if ((b.min.y - q.y <= kBody + 0.3f || b.min.y - f.y <= kBody + 0.3f) && top >= q.y - 0.3f) {
        // Both the target and the start must be at least 0.724 m below the top. A top 1.2 m up is
        // then a climb; one 3 m up pushes the feet out instead.
        if (top - q.y >= 0.4f * kBody && top - f.y >= 0.4f * kBody) {
          if (top - q.y < 0.9f * kBody || top - f.y < 0.9f * kBody) return {from, false, true};
          const glm::vec3 e = viewer::box_escape(b, f);
          // Distance from the start to the nearer side along z and along x. Only the nearer axis
          // is changed: 0.1 m from an x side and 0.8 m from a z side moves x and keeps z, so the
          // walker slides along the wall.
          const float zd = std::min(std::abs(f.z - b.min.z), std::abs(b.max.z - f.z));
          const float xd = std::min(std::abs(f.x - b.min.x), std::abs(b.max.x - f.x));
          (zd >= xd ? q.x : q.z) = zd >= xd ? e.x : e.z;
          moved = true;
        } else if (q.x > b.min.x && q.x < b.max.x && q.z > b.min.z && q.z < b.max.z) {
          // Low enough to step on, but the feet must be over the box itself, without the 0.3 m
          // margin used above.
          on_top = moved = true;
          q.y = top;
        }
      }
    }
    // An untouched position skips the way back, which would add rounding from two matrices.
    if (moved) p = at(box.from_box, q);
  }
  // A steep rise counts as standing on something, so the floor is not probed. A step pushed back
  // exactly to its start also passes, as 0 >= 0, and keeps its height.
  if (!on_top && p.y - from.y >= 0.8f * std::hypot(p.x - from.x, p.z - from.z)) on_top = true;
  return {p, on_top, false};
}

struct Walker {
  glm::vec3 feet;
  float fall_speed = 0;
  bool blocked = false;
  bool climbing = false;
};

// The order counts: boxes may shift the target, the blocking test judges the shifted target, and
// the floor is sought where the feet end up.
void plain_frame(const PlainWorld& w, Walker& e, float yaw) {
  // Yaw 0 faces -z. At 1.6 m/s a frame covers about 0.027 m.
  const glm::vec3 direction(-std::sin(yaw), 0, -std::cos(yaw));
  const glm::vec3 delta = direction * (1.6f * kDt);
  glm::vec3 target = e.feet + delta;
  const PlainStep box = plain_boxes(w, e.feet, target);
  if (box.climb) {
    e.climbing = true;
    return;
  }
  // The height from the boxes is not taken here; it serves below as the floor when on_top is set.
  target.x = box.end.x;
  target.z = box.end.z;
  if (!plain_blocked(w, e.feet, target)) {
    e.blocked = false;
  } else {
    const glm::vec3 step = target - e.feet;
    // A blocked step is tried along x alone, then along z alone, so the walker slides along an
    // obstacle. Parts shorter than 1e-5 are not tried.
    const glm::vec3 xs = e.feet + glm::vec3(step.x, 0, 0), zs = e.feet + glm::vec3(0, 0, step.z);
    if (std::abs(step.x) >= 1e-5f && !plain_blocked(w, e.feet, xs)) {
      target = xs;
      e.blocked = false;
    } else if (std::abs(step.z) >= 1e-5f && !plain_blocked(w, e.feet, zs)) {
      target = zs;
      e.blocked = false;
    } else {
      // Blocked 0.3 m away on all four sides means the walker is caught inside something. The full
      // step is then let through, or he could never leave; otherwise he stays where he is.
      const bool stuck = plain_blocked(w, e.feet, e.feet + glm::vec3(0.3f, 0, 0)) &&
                         plain_blocked(w, e.feet, e.feet + glm::vec3(-0.3f, 0, 0)) &&
                         plain_blocked(w, e.feet, e.feet + glm::vec3(0, 0, 0.3f)) &&
                         plain_blocked(w, e.feet, e.feet + glm::vec3(0, 0, -0.3f));
      e.blocked = !stuck;
      if (!stuck) target = e.feet;
    }
  }
  e.feet.x = target.x;
  e.feet.z = target.z;
  const std::optional<float> floor = box.on_top ? std::optional<float>(box.end.y) : plain_floor(w, e.feet);
  // With no floor the height and the fall speed stay as they are.
  if (!floor) return;
  viewer::fall_to(e.feet, e.fall_speed, *floor, kDt);
}

// --- The cases. ---

// Frames timed together in each turn, so that reading the clock stays far below a turn's time.
constexpr int kFramesATurn = 32;

// The engineer's frame and the inline one, in turn; both land in the same places.
void BM_ground_frame(benchmark::State& state) {
  const Scene& s = scene();
  const PlainWorld w = plain(s);
  viewer::WorldProbes probes(s.cars, s.shapes, s.boxes, terrain);
  viewer::EngineerKeys keys;
  keys.up = true;
  viewer::ViewerCamera camera;
  // Before any timing, both walks run one frame from each start and must agree on climbing and,
  // when not climbing, on the position to 1e-4 m. Otherwise the two times would compare different
  // work.
  for (std::size_t k = 0; k < s.starts.size(); ++k) {
    viewer::Engineer e;
    e.place_outside(s.starts[k]);
    camera.yaw = s.yaws[k];
    e.walk_on_ground(keys, probes, kDt, camera);
    Walker p{s.starts[k]};
    plain_frame(w, p, s.yaws[k]);
    if ((p.climbing != e.state().path.active) ||
        (!p.climbing && glm::distance(p.feet, e.state().position) > 1e-4f)) {
      state.SkipWithError("the inline frame walks elsewhere");
      return;
    }
  }
  // One engineer serves all timed frames, so storage he keeps can be reused from frame to frame.
  viewer::Engineer e;
  std::size_t i = 0, climbs = 0, blocked = 0;
  const auto frame = [&] {
    e.place_outside(s.starts[i]);
    camera.yaw = s.yaws[i];
    e.walk_on_ground(keys, probes, kDt, camera);
    climbs += e.state().path.active;
    blocked += e.state().blocked;
    benchmark::DoNotOptimize(e.state().position);
    i = (i + 1) % s.starts.size();
  };
  // 256 calls bring i back to 0, so the timed frames begin at the same start as the inline ones
  // with j = 0.
  for (std::size_t k = 0; k < s.starts.size(); ++k) frame();  // warm
  // The warm frames must not count in the shares of climbs and blocked steps.
  climbs = blocked = 0;
  std::size_t j = 0;
  Walker walker{s.starts[0]};
  // Read after the warming, so first-time allocations stay out of the counter.
  const long before = tarvelo::bench::allocation_count();
  tarvelo::bench::in_turn(
      state, "frames_ns",
      [&] {
        for (int k = 0; k < kFramesATurn; ++k) frame();
      },
      "inline_ns",
      [&] {
        for (int k = 0; k < kFramesATurn; ++k) {
          // A new Walker drops the fall speed and flags of the last frame, the counterpart of
          // place_outside.
          walker = Walker{s.starts[j]};
          plain_frame(w, walker, s.yaws[j]);
          benchmark::DoNotOptimize(walker.feet);
          j = (j + 1) % s.starts.size();
        }
      });
  // Only the engineer's frames add to climbs and blocked, so the inline ones are not in this
  // divisor.
  const auto frames = static_cast<double>(state.iterations()) * kFramesATurn;
  state.counters["allocations"] = static_cast<double>(tarvelo::bench::allocation_count() - before);
  state.counters["cars"] = static_cast<double>(s.cars.size());
  state.counters["objects"] = static_cast<double>(s.shapes.size() + s.boxes.size());
  state.counters["climbs"] = static_cast<double>(climbs) / frames;
  state.counters["blocked"] = static_cast<double>(blocked) / frames;
}
BENCHMARK(BM_ground_frame);

}  // namespace

BENCHMARK_MAIN();
