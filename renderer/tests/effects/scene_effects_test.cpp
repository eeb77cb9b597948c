// The Effects block as begin_frame fills it and the GPU reads it, and the lamps it gathers.

#include "effects_fixture.h"
#include "gpu_compute_probe.h"
#include "tarvelo/renderer/models/model_shader.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace tarvelo::renderer {
namespace {

using namespace testing;

// Offsets of the block the tests read.
constexpr size_t at_shadow = 272, at_eye = 288, at_flags = 368, at_aerial = 400, at_horizon = 608,
                 at_lamps = 704;

class SceneEffectsTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the bodies can use the device
  // without checking it.
  void SetUp() override { ASSERT_NE(test_gpu().device, nullptr) << test_gpu().error; }
};

// Copies every field of the block and of four lamp records, one after the other, into storage.
constexpr std::string_view layout_probe = R"(

@group(0) @binding(0) var<uniform> block: Effects;
@group(0) @binding(1) var<storage, read> lights: array<Light, 4>;
@group(0) @binding(2) var<storage, read_write> out: array<vec4<u32>, 107>;
@group(0) @binding(3) var<storage, read_write> light_out: array<vec4<u32>, 48>;

var<private> at: u32 = 0u;

fn put(v: vec4<f32>) {
    out[at] = bitcast<vec4<u32>>(v);
    at = at + 1u;
}

fn put_u(v: vec4<u32>) {
    out[at] = v;
    at = at + 1u;
}

fn put_m(m: mat4x4<f32>) {
    put(m[0]);
    put(m[1]);
    put(m[2]);
    put(m[3]);
}

@compute @workgroup_size(1)
fn probe() {
    for (var k = 0u; k < 4u; k = k + 1u) { put_m(block.cascades[k]); }
    put(block.splits); put(block.shadow); put(block.eye); put(block.forward); put_u(block.clusters);
    put(block.cluster_params); put(block.screen); put_u(block.flags); put(block.sun); put(block.aerial);
    put(block.haze); put(block.sun_colour); put(block.texel); put_m(block.view); put_m(block.inv_projection);
    put(block.ao); put(block.horizon); put_m(block.focus); put(block.focus_params); put(block.lamps);
    for (var k = 0u; k < 8u; k = k + 1u) { put_m(block.lamp_shadows[k]); }
    for (var k = 0u; k < 2u; k = k + 1u) { put_u(block.lamp_shadow_ids[k]); }
    for (var k = 0u; k < 2u; k = k + 1u) { put(block.lamp_shadow_texel[k]); }
    put(block.lamp_shadow_params);
    for (var k = 0u; k < 8u; k = k + 1u) { put(block.lamp_shadow_keys[k]); }
    put(block.lamp_focus); put(block.fog_sun);
    for (var k = 0u; k < 12u; k = k + 1u) { put(block.fog_ring[k]); }
    put(block.cloud_area); put(block.cloud_sun); put(block.cloud_edge);
    for (var i = 0u; i < 4u; i = i + 1u) {
        let l = lights[i];
        let j = i * 12u;
        light_out[j] = bitcast<vec4<u32>>(l.diffuse);
        light_out[j + 1u] = bitcast<vec4<u32>>(l.ambient);
        light_out[j + 2u] = bitcast<vec4<u32>>(vec4<f32>(l.position, 0.0));
        light_out[j + 3u] = bitcast<vec4<u32>>(vec4<f32>(l.direction, 0.0));
        light_out[j + 4u] = bitcast<vec4<u32>>(l.size);
        light_out[j + 5u] = bitcast<vec4<u32>>(l.translation[0]);
        light_out[j + 6u] = bitcast<vec4<u32>>(l.translation[1]);
        light_out[j + 7u] = bitcast<vec4<u32>>(l.translation[2]);
        light_out[j + 8u] = bitcast<vec4<u32>>(l.translation[3]);
        light_out[j + 9u] = bitcast<vec4<u32>>(l.kind);
        light_out[j + 10u] = bitcast<vec4<u32>>(l.attenuation);
        light_out[j + 11u] = bitcast<vec4<u32>>(l.array_step);
    }
}
)";

// Compares three views of the same bytes: the CPU block, the uploaded buffer, and what WGSL reads
// field by field. A field whose offset differs between C++ and WGSL lands in the wrong place in
// the probe's output. The probe writes 107 vec4s of 16 bytes, which is the whole block of 1712.
TEST_F(SceneEffectsTest, TheGpuReadsTheBlockAndTheLampsAtTheirOffsets) {
  SceneEffects effects(test_gpu().device);
  ASSERT_TRUE(effects.is_ready());
  viewer::SceneEnvironment env = sunny_environment();
  env.fog_end = 1200;
  env.fog_ring_on = 1;
  env.sun_way = {0.6f, 0.8f};
  // Gives the twelve entries different values, so that a wrong stride or a swapped pair shows up
  // in the comparison.
  for (int i = 0; i < 12; ++i) env.fog_ring[i] = glm::vec3(0.05f * float(i));
  LightRecord arrayed = spot_lamp({1, 5, -8}, 12, 0.8f, 7);
  // The count and the exponent set here come back in the record's kind vector, checked further
  // down as (1, 3, 40, 0).
  arrayed.array_count = 3;
  arrayed.array_step = {0.5f, 0, 0, 0.5f};
  arrayed.spot_exponent = 40;
  env.lamps = {sphere_lamp({3, 1, -20}, 6), arrayed, sphere_lamp({-2, 1, -5}, 3), spot_lamp({0, 4, -30}, 8)};
  CloudShadow clouds;
  effects.begin_frame(effects_camera(), env, true, clouds);
  effects.update_shadows(ShadowFocus{{0, 1, -6}, 4, {0, 1, 0}}, std::nullopt);

  const auto& cpu = effects.block_bytes();
  // The buffer is read after update_shadows, so the upload must be current after that call too,
  // not just after begin_frame.
  const std::vector<uint8_t> block = read_buffer(test_gpu(), effects.effects_buffer(), effects_block_bytes);
  ASSERT_EQ(block, std::vector<uint8_t>(cpu.begin(), cpu.end()));
  // A lamp record takes 192 bytes on the GPU, twelve vec4s, the same count the probe copies for
  // each lamp.
  const std::vector<uint8_t> lamps = read_buffer(test_gpu(), effects.lamp_buffer(), 4 * 192);
  ASSERT_EQ(lamps.size(), 4u * 192);

  std::string error;
  // The probe declares neither Light nor Effects itself; both come from the renderer's WGSL
  // strings, so the test follows any change to them. They have to stand in the same module as the
  // probe.
  WGPUShaderModule module =
      shader_module(test_gpu().device, std::string(model_light_record_wgsl()) +
                                           std::string(effects_block_wgsl()) + std::string(layout_probe));
  // The two bindings whose last argument is true are the ones read back, in this order. Their
  // sizes must match the probe's arrays: 107 × 16 = 1712 and 48 × 16 = 4 × 192.
  const auto out = run_compute_probe(test_gpu(), module,
                                     {{0, 0, block, true},
                                      {0, 1, lamps},
                                      {0, 2, std::vector<uint8_t>(1712), false, 0, 0, true},
                                      {0, 3, std::vector<uint8_t>(4 * 192), false, 0, 0, true}},
                                     error);
  wgpuShaderModuleRelease(module);
  ASSERT_EQ(out.size(), 2u) << error;
  EXPECT_EQ(out[0], block);
  EXPECT_EQ(out[1], lamps);

  // The values themselves: the camera, the flags and the lamp the gathering put second.
  EXPECT_EQ(field<glm::vec4>(cpu, at_eye), glm::vec4(0, 2, 0, 0.5f));
  // The last component is the number of lamps uploaded. The first drops to 0 when clusters are
  // switched off, and the second when occlusion is.
  EXPECT_EQ(field<glm::uvec4>(cpu, at_flags), glm::uvec4(1, 1, 1, 4));
  // The first aerial component is 0.6 / fog_end, here 0.0005. A fog_end of 0 cannot be divided by;
  // the test with effects off expects 1 / 3000 for it.
  EXPECT_FLOAT_EQ(field<glm::vec4>(cpu, at_aerial).x, 0.6f / 1200);
  EXPECT_FLOAT_EQ(field<glm::vec4>(cpu, at_horizon).w, 1200);
  EXPECT_EQ(field<glm::vec4>(cpu, 1456), glm::vec4(0.6f, 0.8f, 0, 0));
  EXPECT_EQ(field<glm::vec4>(cpu, 1696), glm::vec4(0, 1, 0, 0));  // no cloud view: the edge stays 0..1
  // Sorted by distance − reach: the arrayed spot (reach 12 √2) first, the sphere at 5 m next.
  glm::vec4 first_kind;
  // The kind vector is the tenth vec4 of a record, at 9 × 16 = 144. With the eye at (0, 2, 0) the
  // arrayed spot's key is about 8.6 - 17.0 = -8.4, so it comes first although it was listed
  // second.
  std::memcpy(&first_kind, lamps.data() + 144, 16);
  EXPECT_EQ(first_kind, glm::vec4(1, 3, 40, 0));
  glm::mat4 second;
  // Skips one record of 192 bytes and then 80 bytes to the matrix. This sphere's key is √30 - 3,
  // about 2.5, against about 14.2 for the sphere near 20 m.
  std::memcpy(&second, lamps.data() + 192 + 80, 64);
  // The record's matrix takes world space to light space, so the last column of its inverse is the
  // lamp's world position.
  EXPECT_NEAR(glm::length(glm::vec3(glm::inverse(second)[3]) - glm::vec3(-2, 1, -5)), 0, 1e-4);
}

TEST_F(SceneEffectsTest, EffectsOffLeaveEveryFlagAndMapOff) {
  SceneEffects effects(test_gpu().device);
  viewer::SceneEnvironment env = sunny_environment();
  env.fog_end = 0;
  env.lamps = {sphere_lamp({0, 1, -5}, 4)};
  // The third argument switches the effects off as a whole. The settings keep their defaults and
  // the environment still has a lamp, so the zeros below come from this argument.
  effects.begin_frame(effects_camera(), env, false, CloudShadow{});
  // A focus is passed on purpose: asking for close-up shadows must not bring any back while the
  // effects are off.
  effects.update_shadows(ShadowFocus{{0, 1, -6}, 4, {}}, std::nullopt);
  const auto& b = effects.block_bytes();
  EXPECT_EQ(field<glm::uvec4>(b, at_flags), glm::uvec4(0));
  EXPECT_EQ(field<glm::vec4>(b, at_shadow).x, 0);
  EXPECT_EQ(field<glm::vec4>(b, at_lamps), glm::vec4(0));
  EXPECT_FLOAT_EQ(field<glm::vec4>(b, at_aerial).x, 1.0f / 3000);
  EXPECT_EQ(field<glm::vec4>(b, at_horizon).w, 0);
  EXPECT_EQ(effects.shadow_reach(), 0);
  EXPECT_FALSE(effects.any_shadows());
  // The maps shrink to one texel instead of going away, because a WebGPU bind group needs a valid
  // resource in each of its bindings. That keeps bind_group() usable with the effects off.
  for (WGPUTexture t : {effects.sun_shadow_map(), effects.lamp_shadow_map(), effects.occlusion_texture()}) {
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(wgpuTextureGetWidth(t), 1u);
    EXPECT_EQ(wgpuTextureGetHeight(t), 1u);
  }
  EXPECT_NE(effects.bind_group(), nullptr);
  int passes = 0;
  WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(test_gpu().device, nullptr);
  // The callback runs once for each depth pass recorded, so counting its calls shows whether any
  // pass was opened. The commands are finished but never submitted, as only the count matters.
  effects.record_serial(encoder, [&](auto, auto, auto&, auto) { ++passes; });
  WGPUCommandBuffer b2 = wgpuCommandEncoderFinish(encoder, nullptr);
  wgpuCommandBufferRelease(b2);
  wgpuCommandEncoderRelease(encoder);
  EXPECT_EQ(passes, 0);

  // show_ao without occlusion keeps the term off.
  EffectSettings s;
  s.effect_ao = 0;
  s.show_ao = 1;
  effects.set_settings(s);
  // New settings show in the block after the next begin_frame. The effects are on this time, so
  // the 0 comes from effect_ao and not from the switch for all of them.
  effects.begin_frame(effects_camera(), env, true, CloudShadow{});
  EXPECT_EQ(field<glm::uvec4>(effects.block_bytes(), at_flags).y, 0u);
}

TEST_F(SceneEffectsTest, ShadowReachCoversTheSunsCascadesAndTheLampShadows) {
  viewer::SceneEnvironment env = sunny_environment();
  env.lamps = {spot_lamp({0, 5, -6}, 10)};
  // The expected reach is the larger of two parts: the sun's shadow distance if its shadows are
  // on, and 80 if lamp shadows are on and there is a lamp to cast them. With both on, a distance
  // of 50 gives 80 and one of 250 gives 250.
  const struct {
    const char* what;
    uint8_t sun;
    uint32_t lamp_shadows;
    bool lamps;
    float distance, reach;
  } cases[] = {
      {"lamp shadows alone", 0, 2, true, 250, 80}, {"the sun's farther", 1, 2, true, 250, 250},
      {"the sun's nearer", 1, 2, true, 50, 80},    {"the sun alone", 1, 0, true, 250, 250},
      {"no lamp to shadow", 0, 2, false, 250, 0},  {"no shadows", 0, 0, true, 250, 0},
  };
  for (const auto& c : cases) {
    // A new object for each case, so that no settings or gathered lamps carry over from the one
    // before.
    SceneEffects effects(test_gpu().device);
    EffectSettings s;
    s.effect_shadows = c.sun;
    s.lamp_shadows = c.lamp_shadows;
    s.effect_ao = 0;
    s.shadow_distance = c.distance;
    effects.set_settings(s);
    viewer::SceneEnvironment frame = env;
    if (!c.lamps) frame.lamps.clear();
    effects.begin_frame(effects_camera(), frame, true, CloudShadow{});
    // The reach is already known after begin_frame; update_shadows is not called here.
    EXPECT_EQ(effects.shadow_reach(), c.reach) << c.what;
    EXPECT_EQ(effects.any_shadows(), c.reach > 0) << c.what;
    // The first shadow component is 3 with the sun's shadows on. Lamp shadows do not affect it, so
    // it stays 0 in the case where they are alone.
    EXPECT_EQ(field<glm::vec4>(effects.block_bytes(), at_shadow).x, c.sun ? 3.0f : 0.0f) << c.what;
  }
}

TEST_F(SceneEffectsTest, TheCloudShadowFillsItsFieldsOnlyWithItsView) {
  WGPUTextureDescriptor desc = WGPU_TEXTURE_DESCRIPTOR_INIT;
  // Nothing is written to this texture: the test looks at the block's fields and at whether the
  // view can be bound, not at any sampled shadow.
  desc.usage = WGPUTextureUsage_TextureBinding;
  desc.size = {4, 4, 1};
  desc.format = WGPUTextureFormat_R8Unorm;
  WGPUTexture texture = wgpuDeviceCreateTexture(test_gpu().device, &desc);
  ASSERT_NE(texture, nullptr);
  WGPUTextureView view = wgpuTextureCreateView(texture, nullptr);
  CloudShadow clouds;
  clouds.view = view;
  // The numbers all differ, so two fields swapped on their way into the block would fail the
  // comparison.
  clouds.offset_x = 120;
  clouds.offset_z = -40;
  clouds.half_width = 3000;
  clouds.middle_above_eye = 1500;
  clouds.sun_x = 0.3f;
  clouds.sun_y = 0.9f;
  clouds.sun_z = 0.1f;
  clouds.strength = 0.7f;
  clouds.edge_low = 0.2f;
  clouds.edge_high = 0.6f;
  constexpr size_t at_cloud_area = 1664, at_cloud_sun = 1680, at_cloud_edge = 1696;

  SceneEffects effects(test_gpu().device);
  // WebGPU reports an invalid bind group as a validation error and can still return a handle, so a
  // non-null pointer alone would prove little. The errors raised inside the callback are collected
  // and must be empty.
  const std::string errors = validation_errors(test_gpu(), [&] {
    effects.begin_frame(effects_camera(), sunny_environment(), true, clouds);
    EXPECT_NE(effects.bind_group(), nullptr);  // rebuilt over the sky's view
  });
  EXPECT_EQ(errors, "");
  const auto& b = effects.block_bytes();
  EXPECT_EQ(field<glm::vec4>(b, at_cloud_area), glm::vec4(120, -40, 3000, 1500));
  EXPECT_EQ(field<glm::vec4>(b, at_cloud_sun), glm::vec4(0.3f, 0.9f, 0.1f, 0.7f));
  EXPECT_EQ(field<glm::vec4>(b, at_cloud_edge), glm::vec4(0.2f, 0.6f, 0, 0));
  const std::vector<uint8_t> uploaded =
      read_buffer(test_gpu(), effects.effects_buffer(), effects_block_bytes);
  EXPECT_EQ(uploaded, std::vector<uint8_t>(b.begin(), b.end()));

  // Effects off, or no view: the fields keep their reset values.
  for (const bool run : {false, true}) {
    // The first round keeps the view but turns the effects off; the second turns them on without a
    // view. Either condition alone is enough for the reset values. The object was filled with
    // cloud values just before, so this also shows that a frame clears what the last one left.
    CloudShadow given = clouds;
    if (run) given.view = nullptr;
    effects.begin_frame(effects_camera(), sunny_environment(), run, given);
    EXPECT_EQ(field<glm::vec4>(effects.block_bytes(), at_cloud_area), glm::vec4(0)) << run;
    EXPECT_EQ(field<glm::vec4>(effects.block_bytes(), at_cloud_sun), glm::vec4(0)) << run;
    EXPECT_EQ(field<glm::vec4>(effects.block_bytes(), at_cloud_edge), glm::vec4(0, 1, 0, 0)) << run;
  }
  // Passing the view in CloudShadow does not hand over ownership, so the test releases both the
  // view and the texture itself.
  wgpuTextureViewRelease(view);
  wgpuTextureRelease(texture);
}

// The sort key of the gathering: distance from the eye to the lamp, less its reach. A sphere 5 m
// away with a reach of 6 gets -1; a negative key means the eye is within the reach. Multiplying
// the two third components gives the reach for the sphere lamps this is used on.
float key_of(const LightRecord& l, glm::vec3 eye) {
  return glm::length(glm::vec3(glm::inverse(l.translation)[3]) - eye) - l.attenuation[2] * l.size[2];
}

TEST_F(SceneEffectsTest, GatheringKeepsTheNearest512AndDropsBadEntries) {
  SceneEffects effects(test_gpu().device);
  viewer::SceneEnvironment env = sunny_environment();
  std::mt19937 random(5);
  std::uniform_real_distribution<float> where(-300, 300), reach(0.5f, 40);
  for (int i = 0; i < 600; ++i)
    env.lamps.push_back(sphere_lamp({where(random), 2, where(random)}, reach(random)));
  // The keys are taken before the bad entries are added, so the expected list holds good lamps
  // alone. Cutting it to 512 drops the 88 with the largest keys.
  std::vector<float> expected;
  for (const LightRecord& l : env.lamps) expected.push_back(key_of(l, {0, 2, 0}));
  std::sort(expected.begin(), expected.end());
  expected.resize(512);
  // Entries that must never enter: no reach, a negative reach, a singular matrix, NaN position.
  LightRecord none = sphere_lamp({0, 2, -1}, 5);
  none.attenuation = {2, 0, 0, 0};
  none.size = {0, 0, 1, 0};  // no reach
  LightRecord negative = spot_lamp({0, 2, -1}, 0);
  negative.size[3] = -2;
  LightRecord singular = sphere_lamp({0, 2, -1}, 5);
  // A zero matrix has no inverse, so no lamp position can be worked out from it.
  singular.translation = glm::mat4(0.0f);
  LightRecord lost = sphere_lamp({0, 2, -1}, 5);
  // A NaN key would also break the sorting: it compares false with everything, which violates the
  // ordering std::sort requires.
  lost.translation[3].x = std::numeric_limits<float>::quiet_NaN();
  LightRecord endless = sphere_lamp({0, 2, -1}, 5);
  // An infinite reach would give a key of minus infinity and put the lamp ahead of all the others.
  endless.size[2] = std::numeric_limits<float>::infinity();
  // Inserted in the middle of the list, so that a gathering which stopped at a bad entry would
  // lose the good lamps behind it and fail the count.
  for (const LightRecord& bad : {none, negative, singular, lost, endless})
    env.lamps.insert(env.lamps.begin() + 17, bad);

  effects.begin_frame(effects_camera(), env, true, CloudShadow{});
  EXPECT_EQ(field<glm::uvec4>(effects.block_bytes(), at_flags).w, 512u);
  const std::vector<uint8_t> lamps = read_buffer(test_gpu(), effects.lamp_buffer(), 512 * 192);
  ASSERT_EQ(lamps.size(), 512u * 192);
  std::vector<float> keys;
  // Rebuilds just the three fields key_of reads, at their offsets within the record: size at 64,
  // the matrix at 80, attenuation at 160.
  for (int i = 0; i < 512; ++i) {
    LightRecord l;
    std::memcpy(&l.translation, lamps.data() + i * 192 + 80, 64);
    std::memcpy(&l.attenuation, lamps.data() + i * 192 + 160, 16);
    std::memcpy(&l.size, lamps.data() + i * 192 + 64, 16);
    keys.push_back(key_of(l, {0, 2, 0}));
  }
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  ASSERT_EQ(keys.size(), expected.size());
  // Compares keys rather than whole lamps. The tolerance covers rounding, as the gathering need
  // not compute the key in the same steps as key_of.
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_NEAR(keys[i], expected[i], 1e-3) << i;

  // Clusters off: the lamps are still gathered for their shadows, but none goes to the GPU.
  EffectSettings s;
  s.effect_clusters = 0;
  s.lamp_shadows = 3;
  effects.set_settings(s);
  env.lamps = {spot_lamp({0, 5, -6}, 10)};
  effects.begin_frame(effects_camera(), env, true, CloudShadow{});
  EXPECT_EQ(field<glm::uvec4>(effects.block_bytes(), at_flags).w, 0u);
  EXPECT_EQ(field<glm::uvec4>(effects.block_bytes(), at_flags).x, 0u);
  // Has to follow begin_frame, which gathers the lamps. The setting allows for 3 lamp shadows, but
  // a single spot was gathered, so the statistics must say 1.
  effects.update_shadows(std::nullopt, ShadowFocus{{0, 0, -6}, 5, {}});
  EXPECT_EQ(effects.statistics().lamp_shadows, 1u);
}

// Needs no GPU and so does without the fixture: lamp_factor runs on the CPU with a lamp record and
// a point.
TEST(LampFactor, HandWorkedPointsPerKind) {
  LightRecord spot = spot_lamp({0, 0, 0}, 10);
  spot.spot_exponent = 64;  // e = 0.5: the edge softens over the outer half
  LightRecord sphere = sphere_lamp({0, 0, 0}, 2);
  // The first two sizes are half-widths per metre of depth. At depth 2 the cone is 1 by 0.5 to
  // each side, so x = 0.25 is inside with 1 - 2 / 10 = 0.8, and y = 0.6 is outside.
  LightRecord cone;
  cone.kind = 4;
  cone.size = {0.5f, 0.25f, 1, 0};
  cone.attenuation = {2, 0, 10, 0};
  // Here the half-widths 1 and 2 hold at any depth, so x = 1.5 is outside at depth 5 however far
  // the light reaches.
  LightRecord ortho;
  ortho.kind = 3;
  ortho.size = {1, 2, 1, 0};
  ortho.attenuation = {1, 0, 10, 0};  // quadratic fall-off
  // A copy of the sphere with nothing but the kind changed: the point that gives the sphere 0.75
  // must give 0 here.
  LightRecord unknown = sphere;
  unknown.kind = 5;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const LightRecord* light;
    glm::vec3 point;
    float factor;
  };
  // The spot's edge and fall-off multiply: at depth 2 the cone is 2 wide to each side, so 1.5 is
  // 0.75 of the way out, and 0.5 × 0.8 = 0.4. The sphere's fall-off goes by depth along z, which
  // is why the same distance behind it gives 1 and not 0.75. A NaN point must give 0, since NaN
  // would spread into whatever it is multiplied with.
  const std::vector<Case> cases{
      {&spot, {0, -2, 0}, 0.8f},       // on the axis: only the linear fall-off, 1 − 2 / 10
      {&spot, {0, -2, 1}, 0.8f},       // half-way out: inside the hard core
      {&spot, {0, -2, 1.5f}, 0.4f},    // three quarters out: (0.75 − 0.5) / 0.5 off the edge
      {&spot, {0, -2, 3}, 0.0f},       // outside the cone
      {&spot, {0, 2, 0}, 0.0f},        // behind the lamp
      {&spot, {0, -11, 0}, 0.0f},      // beyond its reach
      {&sphere, {0, 0, 0.5f}, 0.75f},  // ahead: fall-off 1 − 0.5 / 2
      {&sphere, {0, 0, -0.5f}, 1.0f},  // behind the fade start: full
      {&sphere, {3, 0, 0}, 0.0f},     {&cone, {0.25f, 0, 2}, 0.8f},   {&cone, {0, 0.6f, 2}, 0.0f},
      {&ortho, {0.5f, 1, 5}, 0.75f},  // 1 − 5² / 10²
      {&ortho, {1.5f, 0, 5}, 0.0f},   {&unknown, {0, 0, 0.5f}, 0.0f}, {&sphere, {nan, 0, 0}, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(lamp_factor(*c.light, c.point), c.factor, 1e-5)
        << "kind " << c.light->kind << " at " << c.point.x << ", " << c.point.y << ", " << c.point.z;
}

}  // namespace
}  // namespace tarvelo::renderer
