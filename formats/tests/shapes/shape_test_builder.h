/*
 * Assembles binary shape bodies as byte strings, from the inside out: number and string helpers
 * make payloads, rec wraps a payload in a record header, and table and list_u32 put a count in
 * front of their elements. The later helpers nest these into points, vertices, detail levels and
 * matrices, and body puts the file header and root record around them. Lengths and counts come
 * from what is passed in, but indices are not checked, so a test can build a body whose references
 * lead nowhere.
 */
#pragma once
// Small builder of binary shape records for edge cases in tests. The canonical fixtures come from
// tests/tools/make_shape_fixtures.py; this only varies single records around them.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace shape_test {

using Bytes = std::string;

// Writes the low byte first by shifting, so the bytes are the same on any host.
inline Bytes u32(std::initializer_list<uint32_t> values) {
  Bytes out;
  for (uint32_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}

inline Bytes f32(std::initializer_list<float> values) {
  Bytes out;
  for (float f : values) {
    // Copying the bits keeps the exact float pattern and avoids the aliasing trouble of a pointer
    // cast.
    uint32_t u;
    std::memcpy(&u, &f, 4);
    out += u32({u});
  }
  return out;
}

inline Bytes utf16(const std::u16string& s) {
  Bytes out;
  for (char16_t c : s) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// The 16-bit length in front counts UTF-16 units, not bytes.
inline Bytes str16(const std::u16string& s) {
  Bytes out;
  out.push_back(static_cast<char>(s.size() & 0xFF));
  out.push_back(static_cast<char>(s.size() >> 8));
  return out + utf16(s);
}

// The length covers the name count byte, the name and the payload, but not the eight bytes of
// token and length. A point with three floats has length 1 + 12 = 13 and takes 21 bytes. The name
// count is one byte, so names must stay within 255 units.
inline Bytes rec(uint32_t token, const Bytes& payload = {}, const std::u16string& name = {}) {
  Bytes content(1, static_cast<char>(name.size()));
  content += utf16(name) + payload;
  return u32({token, static_cast<uint32_t>(content.size())}) + content;
}

inline Bytes table(uint32_t token, const std::vector<Bytes>& elements) {
  Bytes payload = u32({static_cast<uint32_t>(elements.size())});
  for (const Bytes& e : elements) payload += e;
  return rec(token, payload);
}

inline Bytes list_u32(uint32_t token, const std::vector<uint32_t>& values) {
  Bytes payload = u32({static_cast<uint32_t>(values.size())});
  for (uint32_t v : values) payload += u32({v});
  return rec(token, payload);
}

// The header text is 16 bytes long, so the root record starts at offset 16.
inline Bytes body(const std::vector<Bytes>& root_children) {
  Bytes root;
  for (const Bytes& c : root_children) root += c;
  return "JINX0s1b______\r\n" + rec(71, root);
}

// Common pieces.
inline Bytes points(int n) {
  std::vector<Bytes> e;
  for (int i = 0; i < n; ++i) e.push_back(rec(2, f32({float(i), float(2 * i), float(3 * i)})));
  return table(7, e);
}
inline Bytes uv_points(int n) {
  std::vector<Bytes> e;
  for (int i = 0; i < n; ++i) e.push_back(rec(8, f32({0.5f * float(i), 0.25f})));
  return table(9, e);
}
// Five numbers, 20 bytes, come before the uv list. Without a uv the list is still written, with a
// count of zero.
inline Bytes vertex(uint32_t point, uint32_t uv = 0, bool has_uv = true, uint32_t normal = 0) {
  return rec(48, u32({0, point, normal, 0xFFFFFFFF, 0}) + (has_uv ? list_u32(49, {uv}) : list_u32(49, {})));
}
// Vertex i uses point i and uv 0, so the body needs at least n points and one uv point to be
// sound.
inline Bytes vertices(int n) {
  std::vector<Bytes> e;
  for (int i = 0; i < n; ++i) e.push_back(vertex(uint32_t(i), 0));
  return table(50, e);
}
inline Bytes trilist(const std::vector<uint32_t>& idx) { return rec(60, list_u32(63, idx)); }
inline Bytes primitives(const std::vector<Bytes>& prims) { return table(53, prims); }
inline Bytes sub_object(const std::vector<Bytes>& children) {
  Bytes payload;
  for (const Bytes& c : children) payload += c;
  return rec(39, payload);
}
inline Bytes simple_sub_object() {
  return sub_object({vertices(3), primitives({rec(56, u32({0})), trilist({0, 1, 2})})});
}
// An empty hierarchy is still written as a list with count zero.
inline Bytes level(const std::vector<Bytes>& subs, const std::vector<uint32_t>& hierarchy = {},
                   float selection = 100.0f) {
  Bytes header = rec(34, rec(35, f32({selection})) + list_u32(67, hierarchy));
  return rec(37, header + table(38, subs));
}
// This is one control that holds all the levels, hence the fixed count of 1.
inline Bytes lod_controls(const std::vector<Bytes>& levels) {
  return rec(31, u32({1}) + rec(32, table(36, levels)));
}
inline Bytes simple_lods() { return lod_controls({level({simple_sub_object()})}); }
// An empty transform list stands for the identity.
inline Bytes matrix(const std::u16string& name, std::initializer_list<float> t) {
  // A list that is not empty goes out as given, so one with fewer than twelve floats makes a short
  // matrix record.
  return rec(65, t.size() ? f32(t) : f32({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}), name);
}
inline Bytes matrices(const std::vector<Bytes>& m) { return table(66, m); }

}  // namespace shape_test
