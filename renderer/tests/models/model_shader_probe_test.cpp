// The model shaders as the GPU runs them: a compute entry point appended to the assembled source
// reads every field of the records our packers fill and writes it back at the byte offset the
// records are laid out at, then calls the shaders' helper functions on cases that the CPU
// evaluates on its own.

#include "gpu_compute_probe.h"
#include "model_shader_reference.h"
#include "offscreen_target.h"

#include "tarvelo/renderer/models/model_gpu_records.h"
#include "tarvelo/renderer/models/model_shader.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

namespace tarvelo::renderer {
namespace {

using testing::ProbeBinding;

// Writes a value's bits at a byte offset of `image`.
constexpr const char* image_writers = R"(
fn w(o: u32, v: f32) { image[o / 4u] = bitcast<u32>(v); }
fn wi(o: u32, v: i32) { image[o / 4u] = bitcast<u32>(v); }
fn w3(o: u32, v: vec3<f32>) { w(o, v.x); w(o + 4u, v.y); w(o + 8u, v.z); }
fn w4(o: u32, v: vec4<f32>) { w(o, v.x); w(o + 4u, v.y); w(o + 8u, v.z); w(o + 12u, v.w); }
fn w4i(o: u32, v: vec4<i32>) { wi(o, v.x); wi(o + 4u, v.y); wi(o + 8u, v.z); wi(o + 12u, v.w); }
fn wm(o: u32, m: mat4x4<f32>) { w4(o, m[0]); w4(o + 16u, m[1]); w4(o + 32u, m[2]); w4(o + 48u, m[3]); }
)";

// Light at 0, 16, 32, 48, 64, 80, 144, 160, 176; Frame, Draw, Instance, Local and a placement in
// one image at 0, 19552, 19696, 19840 and 19968.
constexpr const char* model_probe = R"(
@group(2) @binding(0) var<storage, read_write> image: array<u32>;
@group(2) @binding(1) var<storage, read_write> results: array<f32>;
@group(2) @binding(2) var<storage, read> cases: array<vec4<f32>>;

fn wl(o: u32, l: Light) {
    w4(o, l.diffuse); w4(o + 16u, l.ambient); w3(o + 32u, l.position); w3(o + 48u, l.direction);
    w4(o + 64u, l.size); wm(o + 80u, l.translation); w4(o + 144u, l.kind); w4(o + 160u, l.attenuation);
    w4(o + 176u, l.array_step);
}

var<private> at: u32 = 0u;
fn put(v: f32) { results[at] = v; at = at + 1u; }

@compute @workgroup_size(1)
fn probe() {
    wl(0u, frame.lights[0]);
    for (var r = 0u; r < 10u; r = r + 1u) {
        for (var i = 0u; i < 9u; i = i + 1u) {
            wl(192u + 1728u * r + 192u * i, frame.near_lights[r * 9u + i]);
        }
    }
    for (var i = 0u; i < 8u; i = i + 1u) { wl(17472u + 192u * i, frame.near_lights[90u + i]); }
    for (var k = 0u; k < 3u; k = k + 1u) { w4i(19008u + 16u * k, frame.ring_counts[k]); }
    w4(19056u, frame.fog_colour);
    w4(19072u, frame.fog_distance);
    wm(19088u, frame.view_projection);
    w4(19152u, frame.eye);
    w4(19168u, frame.shading);
    w4(19184u, frame.fog_sun);
    for (var i = 0u; i < 12u; i = i + 1u) { w4(19200u + 16u * i, frame.fog_ring[i]); }
    wm(19392u, frame.portals[0]);
    wm(19456u, frame.portals[1]);
    w4(19520u, frame.portal_doors[0]);
    w4(19536u, frame.portal_doors[1]);

    let d = draws[1];
    wm(19552u, d.local); wm(19616u, d.local_normal); wi(19680u, d.light_material); wi(19684u, d.named_shader);
    wi(19688u, d.matrix_index); w(19692u, d.lod_bias);
    let n = instances[1];
    wm(19696u, n.transform); wm(19760u, n.normal); wi(19824u, n.locals); wi(19828u, n.ring); wi(19832u, n.decal);
    wi(19836u, n.portal);
    wm(19840u, locals[2].matrix); wm(19904u, locals[2].normal);
    draw = draws[instance_ids[0].y];
    let place = placement(0u);
    wm(19968u, place.model); wm(20032u, place.normal);

    let counts = vec4<u32>(cases[0]);
    var c = 1u;
    for (var i = 0u; i < counts.x; i = i + 1u) {
        let k = cases[c]; c = c + 1u;
        put(coverage_alpha(k.x, k.y, k.z, k.w));
    }
    for (var i = 0u; i < counts.y; i = i + 1u) {
        let k = cases[c]; c = c + 1u;
        put(select(0.0, 1.0, portal_keeps(i32(k.w), k.xyz)));
    }
    for (var i = 0u; i < counts.z; i = i + 1u) {
        let world = vec4<f32>(cases[c].xyz, 1.0);
        let normal = cases[c + 1u].xyz;
        c = c + 2u;
        for (var l = 0u; l < 9u; l = l + 1u) {
            put(light_factor(frame.near_lights[l], world, normal));
            put(physical_light(frame.near_lights[l], world, normal));
        }
        for (var l = 0u; l < 8u; l = l + 1u) { put(interior_factor(frame.near_lights[90u + l], world, normal)); }
    }
    for (var i = 0u; i < counts.w; i = i + 1u) {
        let k = cases[c]; c = c + 1u;
        let ring = fog_ring_colour(k.xyz, vec3<f32>(0.25, 0.5, 0.75));
        put(ring.x); put(ring.y); put(ring.z);
        let fog = fog_for(k.w, k.xyz);
        put(fog.x); put(fog.y); put(fog.z); put(fog.w);
    }
}
)";

// Copies the depth frame into `image` field by field: three 64-byte matrices, then two 16-byte
// vectors, 224 bytes in all. It calls wm and w4, so image_writers has to be part of the same
// source, and group 0 binding 5 must stay free in the depth shader.
constexpr const char* depth_probe = R"(
@group(0) @binding(5) var<storage, read_write> image: array<u32>;

@compute @workgroup_size(1)
fn probe() {
    wm(0u, depth_frame.view_projection);
    wm(64u, depth_frame.portals[0]);
    wm(128u, depth_frame.portals[1]);
    w4(192u, depth_frame.portal_doors[0]);
    w4(208u, depth_frame.portal_doors[1]);
}
)";

// Builds a light whose shape comes from the arguments, while the seed varies its colour and
// placement so that lights of the same kind still differ. Seed 0 has no turn and sits at (0, 0,
// -0.5); seed 8 sits at (0.8, 0.4, -0.5).
LightRecord make_light(float kind, glm::vec4 size, glm::vec4 attenuation, float exponent,
                       uint32_t array_count = 0, glm::vec4 array_step = glm::vec4(0), int seed = 0) {
  LightRecord l;
  l.diffuse = {0.9f - 0.05f * static_cast<float>(seed), 0.7f, 0.3f + 0.04f * static_cast<float>(seed), 1.0f};
  l.kind = kind;
  l.size = size;
  l.attenuation = attenuation;
  l.spot_exponent = exponent;
  l.array_count = array_count;
  l.array_step = array_step;
  l.direction = glm::normalize(glm::vec3(0.1f, -0.3f, 1.0f));
  // World to light: turned a little about x and y, placed near the origin.
  const glm::mat4 turn =
      glm::rotate(glm::rotate(glm::mat4(1), 0.11f * static_cast<float>(seed), glm::vec3(0, 1, 0)),
                  -0.07f * static_cast<float>(seed), glm::vec3(1, 0, 0));
  // The product applies from the right: the light's place is moved to the origin first, and only
  // then is the space turned. The other order would swing the light around the origin.
  l.translation = turn * glm::translate(glm::mat4(1), -glm::vec3(0.1f * static_cast<float>(seed),
                                                                 0.05f * static_cast<float>(seed), -0.5f));
  return l;
}

// A light whose every field differs from every other light's, to catch one put in the wrong slot.
LightRecord distinct_light(int r, int i) {
  // Lights in a ring are 10 apart and rings 1000 apart, so light 3 of ring 2 starts at 3030. The
  // offsets added below stay under 10, which keeps the values of neighbouring lights from meeting.
  const float base = 1000.0f * float(r + 1) + 10.0f * float(i);
  LightRecord l;
  l.diffuse = {base + 1, base + 2, base + 3, base + 4};
  // Steps of 0.01 give the 16 elements different values, so a transposed matrix would show.
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 4; ++k) l.translation[c][k] = base + 0.01f * float(c * 4 + k);
  l.direction = {base + 5, base + 6, base + 7};
  l.size = {base + 8, base + 9, base + 0.5f, base + 0.25f};
  // The kind cycles from 0 to 4 with r, so neighbouring rings differ in it.
  l.kind = float(r % 5);
  l.spot_exponent = base + 0.75f;
  l.attenuation = {1, base + 0.125f, base + 0.375f, base + 0.625f};
  l.array_count = uint32_t(i % 4);  // 0 and 1 become 0
  l.array_step = {base + 0.0625f, base + 0.1875f, base + 0.3125f, base + 0.4375f};
  return l;
}

// The half sizes are the same for each portal made here. Cases therefore differ only by centre,
// far cut and doors, and fields not set here keep their defaults.
ModelPortal portal_at(const glm::vec3& centre, float far_cut, float near_door, float far_door) {
  ModelPortal p;
  p.centre = centre;
  p.across_half = 1;
  p.up_half = 1;
  p.far_cut = far_cut;
  p.near_door = near_door;
  p.far_door = far_door;
  p.opening_half_across = 0.5f;
  p.opening_half_up = 0.5f;
  return p;
}

// One scene feeds both sides: the packers turn it into GPU records, and the reference functions
// read the same lights, portals and fog on the CPU. The view points at this object's own lighting,
// so a copy of the scene would still refer to the original.
struct ProbeScene {
  FrameLighting lighting;
  FrameView view;
  std::vector<GpuDraw> draws;
  std::vector<GpuInstance> instances;
  std::vector<GpuLocal> locals;
  // Kept apart from its packed form so that the test can work out the expected placement.
  glm::mat4 pose{1.0f};

  ProbeScene() {
    lighting.sun_diffuse = {0.9f, 0.8f, 0.7f, 1};
    lighting.sun_ambient = {0.2f, 0.3f, 0.4f, 1};
    lighting.sun_direction = glm::normalize(glm::vec3(0.3f, -0.8f, 0.5f));
    lighting.fog_colour = {0.5f, 0.6f, 0.7f, 0.8f};
    // Fog runs from 100 to 1000, and the depths in fog_points are picked around these two limits.
    lighting.fog_start = 100;
    lighting.fog_end = 1000;
    lighting.fog_ring_on = true;
    // Already of unit length, as 0.36 + 0.64 = 1.
    lighting.sun_way = {0.6f, 0.8f};
    // Red rises while green falls, so no two entries match: entry 3 is (0.15, 0.85, 0.53).
    for (int i = 0; i < fog_ring_colours; ++i)
      lighting.fog_ring[size_t(i)] = {0.05f * static_cast<float>(i), 1 - 0.05f * static_cast<float>(i),
                                      0.5f + 0.01f * static_cast<float>(i)};

    // These nine are the lights the shader helpers are run on, and their order is the order of the
    // results. Light 6 is of kind 0 and lights nothing; lights 4 and 8 are arrays of 4 and 3.
    auto& ring0 = lighting.rings.ring_lights[0];
    ring0 = {make_light(1, {1, 0.5f, 2, 0.2f}, {2, 3, 4, 0}, 40, 0, {}, 0),
             make_light(4, {0.5f, 0.8f, 3, 0}, {1, 1, 2, 0}, 64, 0, {}, 1),
             make_light(2, {2, 3, 4, 0}, {2, 0.5f, 1, 0}, 100, 0, {}, 2),
             make_light(3, {1.5f, 1, 2, 0}, {1, 1, 3, 0}, -64, 0, {}, 3),
             make_light(1, {1, 0.4f, 2, 0.1f}, {2, 3, 4, 0}, 20, 4, {1.3f, 0, 0, 1.3f}, 4),
             make_light(33, {1, 0.6f, 2, 0.1f}, {1, 2, 5, 0}, 32, 0, {}, 5),
             make_light(0, {1, 1, 1, 0}, {2, 1, 1, 0}, 0, 0, {}, 6),
             make_light(4, {0.7f, 0.7f, 2, 0}, {2, 2, 2, 0}, 200, 0, {}, 7),
             make_light(2, {1, 1, 1.5f, 0}, {2, 1, 1, 0}, 0, 3, {0, 0, 2, 2}, 8)};
    for (int r = 1; r < light_ring_count; ++r) {
      // The counts vary by ring: ring 1 gets 2 lights, ring 8 gets 9, ring 9 gets 1. Ring 5 stays
      // empty, to cover slots with no light behind them.
      const int count = r == 3 ? 12 : r == 5 ? 0 : r % 9 + 1;  // ring 3 holds more than fit
      for (int i = 0; i < count; ++i) lighting.rings.ring_lights[size_t(r)].push_back(distinct_light(r, i));
    }
    // The probe evaluates the first eight lamps. Lamps 3 and 7, of kinds 1 and 0, light nothing
    // indoors. The last two are more than the eight lamp slots the probe reads.
    lighting.interior_lamps = {make_light(4, {1, 2, 3, 0}, {2, 0.5f, 1, 0}, 50, 0, {}, 0),
                               make_light(2, {2, 1.5f, 2.5f, 0}, {1, 0.5f, 1, 0}, 32, 0, {}, 1),
                               make_light(3, {1.5f, 1.2f, 4, 0}, {0, 0, 0, 0}, 96, 0, {}, 2),
                               make_light(1, {1, 1, 2, 0}, {1, 1, 1, 0}, 0, 0, {}, 3),
                               make_light(35, {2, 2, 3, 0}, {2, 0.5f, 2, 0}, 64, 0, {}, 4),
                               make_light(36, {0.5f, 0.5f, 2, 0}, {1, 0.2f, 1, 0}, -32, 0, {}, 5),
                               make_light(2, {2, 2, 2, 0}, {0, 0, 0, 0}, 0, 0, {}, 6),
                               make_light(0, {1, 1, 1, 0}, {0, 0, 0, 0}, 0, 0, {}, 7),
                               distinct_light(20, 0),
                               distinct_light(21, 0)};

    view.eye = {2, 1.5f, 3};
    // This is not a usable projection, only 16 different numbers to carry across: column 2, row 1
    // is 0.5 + 2 - 0.25 = 2.25.
    for (int c = 0; c < 4; ++c)
      for (int k = 0; k < 4; ++k) view.view_projection[c][k] = 0.5f + float(c) - 0.25f * float(k);
    view.lighting = &lighting;
    const glm::vec3 e = view.eye;
    // The centres all lie 5 in front of the eye along z: straight ahead, 10 to one side and 10 to
    // the other. The frame record has two portal slots, so the third portal is one more than it
    // can hold.
    lighting.portals = {portal_at(e + glm::vec3(0, 0, 5), 10, 1, 6),
                        portal_at(e + glm::vec3(10, 0, 5), 2, 0.5f, 5),
                        portal_at(e + glm::vec3(-10, 0, 5), 10, 1, 6)};

    const glm::mat4 local =
        glm::translate(glm::rotate(glm::mat4(1), 0.4f, glm::vec3(0, 0, 1)), glm::vec3(1, 2, 3));
    // The probe reads element 1, so a size that differs between the shader's struct and ours would
    // move the read off the record. Element 0 is filler.
    draws = {pack_draw(glm::mat4(1), -5, 0, 0, 0), pack_draw(local, -7, 4, 1, 0.25f)};
    // The uneven scale makes the normal matrix differ from the model matrix, so one used in place
    // of the other is noticed.
    const glm::mat4 transform =
        glm::scale(glm::translate(glm::mat4(1), glm::vec3(-4, 5, 6)), glm::vec3(1, 2, 0.5f)) *
        glm::rotate(glm::mat4(1), 0.7f, glm::vec3(0, 1, 0));
    instances = {pack_instance(glm::mat4(1), -1, 0, false, 0), pack_instance(transform, 1, 3, true, -5)};
    pose = glm::rotate(glm::translate(glm::mat4(1), glm::vec3(0.5f, -1, 2)), -0.3f, glm::vec3(1, 0, 0));
    // The probed instance starts at local 1 and its draw adds matrix index 1, which selects local
    // 2, the pose. The other two have different values, so a wrong index does not go unseen.
    locals = {pack_local(glm::mat4(1)), pack_local(glm::mat4(2)), pack_local(pose)};
  }
};

// Makes 6 * 4 * 6 = 144 points on an uneven grid. The z values run from behind the lights, which
// sit at -0.5, to well beyond them.
std::vector<glm::vec3> light_points() {
  std::vector<glm::vec3> points;
  for (float x : {-2.3f, -1.1f, -0.35f, 0.2f, 0.9f, 1.7f})
    for (float y : {-1.3f, -0.4f, 0.3f, 1.2f})
      for (float z : {-2.2f, 0.6f, 1.9f, 3.4f, 6.1f, 9.7f}) points.push_back({x, y, z});
  return points;
}

// Gives each point a repeatable unit normal. The offsets lean the normals towards -y and -z, back
// towards the lights. Index 0 is (1, -0.5, -0.6) before scaling to length 1.
glm::vec3 normal_for(size_t i) {
  const float a = 0.7f * float(i), b = 0.3f * float(i);
  return glm::normalize(
      glm::vec3(std::cos(a) * std::cos(b), std::sin(b) - 0.5f, std::sin(a) * std::cos(b) - 0.6f));
}

// The fixed part covers values near zero and the relative part large ones: 0 allows 0.0002 and 10
// allows 0.0022. CPU and GPU round their arithmetic differently, so exact equality cannot be
// expected.
void expect_near(float got, float want, const std::string& what) {
  EXPECT_NEAR(got, want, 2e-4f + 2e-4f * std::fabs(want)) << what;
}

// Packs the scene, lists the cases, runs the probe once, then checks the record bytes and the
// helper results. Cases and results carry no labels. The order coverage, portals, lights, fog must
// be the same here, in the shader's loops and in the comparisons.
TEST(ModelShaderProbe, RecordsAndHelpersAsTheGpuReadsThem) {
  GpuDevice& gpu = testing::test_gpu();
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  ProbeScene scene;
  const ShadingSwitches switches{true, true, 0.35f};
  const GpuFrame frame = pack_frame(scene.view, switches);

  // The cases, after a header with their counts.
  std::vector<glm::vec4> cases{glm::vec4(0)};
  // The components are the four arguments of coverage_alpha, with the width third and the mip
  // level last. The edge cases are a width of 0, a negative mip level and a fractional one.
  const std::vector<glm::vec4> coverage{{0.3f, 0.3f, 1, 0}, {0.3f, 0.3f, 1, 4},    {0.3f, 0.3f, 1, -2},
                                        {0.9f, 0.5f, 0, 0}, {0.1f, 0.5f, 0.2f, 1}, {0.45f, 0.5f, 0.3f, 2.5f}};
  cases.insert(cases.end(), coverage.begin(), coverage.end());
  const glm::vec3 e = scene.view.eye;
  // Seen from the eye, b passes through the first portal's centre. The line to a1 crosses z = 5 at
  // 13 * 5 / 6.5 = 10, the second portal's centre, and so does the line to a2. They lie 1.5 and 3
  // past its plane, either side of its far cut of 2. Point c lines up with the third portal, d is
  // just behind the first, and f is behind the eye.
  const glm::vec3 b = e + glm::vec3(0, 0, 8), a1 = e + glm::vec3(13, 0, 6.5f), a2 = e + glm::vec3(16, 0, 8),
                  c = e + glm::vec3(-16, 0, 8), d = e + glm::vec3(0.2f, 0.1f, 5.5f),
                  f = e + glm::vec3(1, 0.3f, -4);
  const std::vector<glm::vec3> portal_points{b, a1, a2, c, d, f};
  // Both signs are covered, along with 0 and values far beyond the number of portals.
  const std::vector<int> codes{0, 1, 2, 3, 8, 9, 10, 12, 100, -1, -2, -5, -100};
  for (int code : codes)
    for (const glm::vec3& p : portal_points) cases.push_back({p, float(code)});
  const std::vector<glm::vec3> points = light_points();
  // Each point takes two entries, position then normal, and the shader moves its cursor on by two
  // to match.
  for (size_t i = 0; i < points.size(); ++i) {
    cases.push_back({points[i], 1});
    cases.push_back({normal_for(i), 0});
  }
  // The last component is the fog depth: 50 lies before the start, 2000 past the end, and 550
  // exactly halfway. The first point has no horizontal offset from the eye and so no direction.
  // The second looks along sun_way, since (30, 40) / 50 = (0.6, 0.8), and the sixth looks the
  // opposite way.
  const std::vector<glm::vec4> fog_points{{e.x, 0, e.z, 500},
                                          {e.x + 30, 0, e.z + 40, 50},
                                          {e.x - 300, 5, e.z + 10, 550},
                                          {e.x + 5, 0, e.z - 80, 2000},
                                          {e.x - 2, 1, e.z - 900, 999},
                                          {e.x - 60, 0, e.z - 80, 700},
                                          {e.x - 240, 0, e.z + 180, 300}};
  cases.insert(cases.end(), fog_points.begin(), fog_points.end());
  // The header is filled in last, when the lists are complete: 6, 78, 144 and 7. Floats hold such
  // small counts exactly, so the shader can convert them back.
  cases[0] = {float(coverage.size()), float(codes.size() * portal_points.size()), float(points.size()),
              float(fog_points.size())};
  // A point yields 26 numbers, two for each of nine lights and one for each of eight lamps. A fog
  // case yields 7, three for the ring colour and four for the fog. The total is 6 + 78 + 3744 + 49
  // = 3877.
  const size_t result_count =
      coverage.size() + codes.size() * portal_points.size() + points.size() * 26 + fog_points.size() * 7;

  // Selects instance 1 and draw 1, the ones with distinctive values.
  const std::vector<glm::uvec2> ids{{1, 1}};
  // The two buffers marked at the end are read back in this order, image first and results second.
  // The image ends at 20096 because the placement's two matrices take 128 bytes from 19968.
  std::vector<ProbeBinding> bindings{
      {0, 2, testing::bytes_of(scene.draws.data(), scene.draws.size())},
      {1, 0, testing::bytes_of(&frame, 1), true},
      {1, 1, testing::bytes_of(scene.instances.data(), scene.instances.size())},
      {1, 2, testing::bytes_of(ids.data(), ids.size())},
      {1, 3, testing::bytes_of(scene.locals.data(), scene.locals.size())},
      {2, 0, std::vector<uint8_t>(20096, 0), false, 0, 0, true},
      {2, 1, std::vector<uint8_t>(result_count * 4, 0), false, 0, 0, true},
      {2, 2, testing::bytes_of(cases.data(), cases.size())}};
  // Effects are left out because they would occupy group 2, which the probe uses for its own
  // buffers.
  WGPUShaderModule module =
      build_model_shader(gpu.device, std::string(image_writers) + model_probe, /*with_effects=*/false);
  std::string error;
  const auto out = testing::run_compute_probe(gpu, module, bindings, error);
  wgpuShaderModuleRelease(module);
  // Checked after the module is released, so a failed run does not leak it. The lines below index
  // both outputs.
  ASSERT_EQ(out.size(), 2u) << error;

  // Every field read by name comes back at the offset our packers wrote it to.
  const std::vector<uint8_t>& image = out[0];
  // This compares bits, not values. The image starts as zeros and w3 writes only 12 bytes, so
  // bytes 44 to 47 of a light stay 0 and the packed record must have 0 there too.
  auto same_bytes = [&](size_t at, const void* want, size_t size, const char* what) {
    EXPECT_EQ(std::memcmp(image.data() + at, want, size), 0) << what;
  };
  same_bytes(0, &frame, sizeof frame, "Frame");
  same_bytes(19552, &scene.draws[1], sizeof(GpuDraw), "Draw");
  same_bytes(19696, &scene.instances[1], sizeof(GpuInstance), "Instance");
  same_bytes(19840, &scene.locals[2], sizeof(GpuLocal), "Local");
  // An animated instance takes its node matrix from its Locals.
  const glm::mat4 model = scene.instances[1].transform * scene.pose;
  // The normal matrix is combined in the same order as the model matrix, instance first and then
  // the pose.
  const glm::mat4 normal = scene.instances[1].normal * scene.locals[2].normal;
  float placed[32];
  std::memcpy(placed, image.data() + 19968, sizeof placed);
  // glm and WGSL both store matrices by column, so element i is the same on both sides. The GPU
  // multiplies these itself, hence a tolerance and not a byte comparison.
  for (int i = 0; i < 16; ++i) {
    expect_near(placed[i], (&model[0][0])[i], "placed model " + std::to_string(i));
    expect_near(placed[16 + i], (&normal[0][0])[i], "placed normal " + std::to_string(i));
  }

  std::vector<float> results(result_count);
  std::memcpy(results.data(), out[1].data(), result_count * 4);
  // This cursor runs through all the comparisons below, so a block that reads one result too few
  // shifts those after it.
  size_t at = 0;
  for (const glm::vec4& k : coverage)
    expect_near(results[at++], reference::coverage_alpha(k.x, k.y, k.z, k.w), "coverage_alpha");
  // These two constants do not come from the reference, so a mistake made both there and in the
  // shader would still show.
  EXPECT_FLOAT_EQ(results[0], 0.5f);  // alpha 0.3 over a width of 1 at mip 0
  EXPECT_FLOAT_EQ(results[1], 0.8f);  // the same at mip 4

  // Keeps each answer by code and point, so the named cases further down can look them up after
  // the cursor has moved on.
  std::map<std::pair<int, size_t>, bool> kept;
  auto keeps = [&](int code, size_t point) { return kept[std::pair{code, point}]; };
  for (int code : codes)
    for (size_t p = 0; p < portal_points.size(); ++p) {
      kept[std::pair{code, p}] = results[at++] != 0;
      EXPECT_EQ(keeps(code, p), reference::portal_keeps(code, scene.lighting, e, portal_points[p]))
          << "code " << code << " point " << p;
    }
  // Codes 3, -5 and 12 all use the second portal: point 0 (b) shows through the first, 1 and 2
  // (a1 nearer, a2 beyond the far cut) through the second.
  EXPECT_TRUE(keeps(3, 1));
  EXPECT_FALSE(keeps(3, 0));
  EXPECT_FALSE(keeps(-5, 2));
  EXPECT_TRUE(keeps(-5, 0));
  EXPECT_TRUE(keeps(12, 1));
  EXPECT_FALSE(keeps(12, 0));

  const auto& ring = scene.lighting.rings.ring_lights[0];
  // Counts the points each light reaches, ring lights first and the eight lamps after them, so
  // lamp 3 is at ring.size() + 3.
  std::vector<int> lit(ring.size() + 8, 0);
  for (size_t i = 0; i < points.size(); ++i) {
    const glm::vec3 n = normal_for(i);
    for (size_t l = 0; l < ring.size(); ++l) {
      const float want = reference::light_factor(ring[l], points[i], n);
      lit[l] += want > 0;
      expect_near(results[at++], want,
                  "light_factor of light " + std::to_string(l) + " at point " + std::to_string(i));
      expect_near(results[at++], reference::physical_light(ring[l], points[i], n),
                  "physical_light of light " + std::to_string(l) + " at point " + std::to_string(i));
    }
    // Stops at 8 because the probe evaluates that many lamps, although the scene lists ten.
    for (size_t l = 0; l < 8; ++l) {
      const float want = reference::interior_factor(scene.lighting.interior_lamps[l], points[i], n);
      lit[ring.size() + l] += want > 0;
      expect_near(results[at++], want,
                  "interior_factor of lamp " + std::to_string(l) + " at point " + std::to_string(i));
    }
  }
  // Each shape lights some of the points, except the kinds that light nothing.
  for (size_t l = 0; l < lit.size(); ++l) {
    // Without this check the comparisons could agree on nothing but zeros and prove little. The
    // dark ones are ring light 6, of kind 0, and lamps 3 and 7, of kinds 1 and 0.
    const bool dark = l == 6 || l == ring.size() + 3 || l == ring.size() + 7;
    EXPECT_EQ(lit[l] == 0, dark) << "light " << l << " lights " << lit[l] << " points";
  }

  for (const glm::vec4& k : fog_points) {
    const glm::vec3 colour =
        reference::fog_ring_colour(scene.lighting, e, glm::vec3(k), {0.25f, 0.5f, 0.75f});
    const glm::vec4 fog = reference::fog_for(scene.lighting, e, k.w, glm::vec3(k));
    for (int i = 0; i < 3; ++i) expect_near(results[at++], colour[i], "fog_ring_colour");
    for (int i = 0; i < 4; ++i) expect_near(results[at++], fog[i], "fog_for");
  }
  // Shows that the comparisons used up the results exactly, with none left over or read twice.
  EXPECT_EQ(at, result_count);
}

TEST(ModelShaderProbe, DepthFrameAsTheDepthShaderReadsIt) {
  GpuDevice& gpu = testing::test_gpu();
  ASSERT_NE(gpu.device, nullptr) << gpu.error;
  ProbeScene scene;
  // Pass 13 writes its record at byte 3328 of the 3584-byte buffer; the shader reads it there.
  std::vector<uint8_t> depth_frames(depth_frame_buffer_bytes, 0);
  const GpuDepthFrame record =
      pack_depth_frame(scene.view.view_projection, &scene.lighting, scene.view.eye, true);
  // Slots are 256 bytes apart, WebGPU's default alignment for dynamic uniform offsets: 13 * 256 =
  // 3328, and 14 slots fill the 3584 bytes.
  ASSERT_EQ(depth_frame_offset(13), 3328u);
  std::memcpy(depth_frames.data() + depth_frame_offset(13), &record, sizeof record);

  // Built from the source text, because the probe's entry point has to be compiled together with
  // the depth shader's own declarations.
  WGPUShaderModule module =
      testing::shader_module(gpu.device, model_depth_shader_source() + image_writers + depth_probe);
  std::string error;
  const auto out =
      testing::run_compute_probe(gpu, module,
                                 {{1, 0, depth_frames, true, depth_frame_offset(13), sizeof(GpuDepthFrame)},
                                  {0, 5, std::vector<uint8_t>(sizeof(GpuDepthFrame), 0), false, 0, 0, true}},
                                 error);
  wgpuShaderModuleRelease(module);
  ASSERT_EQ(out.size(), 1u) << error;
  // The fields are copied without arithmetic, so they must come back bit for bit.
  EXPECT_EQ(std::memcmp(out[0].data(), &record, sizeof record), 0);
}

}  // namespace
}  // namespace tarvelo::renderer
