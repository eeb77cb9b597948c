// Truncations and byte flips over the shape fixtures: every result is an error or a model that
// keeps its invariants. Meant to run under the address and undefined-behaviour sanitizers.
#include <tarvelo/formats/shapes/shape_binary.h>
#include <tarvelo/formats/shapes/shape_envelope.h>
#include <tarvelo/formats/shapes/shape_override.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>

#include "shape_fixture_files.h"

namespace tarvelo::formats {
namespace {

// A cap on the time of one test; in a sanitizer build the text fixtures take about 3 s to cut at
// every length, an optimised build needs a fraction of a second.
constexpr auto kBudget = std::chrono::seconds(6);

// Empty string when the model is sound, else what is wrong.
std::string check_model(const ShapeModel& m) {
  const bool kept_data =
      m.error.empty() || m.error == "First shape distance level has no indexed triangle lists.";
  if (!kept_data) {
    const bool empty = m.vertices.empty() && m.indices.empty() && m.matrices.empty() && m.draws.empty() &&
                       m.prim_states.empty() && m.animations.empty();
    return empty ? "" : "failed parse kept data";
  }
  for (uint32_t i : m.indices)
    if (i >= m.vertices.size()) return "index beyond the vertices";
  size_t next = 0;
  for (const ShapeDraw& d : m.draws) {
    if (d.first_index != next) return "draws leave a gap in the index list";
    next += d.index_count;
    if (d.prim_state >= m.prim_states.size()) return "draw with a bad primitive state";
    if (d.matrix < 0 || static_cast<size_t>(d.matrix) >= m.matrices.size()) return "draw with a bad matrix";
  }
  if (next != m.indices.size()) return "draws do not cover the index list";
  if (m.matrices.empty() || m.hierarchy.size() != m.matrices.size() || m.hierarchy[0] != -1)
    return "bad hierarchy";
  const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  for (int k = 0; k < 12; ++k)
    if (m.matrices[0].transform[k] != identity[k]) return "matrix 0 is not the identity";
  for (int32_t parent : m.hierarchy)
    if (parent < -1 || parent >= static_cast<int32_t>(m.matrices.size())) return "bad parent";
  if (m.prim_states.empty()) return "no primitive state";
  // Poses must stay in bounds whatever the animation data says.
  for (size_t a = 0; a < m.animations.size(); ++a) {
    if (m.pose_at(a, 3.5f).size() != m.matrices.size()) return "pose size";
    for (const ShapeAnimNode& n : m.animations[a].nodes)
      m.node_matrix_at(a, static_cast<size_t>(std::max(n.matrix, 0)), 1.0f);
  }
  return "";
}

std::string load_and_check(const std::string& bytes) {
  const ShapeBytes b = detect_shape_representation(bytes);
  if (!b.ok) return b.body.empty() && !b.error.empty() ? "" : "failed load kept a body or gave no error";
  read_shape_images(b.body);
  return check_model(parse_binary_shape(b.body));
}

class ShapeFuzz : public testing::TestWithParam<const char*> {};

TEST_P(ShapeFuzz, EveryTruncation) {
  const char* name = GetParam();
  {
    const std::string file = shape_test::read_fixture(name);
    ASSERT_FALSE(file.empty()) << name;
    const auto stop = std::chrono::steady_clock::now() + kBudget;
    size_t done = 0;
    // Longest cuts first: they reach furthest into the readers.
    for (size_t length = file.size(); length-- > 0 && std::chrono::steady_clock::now() < stop; ++done) {
      const std::string problem = load_and_check(file.substr(0, length));
      ASSERT_EQ(problem, "") << name << " cut to " << length;
    }
    EXPECT_GT(done, 500u) << name;
    std::printf("%s: %zu of %zu truncations\n", name, done, file.size());
  }
}

TEST_P(ShapeFuzz, ByteFlips) {
  const char* name = GetParam();
  std::mt19937 random(20261216);
  {
    const std::string file = shape_test::read_fixture(name);
    ASSERT_FALSE(file.empty()) << name;
    const auto stop = std::chrono::steady_clock::now() + kBudget;
    size_t done = 0;
    for (; done < 2000 && std::chrono::steady_clock::now() < stop; ++done) {
      std::string damaged = file;
      const int flips = 1 + static_cast<int>(random() % 3);
      for (int f = 0; f < flips; ++f) {
        // Keep the envelope header mostly intact so that the damage reaches the body.
        const size_t at =
            random() % 8 == 0 ? random() % damaged.size() : 24 + random() % (damaged.size() - 24);
        damaged[at] = static_cast<char>(random() % 4 == 0 ? 0xFF : random());
      }
      const std::string problem = load_and_check(damaged);
      ASSERT_EQ(problem, "") << name << " flip " << done;
    }
    EXPECT_GE(done, 1000u) << name;
    std::printf("%s: %zu flips\n", name, done);
  }
}

// Bytes before the first child record of each record that holds records, from the record layout.
const std::map<uint32_t, size_t> kChildOffset = {
    {71, 0},  {7, 4},  {9, 4},  {5, 4},  {66, 4}, {14, 4}, {16, 4}, {47, 4}, {55, 4}, {54, 8},
    {72, 4},  {74, 4}, {31, 4}, {32, 0}, {36, 4}, {37, 0}, {34, 0}, {38, 4}, {39, 0}, {50, 4},
    {48, 20}, {53, 4}, {60, 0}, {29, 4}, {28, 8}, {27, 4}, {26, 0}, {25, 4}, {24, 4}, {21, 4}};

uint32_t le32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

// Shortens the record at `start` and every record inside it that spans `cut` so that they end
// at `cut`, as if the writer had stopped there.
void end_records_at(std::string& body, size_t start, size_t cut) {
  const uint32_t token = le32(body, start), length = le32(body, start + 4);
  const size_t payload = start + 9 + 2 * static_cast<uint8_t>(body[start + 8]);
  const size_t end = start + 8 + length;
  const uint32_t shortened = static_cast<uint32_t>(cut - start - 8);
  for (int i = 0; i < 4; ++i) body[start + 4 + i] = static_cast<char>(shortened >> (8 * i));
  const auto offset = kChildOffset.find(token);
  if (offset == kChildOffset.end()) return;
  for (size_t child = payload + offset->second; child + 9 <= end;) {
    const size_t child_end = child + 8 + le32(body, child + 4);
    if (cut < child + 9) return;  // the cut falls in this child's header
    if (cut < child_end) return end_records_at(body, child, cut);
    child = child_end;
  }
}

TEST(ShapeFuzzDeep, BinaryBodyEndedAtEveryByte) {
  const std::string body = shape_test::read_fixture("cube.s").substr(16);
  ASSERT_GT(body.size(), 100u);
  const auto stop = std::chrono::steady_clock::now() + kBudget;
  size_t done = 0, loaded = 0;
  for (size_t cut = body.size() - 1; cut > 16 + 9 && std::chrono::steady_clock::now() < stop; --cut, ++done) {
    std::string shortened = body;
    end_records_at(shortened, 16, cut);
    shortened.resize(cut);
    const ShapeModel m = parse_binary_shape(shortened);
    loaded += m.error.empty();
    ASSERT_EQ(check_model(m), "") << "cut at " << cut;
  }
  std::printf("cube.s body: %zu of %zu cuts, %zu loaded\n", done, body.size() - 26, loaded);
  EXPECT_GT(done, 500u);
  EXPECT_GT(loaded, 10u);
}

// A plain cut mostly stops at the root record. Cutting the text and closing every open block
// instead shortens the innermost records, so the cut reaches each table reader in turn.
TEST(ShapeFuzzDeep, TextCutAndClosedAtEveryByte) {
  const std::string file = shape_test::read_fixture("cube_text.s");
  ASSERT_FALSE(file.empty());
  std::string closers;
  for (int i = 0; i < 40; ++i) closers += " )";
  const auto stop = std::chrono::steady_clock::now() + kBudget;
  size_t done = 0, loaded = 0;
  for (size_t length = file.size(); length-- > 0 && std::chrono::steady_clock::now() < stop; ++done) {
    const std::string cut = file.substr(0, length) + closers;
    const ShapeBytes b = detect_shape_representation(cut);
    if (!b.ok) continue;
    const ShapeModel m = parse_binary_shape(b.body);
    loaded += m.error.empty();
    ASSERT_EQ(check_model(m), "") << "cut at " << length;
  }
  std::printf("cube_text.s: %zu of %zu cuts closed, %zu loaded\n", done, file.size(), loaded);
  EXPECT_GT(done, 500u);
  EXPECT_GT(loaded, 10u);
}

INSTANTIATE_TEST_SUITE_P(Envelopes, ShapeFuzz,
                         testing::Values("cube.s", "cube_compressed.s", "cube_text.s", "cube_utf16.s"),
                         [](const testing::TestParamInfo<const char*>& test) {
                           std::string name = test.param;
                           return name.substr(0, name.find('.'));
                         });

TEST(ShapeOverrideFuzz, OverrideTextNeverFails) {
  ShapeOverride o;
  o.set_entry(1, "wall.ace", -5, true);
  o.set_entry(4, "roof.ace", -8, true);
  const std::string text = write_shape_override(o);
  std::mt19937 random(7);
  for (int i = 0; i < 3000; ++i) {
    std::string damaged = text.substr(0, random() % (text.size() + 1));
    if (!damaged.empty()) damaged[random() % damaged.size()] = static_cast<char>(random());
    const ShapeOverride back = parse_prim_state_override(damaged);
    ShapeModel m = parse_binary_shape(shape_test::read_fixture("cube.s").substr(16));
    apply_shape_override(m, back);
    for (const ShapePrimState& ps : m.prim_states)
      ASSERT_TRUE(ps.vtx_state < 0 || static_cast<size_t>(ps.vtx_state) < m.vtx_states.size());
  }
}

}  // namespace
}  // namespace tarvelo::formats
