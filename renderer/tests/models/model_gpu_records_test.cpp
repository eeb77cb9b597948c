// The records the model shaders read, checked byte by byte at the offsets the shaders use.

#include "tarvelo/renderer/models/model_gpu_records.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <gtest/gtest.h>

#include <cstring>

namespace tarvelo::renderer {
namespace {

// Copies the bytes instead of casting the pointer, which keeps any offset valid with regard to
// alignment and aliasing. There is no bounds check: offset + 4 must not exceed the record's size.
template <typename Record>
float float_at(const Record& r, size_t offset) {
  float v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&r) + offset, 4);
  return v;
}

template <typename Record>
int32_t int_at(const Record& r, size_t offset) {
  int32_t v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&r) + offset, 4);
  return v;
}

// Reads 64 bytes in glm's order, column by column, so m[3] starts 48 bytes after the offset.
template <typename Record>
glm::mat4 matrix_at(const Record& r, size_t offset) {
  glm::mat4 m;
  std::memcpy(&m, reinterpret_cast<const uint8_t*>(&r) + offset, sizeof m);
  return m;
}

// Puts n into one or more components of most fields, so that a value read at a wrong offset stands
// out: for n = 201, direction z is 201 and the spot exponent 201.5. Ambient and position keep
// their defaults.
LightRecord numbered_light(float n) {
  LightRecord l;
  l.diffuse = {n, n + 0.1f, n + 0.2f, n + 0.3f};
  l.translation = glm::translate(glm::mat4(1), glm::vec3(n, 2 * n, 3 * n));
  l.direction = {0, 0, n};
  l.size = {1, 2, n, 4};
  l.kind = 2;
  l.spot_exponent = n + 0.5f;
  l.attenuation = {1, 2, 3, n};
  l.array_count = 1;  // fewer than 2: no array
  l.array_step = {n, 0, 0, n};
  return l;
}

TEST(ModelGpuRecords, FrameBytesAtTheirOffsets) {
  FrameLighting lighting;
  lighting.sun_diffuse = {0.9f, 0.8f, 0.7f, 1};
  lighting.sun_ambient = {0.1f, 0.2f, 0.3f, 1};
  lighting.sun_direction = {0, -1, 0};
  lighting.fog_colour = {0.4f, 0.5f, 0.6f, 0.7f};
  lighting.fog_start = 50;
  lighting.fog_end = 900;
  lighting.fog_ring[11] = {0.25f, 0.5f, 0.75f};
  // Ring r gets r lights, except that ring 3 gets twelve to go past its capacity. A light's number
  // names its place: 201 is ring 2, index 1.
  for (int r = 0; r < light_ring_count; ++r)
    for (int i = 0; i < (r == 3 ? 12 : r); ++i)
      lighting.rings.ring_lights[size_t(r)].push_back(numbered_light(float(100 * r + i)));
  for (int i = 0; i < 10; ++i) lighting.interior_lamps.push_back(numbered_light(float(5000 + i)));
  for (int i = 0; i < 3; ++i) {
    ModelPortal p;
    p.centre = {float(i), 0, 0};
    p.far_cut = 10.0f + float(i);
    p.near_cut = 0.5f;
    p.across_half = 1.5f;
    p.up_half = 2.5f;
    p.far_door = 7;
    p.near_door = 3;
    p.opening_half_across = 0.25f;
    p.opening_half_up = 0.75f;
    lighting.portals.push_back(p);
  }
  // The view holds the lighting's address, so the changes made further down reach the second
  // pack_frame through this same view.
  FrameView view{glm::mat4(2.0f), {10, 20, 30}, &lighting};
  const GpuFrame f = pack_frame(view, {true, false, 0.4f});

  ASSERT_EQ(sizeof f, 19552u);
  EXPECT_EQ(float_at(f, 0), 0.9f);               // the sun's diffuse
  EXPECT_EQ(float_at(f, 16), 0.1f);              // its ambient
  EXPECT_EQ(float_at(f, 48 + 4), -1.f);          // its direction
  EXPECT_EQ(matrix_at(f, 80), glm::mat4(0.0f));  // no translation for the sun
  for (int r = 0; r < light_ring_count; ++r) {
    const int written = std::min(r == 3 ? 12 : r, 9);  // twelve in ring 3 write nine
    // The counts are packed four to a 16-byte row: ring 5 is found at 19008 + 16 + 4 = 19028.
    EXPECT_EQ(int_at(f, 19008 + 16 * (r / 4) + 4 * (r % 4)), written) << r;
    for (int i = 0; i < 9; ++i) {
      // A light takes 192 bytes and a ring nine lights, 1728 bytes, after the sun's 192. Ring 3's
      // light 2 is at 192 + 5184 + 384 = 5760. Slots past the written count must read 0.
      const size_t at = 192 + 1728 * size_t(r) + 192 * size_t(i);
      EXPECT_EQ(float_at(f, at), i < written ? float(100 * r + i) : 0.0f) << r << " " << i;
    }
  }
  const size_t ring2 = 192 + 1728 * 2 + 192;   // ring 2's second light, field by field
  EXPECT_EQ(float_at(f, ring2 + 16), 0.0f);    // ambient stays 0
  EXPECT_EQ(float_at(f, ring2 + 32), 0.0f);    // so does position
  EXPECT_EQ(float_at(f, ring2 + 56), 201.0f);  // direction z
  EXPECT_EQ(float_at(f, ring2 + 72), 201.0f);  // size z
  EXPECT_EQ(matrix_at(f, ring2 + 80), numbered_light(201).translation);
  EXPECT_EQ(float_at(f, ring2 + 144), 2.0f);    // kind
  EXPECT_EQ(float_at(f, ring2 + 148), 0.0f);    // one element is no array
  EXPECT_EQ(float_at(f, ring2 + 152), 201.5f);  // spot exponent
  EXPECT_EQ(float_at(f, ring2 + 172), 201.0f);  // attenuation w
  EXPECT_EQ(float_at(f, ring2 + 188), 201.0f);  // array step w
  // The interior lamps start where ten rings end, 192 + 10 * 1728 = 17472, and their eight slots
  // end at 19008, where the ring counts begin.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(float_at(f, 17472 + 192 * size_t(i)), float(5000 + i));
  EXPECT_EQ(float_at(f, 19056 + 12), 0.7f);  // fog strength
  EXPECT_EQ(float_at(f, 19072), 50.0f);
  EXPECT_EQ(float_at(f, 19072 + 4), 900.0f);
  EXPECT_EQ(float_at(f, 19072 + 8), 8.0f);   // ten lamps, eight written
  EXPECT_EQ(float_at(f, 19072 + 12), 1.0f);  // physical fall-off
  EXPECT_EQ(matrix_at(f, 19088), glm::mat4(2.0f));
  EXPECT_EQ(float_at(f, 19152 + 12), 1.0f);  // eye w
  EXPECT_EQ(float_at(f, 19168), 0.4f);       // night ambient
  EXPECT_EQ(float_at(f, 19168 + 4), 0.0f);   // FullBright not lit
  EXPECT_EQ(float_at(f, 19184), 0.0f);       // no fog ring: no sun way
  EXPECT_EQ(float_at(f, 19184 + 8), 10.0f);  // but the eye's x and z
  EXPECT_EQ(float_at(f, 19184 + 12), 30.0f);
  // The ring colours are written even though the fog ring is off; entry 11 is the one set above,
  // with 1 as its fourth component.
  EXPECT_EQ(float_at(f, 19200 + 16 * 11 + 8), 0.75f);
  EXPECT_EQ(float_at(f, 19200 + 16 * 11 + 12), 1.0f);
  // Three portals keep two: columns (centre, far cut), (across, half), (up, half), (eye, near cut).
  for (int k = 0; k < 2; ++k) {
    const glm::mat4 m = matrix_at(f, 19392 + 64 * size_t(k));
    EXPECT_EQ(m[0], glm::vec4(float(k), 0, 0, 10.0f + float(k)));
    // Across and up were not set on the portals, so these columns show the default axes with the
    // half sizes in w.
    EXPECT_EQ(m[1], glm::vec4(1, 0, 0, 1.5f));
    EXPECT_EQ(m[2], glm::vec4(0, 1, 0, 2.5f));
    EXPECT_EQ(m[3], glm::vec4(10, 20, 30, 0.5f));
    EXPECT_EQ(float_at(f, 19520 + 16 * size_t(k)), 7.0f);
    EXPECT_EQ(float_at(f, 19520 + 16 * size_t(k) + 4), 3.0f);
    EXPECT_EQ(float_at(f, 19520 + 16 * size_t(k) + 12), 0.75f);
  }

  lighting.portals.clear();
  lighting.fog_ring_on = true;
  lighting.sun_way = {0.6f, 0.8f};
  // Packs again with no portals, the fog ring on and default settings. Both portal slots have to
  // come out as zeros, with nothing left for a shader to take for a portal.
  const GpuFrame g = pack_frame(view, {});
  EXPECT_EQ(matrix_at(g, 19392), glm::mat4(0.0f));
  EXPECT_EQ(matrix_at(g, 19456), glm::mat4(0.0f));
  EXPECT_EQ(float_at(g, 19520), 0.0f);
  EXPECT_EQ(float_at(g, 19184), 0.6f);
  EXPECT_EQ(float_at(g, 19072 + 12), 0.0f);
  EXPECT_EQ(float_at(g, 19168), 1.0f);  // the default night ambient
}

TEST(ModelGpuRecords, DrawInstanceLocalAndDepthFrame) {
  const glm::mat4 local =
      glm::rotate(glm::translate(glm::mat4(1), glm::vec3(1, 2, 3)), 0.5f, glm::vec3(0, 1, 0));
  const GpuDraw d = pack_draw(local, -12, 3, 7, -0.75f);
  EXPECT_EQ(matrix_at(d, 0), local);
  // A draw's normal matrix is the full inverse transpose, including what the translation leaves in
  // the bottom row.
  EXPECT_EQ(matrix_at(d, 64), glm::transpose(glm::inverse(local)));
  EXPECT_EQ(int_at(d, 128), -12);
  EXPECT_EQ(int_at(d, 132), 3);
  EXPECT_EQ(int_at(d, 136), 7);
  EXPECT_EQ(float_at(d, 140), -0.75f);

  // The normal matrix undoes a non-uniform scale and carries no translation.
  const glm::mat4 transform =
      glm::scale(glm::translate(glm::mat4(1), glm::vec3(5, 6, 7)), glm::vec3(2, 1, 4));
  const GpuInstance n = pack_instance(transform, 12, 4, true, -3);
  EXPECT_EQ(matrix_at(n, 0), transform);
  const glm::mat4 normal = matrix_at(n, 64);
  // The scale (2, 1, 4) becomes (0.5, 1, 0.25). A plain inverse transpose would have -2.5 in this
  // column's w, from the translation of 5; the 0 shows that the translation was dropped first.
  EXPECT_EQ(normal[0], glm::vec4(0.5f, 0, 0, 0));
  EXPECT_EQ(normal[2], glm::vec4(0, 0, 0.25f, 0));
  EXPECT_EQ(normal[3], glm::vec4(0, 0, 0, 1));
  EXPECT_EQ(int_at(n, 128), 12);
  EXPECT_EQ(int_at(n, 132), 4);
  EXPECT_EQ(int_at(n, 136), 1);
  EXPECT_EQ(int_at(n, 140), -3);
  // The flag is stored as a whole 32-bit integer, 1 or 0, since the shader reads it as a number.
  EXPECT_EQ(int_at(pack_instance(transform, -1, 0, false, 0), 136), 0);

  const GpuLocal l = pack_local(transform);
  EXPECT_EQ(matrix_at(l, 0), transform);
  // Locals and instances must agree on the normal matrix for the same transform.
  EXPECT_EQ(matrix_at(l, 64), normal);

  FrameLighting lighting;
  lighting.portals.resize(1);
  lighting.portals[0].far_cut = 9;
  // Only the last argument differs between the two records: true writes the portals for the
  // camera's depth pass, false leaves them zero, so a shadow pass is not cut by them.
  const GpuDepthFrame camera = pack_depth_frame(glm::mat4(3.0f), &lighting, {1, 2, 3}, true);
  const GpuDepthFrame shadow = pack_depth_frame(glm::mat4(3.0f), &lighting, {1, 2, 3}, false);
  EXPECT_EQ(sizeof camera, 224u);
  EXPECT_EQ(matrix_at(camera, 0), glm::mat4(3.0f));
  EXPECT_EQ(float_at(camera, 64 + 12), 9.0f);
  // The eye sits in the portal matrix's fourth column, 48 bytes in, just as in the frame record.
  EXPECT_EQ(float_at(camera, 64 + 48), 1.0f);  // the eye
  EXPECT_EQ(matrix_at(shadow, 64), glm::mat4(0.0f));
  // The 224-byte records are spaced 256 bytes apart: 13 * 256 = 3328. The buffer's 3584 bytes hold
  // 14 of them, so 13 is the last valid index.
  EXPECT_EQ(depth_frame_offset(13), 3328u);
  EXPECT_EQ(depth_frame_buffer_bytes, 3584u);
}

}  // namespace
}  // namespace tarvelo::renderer
