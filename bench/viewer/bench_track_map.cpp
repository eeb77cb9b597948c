// The track control map: one headless frame of draw_canvas over 4000 vector nodes of 1 km and 200
// placed trains with the whole map in view, against the same node traces added to an ImGui draw
// list as polylines in a plain loop (polylines_alone). Aim: the canvas within twice the loop.

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>
#include <vector>

#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/viewer/panels/track_control_panel.h"
#include "tarvelo/viewer/shell/panels/interface_setup.h"
#include "tarvelo/viewer/train/train_view.h"

namespace {

using namespace tarvelo;

constexpr std::uint32_t kColumns = 40, kRows = 100;  // nodes of 1 km, columns 500 m apart
constexpr std::size_t kTrains = 200, kCars = 5;

// Lays 4000 straight, separate nodes side by side, each of ten sections running towards positive
// z. The sections all refer to the one 100 m entry in the section table.
std::unique_ptr<simulation::TrackNetwork> grid() {
  formats::TrackSections sections;
  sections.sections[1] = formats::TrackSection{1, 1.435f, 100.0f, 0, 0, false, false};
  formats::TrackDatabase db;
  // Node numbers start at 1, so slot 0 stays empty and the table needs one entry more. Column 2,
  // row 5 is node 206.
  db.nodes.resize(kColumns * kRows + 1);
  for (std::uint32_t c = 0; c < kColumns; ++c) {
    for (std::uint32_t r = 0; r < kRows; ++r) {
      auto& node = db.nodes[1 + c * kRows + r];
      node.index = 1 + c * kRows + r;
      node.kind = formats::kTrackVectorNode;
      for (int s = 0; s < 10; ++s) {
        formats::TrackVectorSection v;
        v.section = v.shape = 1;
        const double x = c * 500.0, z = r * 1000.0 + 100.0 * s;
        // Tiles are 2048 m wide and centred on their origin. At x = 1500 the tile is 1 and the
        // local x is -548. The cast truncates, which equals rounding down only because no
        // coordinate here is negative.
        v.tile_x = static_cast<std::int32_t>((x + 1024.0) / 2048.0);
        v.tile_z = static_cast<std::int32_t>((z + 1024.0) / 2048.0);
        v.x = static_cast<float>(x - v.tile_x * 2048.0);
        v.z = static_cast<float>(z - v.tile_z * 2048.0);
        node.sections.push_back(v);
      }
    }
  }
  return simulation::build_track_network(std::move(db), std::move(sections));
}

formats::WagonDefinition wagon() {
  formats::WagonDefinition w;
  w.type = formats::WagonType::freight;
  w.length = 14;
  w.width = 3;
  w.mass = 30000;
  w.wheel_radius = 0.46f;
  w.num_wheels = 4;
  return w;
}

// Members are destroyed in reverse order, so network and type, declared first, outlive the view
// and panel that are given pointers or references to them.
struct Map {
  Map() : network(grid()), type(wagon()) {
    view = std::make_unique<viewer::TrainView>(nullptr, core::VirtualPath{}, formats::RoutePosition{},
                                               network.get());
    for (std::size_t t = 0; t < kTrains; ++t) {
      viewer::TrainView::Unit unit;
      unit.train = std::make_unique<simulation::Train>(
          std::vector<simulation::Train::CarSpec>(kCars, simulation::Train::CarSpec{&type, 0, 0, {}}),
          simulation::TrainSettings{});
      // One viewer car for each car of the train. They all point at the single definition in this
      // Map, so type must keep its address while the view lives.
      unit.cars.resize(kCars);
      for (viewer::TrainView::Car& car : unit.cars) car.definition = &type;
      unit.role = viewer::kRoleStanding;
      unit.name = "train " + std::to_string(t);
      // Every twentieth node gets a train at its middle: train 7 stands on node 141, which is
      // column 1, row 40. The last uses node 3981, still within the 4000, and five cars of 14 m
      // fit easily in 1 km.
      unit.train->put_on_track(network.get(), static_cast<std::uint32_t>(1 + t * 20), 500, true);
      view->units().push_back(std::move(unit));
    }
    panel = std::make_unique<viewer::TrackControlPanel>(*network, formats::RoutePosition{});
    context = viewer::create_headless_imgui(1600, 900);
    // Half of 40 columns at 500 m, so 10 km; the line below does the same for the 100 km of rows.
    panel->centre_x = kColumns * 250.0;
    panel->centre_z = kRows * 500.0;
    // Comes to 0.0088 pixels a metre: the rows take 880 of the window's 900 pixels in height and
    // the columns about 176 in width.
    panel->scale = 880.0 / (kRows * 1000.0);  // the whole map in the window
  }
  ~Map() {
    ImGui::DestroyContext(context);
    // The panel and then the view are released here by hand, ahead of the network they were built
    // on.
    panel.reset();
    view.reset();
  }
  // The window covers the full 1600 by 900 display, the size that the scale set in the constructor
  // relies on.
  template <class Body>
  void frame(Body body) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1600, 900));
    ImGui::Begin("map", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove);
    body();
    ImGui::End();
    ImGui::Render();
  }

  std::unique_ptr<simulation::TrackNetwork> network;
  formats::WagonDefinition type;
  std::unique_ptr<viewer::TrainView> view;
  std::unique_ptr<viewer::TrackControlPanel> panel;
  ImGuiContext* context = nullptr;
};

void draw_canvas(benchmark::State& state) {
  Map map;
  for (auto _ : state) map.frame([&] { map.panel->draw_canvas(*map.view, nullptr); });
  // Both counters are read after the loop, so making the train summaries for the count is not
  // timed.
  state.counters["traces"] = static_cast<double>(map.panel->node_traces.size());
  state.counters["trains"] = static_cast<double>(map.view->train_summaries().size());
}
BENCHMARK(draw_canvas)->Unit(benchmark::kMillisecond);

void polylines_alone(benchmark::State& state) {
  Map map;
  std::vector<ImVec2> points;
  for (auto _ : state) {
    map.frame([&] {
      const ImVec2 origin = ImGui::GetCursorScreenPos();
      const ImVec2 size = ImGui::GetContentRegionAvail();
      // draw_canvas does not run in this benchmark, so the canvas rectangle is set here before
      // to_screen is called.
      map.panel->canvas_origin = {origin.x, origin.y};
      map.panel->canvas_size = {size.x, size.y};
      ImDrawList* list = ImGui::GetWindowDrawList();
      for (const auto& trace : map.panel->node_traces) {
        // Clearing keeps the storage, so after the longest trace has been seen the buffer no
        // longer grows and the loop times projection and drawing.
        points.clear();
        for (std::size_t i = 0; i < trace.x.size(); ++i) {
          const auto [sx, sy] = map.panel->to_screen(trace.x[i], trace.z[i]);
          points.emplace_back(sx, sy);
        }
        list->AddPolyline(points.data(), static_cast<int>(points.size()), IM_COL32(30, 30, 30, 255), 0, 2.0f);
      }
    });
  }
}
BENCHMARK(polylines_alone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
