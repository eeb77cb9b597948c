// Loading a shape of about 100k triangles (a 224 x 224 quad grid) from a binary body, from a
// compressed file and from a text file, reported in MB/s of the file's bytes.
#include <tarvelo/formats/shapes/shape_binary.h>
#include <tarvelo/formats/shapes/shape_envelope.h>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Builds the same grid of quads as a binary body and as text, and times how fast each form becomes
// a ShapeModel. grid_body() nests rec() records from the inside out, and body() keeps the result
// for the benchmarks that parse it bare, behind a plain header or compressed. The file benchmarks
// go through run(), which passes the file to detect_shape_representation() and that result's body
// to parse_binary_shape(), so unpacking and text conversion count in the time. BM_ParseBinaryBody
// skips the detection and shows the parser's share alone.
constexpr int kQuads = 224;  // 2 * 224 * 224 = 100352 triangles

// Lowest byte first, whatever the host's byte order: 225 becomes E1 00 00 00.
void u32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
void f32(std::string& out, float f) { u32(out, std::bit_cast<uint32_t>(f)); }

// A record is its token, a length, one zero byte and the payload. The length counts the zero byte
// but not the eight bytes before it: a point's 12 bytes of payload give length 13 and 21 bytes in
// all.
std::string rec(uint32_t token, const std::string& payload) {
  std::string out;
  u32(out, token);
  u32(out, static_cast<uint32_t>(payload.size() + 1));
  out.push_back('\0');
  return out + payload;
}

std::string grid_body() {
  // One more point than quads along each side: 225 * 225 = 50625 points, and as many uvs and
  // vertices.
  const int n = kQuads + 1;
  std::string points, uvs, vertices, indices;
  u32(points, n * n);
  u32(uvs, n * n);
  u32(vertices, n * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      std::string p, uv, v;
      f32(p, float(x));
      f32(p, 0.0f);
      f32(p, float(y));
      points += rec(2, p);
      f32(uv, float(x) / kQuads);
      f32(uv, float(y) / kQuads);
      uvs += rec(8, uv);
      // Points and uvs are written in the same row order, so one index serves both: x = 3, y = 2
      // gives 2 * 225 + 3 = 453.
      const uint32_t i = uint32_t(y * n + x);
      for (uint32_t value : {0u, i, 0u, 0xFFFFFFFFu, 0u}) u32(v, value);
      std::string vuv;
      u32(vuv, 1);
      u32(vuv, i);
      vertices += rec(48, v + rec(49, vuv));
    }
  u32(indices, kQuads * kQuads * 6);
  for (int y = 0; y < kQuads; ++y)
    for (int x = 0; x < kQuads; ++x) {
      // The quad's corners, with c and d one row further on. The first quad has a = 0, b = 1, c =
      // 225, d = 226, giving triangles 0 225 1 and 1 225 226, both wound the same way.
      const uint32_t a = uint32_t(y * n + x), b = a + 1, c = a + uint32_t(n), d = c + 1;
      for (uint32_t i : {a, c, b, b, c, d}) u32(indices, i);
    }
  std::string count, prims, no_normals;
  u32(count, 1);
  // Two primitives follow, records 56 and 60; the text form has the same pair as prim_state_idx
  // and indexed_trilist.
  u32(prims, 2);
  u32(no_normals, 0);
  prims += rec(56, std::string(4, '\0')) + rec(60, rec(63, indices));
  const std::string sub = rec(39, rec(50, vertices) + rec(53, prims));
  const std::string level = rec(37, rec(38, count + sub));
  const std::string lods = rec(31, count + rec(32, rec(36, count + level)));
  return "JINX0s1b______\r\n" + rec(71, rec(7, points) + rec(9, uvs) + rec(5, no_normals) + lods);
}

std::string grid_text() {
  const int n = kQuads + 1;
  std::string t = "SIMISA@@@@@@@@@@JINX0s1t______\r\n\r\nshape (\n points ( " + std::to_string(n * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) t += "\n  point ( " + std::to_string(x) + " 0 " + std::to_string(y) + " )";
  t += " )\n uv_points ( " + std::to_string(n * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      t += "\n  uv_point ( " + std::to_string(float(x) / kQuads) + " " + std::to_string(float(y) / kQuads) +
           " )";
  t += " )\n normals ( 0 )\n lod_controls ( 1 lod_control ( distance_levels ( 1 distance_level ( sub_objects "
       "( 1 "
       "sub_object ( vertices ( " +
       std::to_string(n * n);
  for (int i = 0; i < n * n; ++i) {
    const std::string index = std::to_string(i);
    t += "\n  vertex ( 00000000 " + index + " 0 ffffffff 00000000 vertex_uvs ( 1 " + index + " ) )";
  }
  t += " )\n primitives ( 2 prim_state_idx ( 0 ) indexed_trilist ( vertex_idxs ( " +
       std::to_string(kQuads * kQuads * 6);
  for (int y = 0; y < kQuads; ++y) {
    t += "\n ";
    for (int x = 0; x < kQuads; ++x) {
      const int a = y * n + x, b = a + 1, c = a + n, d = c + 1;
      for (int i : {a, c, b, b, c, d}) t += " " + std::to_string(i);
    }
  }
  return t + " ) ) ) ) ) ) ) ) )\n)\n";
}

std::string compressed_file(const std::string& body) {
  // compress2 reads size as the room available and sets it to the bytes written, so the buffer
  // starts at zlib's worst case and is cut afterwards.
  uLongf size = compressBound(body.size());
  std::string z(size, '\0');
  compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(body.data()),
            body.size(), 6);
  z.resize(size);
  std::string out = "SIMISA@F";
  // The header holds the size before compression. With the four @ signs it comes to 16 bytes, as
  // long as the plain header.
  u32(out, static_cast<uint32_t>(body.size()));
  return out + "@@@@" + z;
}

const std::string& body() {
  static const std::string b = grid_body();
  return b;
}

void run(benchmark::State& state, const std::string& file) {
  for (auto _ : state) {
    const tarvelo::formats::ShapeBytes b = tarvelo::formats::detect_shape_representation(file);
    tarvelo::formats::ShapeModel m = tarvelo::formats::parse_binary_shape(b.body);
    // The index count, 224 * 224 * 6 = 301056, catches a grid that loads only in part without an
    // error.
    if (!m.error.empty() || m.indices.size() != size_t(kQuads) * kQuads * 6)
      state.SkipWithError("grid did not load");
    benchmark::DoNotOptimize(m);
  }
  // Counts the file's own bytes, so the compressed file's rate is per compressed byte and not
  // comparable with the body's.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
  state.counters["triangles"] = double(kQuads) * kQuads * 2;
}

void BM_ParseBinaryBody(benchmark::State& state) {
  for (auto _ : state) {
    tarvelo::formats::ShapeModel m = tarvelo::formats::parse_binary_shape(body());
    if (!m.error.empty()) state.SkipWithError(m.error.c_str());
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body().size()));
}

void BM_LoadBinaryFile(benchmark::State& state) { run(state, "SIMISA@@@@@@@@@@" + body()); }

void BM_LoadCompressedFile(benchmark::State& state) {
  // The library may call this function several times while it settles the iteration count; static
  // keeps the file from being built again.
  static const std::string file = compressed_file(body());
  run(state, file);
}

void BM_LoadTextFile(benchmark::State& state) {
  static const std::string file = grid_text();
  run(state, file);
}

BENCHMARK(BM_ParseBinaryBody)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBinaryFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCompressedFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTextFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
