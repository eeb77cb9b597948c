// The cab's screens: a screen of 64 labels of 16 characters and 64 bars composed each frame with
// a DLL cab record, against the same glyph and bar quads written straight into one reserved
// vertex list. A counting allocator shows what a warm frame allocates.

#include <benchmark/benchmark.h>

#include "allocation_count.h"

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "tarvelo/dllhost/outputs.h"
#include "tarvelo/viewer/train/cabs/cab_readings.h"
#include "tarvelo/viewer/train/cabs/cab_screens.h"

namespace {

using tarvelo::dllhost::ScreenElement;
using tarvelo::dllhost::ScreenOutput;
using tarvelo::dllhost::UnitOutput;
using tarvelo::formats::InteriorDetails;
using tarvelo::renderer::ScreenVertex;
using tarvelo::viewer::CabReadings;
using tarvelo::viewer::CabScreen;
using tarvelo::viewer::CabScreenArea;
using tarvelo::viewer::CabView;

constexpr int kRows = 64;
constexpr int kCharacters = 16;
constexpr float kRow = 1.0f / kRows;
constexpr float kGlyph = 0.5f / kCharacters;
const glm::vec3 kTopLeft(-0.45f, 2.55f, 4.3f), kAcross(0.3f, 0.0f, 0.0f), kDown(0.0f, -0.2f, 0.0f);

float bar_value(int row) { return float(row) * 100.0f / kRows; }

// Each row a label of digits on the left half and a bar on the right.
const InteriorDetails& interior() {
  static const InteriorDetails details = [] {
    InteriorDetails d;
    InteriorDetails::Display& screen = d.displays.emplace_back();
    screen.id = 1;
    screen.kind = 3;
    screen.initial_state = 1;
    screen.screen.has_screen = true;
    screen.screen.top_left = {kTopLeft.x, kTopLeft.y, kTopLeft.z};
    const glm::vec3 right = kTopLeft + kAcross, bottom = right + kDown;
    screen.screen.top_right = {right.x, right.y, right.z};
    screen.screen.bottom_right = {bottom.x, bottom.y, bottom.z};
    for (int i = 0; i < kRows; ++i) {
      InteriorDetails::Control label;
      label.type = 3;
      label.area = {0.0f, float(i) * kRow, 0.5f, float(i + 1) * kRow};
      label.uv = {0, 0, 1, 1};
      label.textures = {"digits.ace"};
      label.character_width = {kGlyph, 0.1f};
      label.character_height = {kRow, 1.0f};
      label.glyphs_per_row = 10;
      label.max_string_length = kCharacters;
      label.alphabet = U"0123456789";
      screen.screen.controls.push_back(label);
      InteriorDetails::Control bar;
      bar.type = 4;
      bar.area = {0.5f, float(i) * kRow, 1.0f, float(i + 1) * kRow};
      bar.uv = {0, 0, 1, 1};
      bar.textures = {"bar.ace"};
      bar.bar_style = 4;
      bar.value_range = {0, 100, 0, 0};
      screen.screen.controls.push_back(bar);
    }
    return d;
  }();
  return details;
}

std::u16string text_of(int row) {
  std::u16string text;
  for (int k = 0; k < kCharacters; ++k) text.push_back(char16_t(u'0' + (row + k) % 10));
  return text;
}

// The DLL's record of the screen: every element shown at its own area, the bars at their values.
UnitOutput record() {
  UnitOutput r;
  ScreenOutput& screen = r.screens.emplace_back();
  screen.display = 1;
  for (const InteriorDetails::Control& c : interior().displays[0].screen.controls) {
    ScreenElement e{};
    const std::size_t i = screen.elements.size();
    const float value = c.type == 4 ? bar_value(int(i / 2)) : 0.0f;
    e.clssub_164 = std::bit_cast<std::uint32_t>(value);
    std::memcpy(e.clssub_28, c.area.data(), sizeof c.area);
    screen.elements.push_back(e);
    screen.texts.push_back(c.type == 3 ? text_of(int(i / 2)) : std::u16string());
  }
  return r;
}

const auto kShape = *tarvelo::core::VirtualPath::parse("TRAINS/TRAINSET/DemoLoco/CABVIEW3D/DemoLocoCab.s");

void BM_compose(benchmark::State& state) {
  CabView::Screens screens(interior(), kShape);
  const UnitOutput dll = record();
  CabReadings readings;
  std::vector<CabScreen> batches;
  std::vector<CabScreenArea> quads;
  // As the drawing does each frame: the DLL's record read, then composed.
  const auto frame = [&] {
    tarvelo::viewer::recycle_screen_batches(batches);
    quads.clear();
    tarvelo::viewer::read_dll_cab(dll, readings);
    screens.compose(&readings, 0.05f, batches, nullptr, &quads);
  };
  frame();
  frame();
  std::size_t vertices = 0;
  for (const CabScreen& b : batches) vertices += b.vertices.size();
  const long before = tarvelo::bench::allocation_count();
  for (auto _ : state) {
    frame();
    benchmark::DoNotOptimize(batches.data());
  }
  const long allocations = tarvelo::bench::allocation_count() - before;
  state.counters["allocations"] = double(allocations);
  state.counters["allocations_per_frame"] = double(allocations) / double(state.iterations());
  state.counters["batches"] = double(batches.size());
  state.counters["vertices"] = double(vertices);
  state.counters["texts"] = double(screens.texts.size());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_compose)->Name("compose")->Unit(benchmark::kMicrosecond);

// The anchor: the same quads, their glyphs looked up and their corners placed on the screen's
// plane, into one list reserved once.
void BM_inline_quads(benchmark::State& state) {
  std::vector<std::u16string> texts;
  for (int i = 0; i < kRows; ++i) texts.push_back(text_of(i));
  std::vector<ScreenVertex> out;
  out.reserve(std::size_t(kRows) * (kCharacters + 1) * 6);
  // The screen's plane from its corners, as compose takes it; each corner of a quad placed once.
  const auto& corners = interior().displays[0].screen;
  const glm::vec3 origin(corners.top_left[0], corners.top_left[1], corners.top_left[2]);
  const glm::vec3 across =
      glm::vec3(corners.top_right[0], corners.top_right[1], corners.top_right[2]) - origin;
  const glm::vec3 down =
      glm::vec3(corners.bottom_right[0], corners.bottom_right[1], corners.bottom_right[2]) - origin - across;
  const auto quad = [&](float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
    const auto at = [&](float x, float y, float u, float v) {
      return ScreenVertex{origin + x * across + y * down, {u, v}, {255, 255, 255, 255}, {x, y}};
    };
    const ScreenVertex c00 = at(x0, y0, u0, v0), c01 = at(x0, y1, u0, v1), c11 = at(x1, y1, u1, v1),
                       c10 = at(x1, y0, u1, v0);
    out.insert(out.end(), {c00, c01, c11, c00, c11, c10});
  };
  const long before = tarvelo::bench::allocation_count();
  for (auto _ : state) {
    out.clear();
    for (int i = 0; i < kRows; ++i) {
      const float top = float(i) * kRow;
      float x = 0;
      for (char16_t c : texts[std::size_t(i)]) {
        const float u = float(c - u'0') * 0.1f;
        quad(x, top, x + kGlyph, top + kRow, u, 0, u + 0.1f, 1);
        x += kGlyph;
      }
      const float p = bar_value(i) / 100.0f;
      quad(0.5f, top, 0.5f + 0.5f * p, top + kRow, 0, 0, p, 1);
    }
    benchmark::DoNotOptimize(out.data());
  }
  const long allocations = tarvelo::bench::allocation_count() - before;
  state.counters["allocations"] = double(allocations);
  state.counters["vertices"] = double(out.size());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_inline_quads)->Name("inline_quads")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
