#pragma once
// A line of signals written in code for the signal view's tests: six 200 m nodes with a NORMAL
// head at the start of the second to the sixth (so place x is node 2 + x / 200), one compiled
// script, and a signal view whose load has ended so that the test's system can be put in; and
// the signals' world objects and a lamp for the drawing.

#include "network_builder.h"
#include "signal_type_fixture.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/signals/signal_name.h"
#include "tarvelo/formats/signals/signal_script_file.h"
#include "tarvelo/renderer/terrain/route_streamer.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/viewer/scenes/signals/signal_view.h"
#include "train_fixtures.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <memory>
#include <string>
#include <vector>

namespace tarvelo::viewer::testing {

// A script that always shows one aspect.
inline std::string fixed_aspect_script(const std::string& type, const std::string& aspect) {
  return "SIMISA@@@@@@@@@@JINX0s1t______\r\nSCRIPT " + type + "\r\nextern float state;\r\nstate = SIGASP_" +
         aspect + ";\r\n";
}

struct SignalLine {
  std::unique_ptr<simulation::TrackNetwork> network;
  std::shared_ptr<formats::SignalConfig> config = std::make_shared<formats::SignalConfig>();
  std::shared_ptr<formats::SignalScriptFile> scripts = std::make_shared<formats::SignalScriptFile>();
  std::vector<formats::WorldObjectPlacement> placements;
  formats::WagonDefinition wagon = simulation::testing::make_wagon(40000, 20);
  std::unique_ptr<SignalView> view;

  explicit SignalLine(const std::string& aspect = "STOP") {
    simulation::testing::NetworkBuilder b;
    b.straight(1, 100);
    b.end_node(1, {simulation::testing::at_start(2)});
    for (uint32_t n = 2; n <= 7; ++n)
      b.vector_node(n, {1, 1},
                    {n == 2 ? simulation::testing::at_end(1) : simulation::testing::at_end(n - 1),
                     simulation::testing::at_start(n + 1)});
    b.end_node(8, {simulation::testing::at_end(7)});
    std::vector<uint32_t> items;
    for (uint32_t k = 1; k <= 5; ++k) items.push_back(b.signal_item(2 + k, 0, "fixed"));
    network = b.build();
    config->signal_types = {simulation::testing::three_aspect_type("fixed", formats::SignalFnType::NORMAL)};
    *scripts = formats::compile_signal_script_file(fixed_aspect_script("fixed", aspect), config.get());
    for (const auto& s : scripts->scripts) EXPECT_EQ(s.error, "") << s.name;
    for (uint32_t k = 0; k < items.size(); ++k) {
      formats::WorldObjectPlacement p;
      p.kind = formats::kWorldSignal;
      p.uid = 100 + k;
      p.file_name = "sig.s";
      p.x = 200.0 * (k + 1);
      p.signal_units.push_back({0, items[k]});
      placements.push_back(p);
    }
    // An empty content file system: the load ends at once with an error, and the view stays
    // inert until the test hands it this line's system.
    view = std::make_unique<SignalView>(std::make_shared<core::Vfs>(), *core::VirtualPath::parse("ROUTES/T"),
                                        formats::RoutePosition{}, *network);
    view->load_task.wait();
    view->load_task = {};
    view->loaded = std::make_unique<SignalView::Loaded>();
    view->loaded->config = config;
    view->loaded->scripts = scripts;
    view->status.clear();
    view->system = std::make_unique<simulation::SignalSystem>(*network, config, scripts, placements);
    view->system->step({}, 0.05);
    for (uint32_t i = 0; i < view->system->signals.size(); ++i) {
      const auto& p = view->system->signals[i].placement;
      view->object_index[{p.tile_x, p.tile_z, p.uid}] = i;
    }
  }

  std::unique_ptr<simulation::Train> train_at(double x) {
    auto t = std::make_unique<simulation::Train>(simulation::testing::specs(wagon, 1),
                                                 simulation::TrainSettings{});
    const auto node = static_cast<uint32_t>(x / 200);
    EXPECT_TRUE(t->put_on_track(network.get(), 2 + node, x - 200.0 * node, true));
    return t;
  }
};

// A placed signal world object of the line, x metres along it.
inline renderer::LoadedObject signal_object(uint32_t uid, float x) {
  renderer::LoadedObject o;
  o.model_path = *core::VirtualPath::parse("ROUTES/T/SHAPES/sig.s");
  o.kind = formats::kWorldSignal;
  o.uid = static_cast<int>(uid);
  o.transform = glm::translate(glm::mat4(1.0f), glm::vec3(x, 0.0f, 0.0f));
  return o;
}

// Lamp 0 of the line's type: red, 6.5 m up, 0.2 m in front of the head.
inline void add_lamp(SignalLine& line, bool flashing = false) {
  formats::SignalType& type = line.config->signal_types[0];
  type.lights = {{0, "Red Light", 0.0f, 6.5f, -0.2f, 0.3f}};
  for (formats::SignalDrawState& state : type.draw_states) state.draw_lights = {{0, flashing}};
  line.config->lights = {{"Red Light", {255, 255, 0, 0}}};
}

}  // namespace tarvelo::viewer::testing
