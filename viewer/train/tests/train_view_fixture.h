#pragma once
// The train view over a demo root for the library's tests: one generated root per test process,
// copies of it for tests that change content, and a settings folder of the process's own (fixed
// before the view first asks for it).

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tarvelo/core/installation.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/demo/consist_text.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/train/train_view.h"

#include "core/train_model.h"

#include <tarvelo/test_support/files.h>

namespace tarvelo::viewer::testing {

inline const demo::ScratchDemoRoot& demo_root() {
  static const demo::ScratchDemoRoot root("train-view-tests");
  return root;
}

// Call before a view is made: the settings folder is fixed at its first use in a process.
inline const std::filesystem::path& settings_home() {
  static const std::filesystem::path home = [] {
    const std::filesystem::path folder = demo_root().folder() / "home";
    std::filesystem::create_directories(folder / "data");
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    setenv("HOME", folder.c_str(), 1);
    return folder;
  }();
  return home;
}

// A view over ROUTES/Demo of an installation root, its origin at the route's start tile.
struct DemoView {
  explicit DemoView(const std::filesystem::path& root = demo_root().root()) {
    settings_home();
    vfs = std::make_shared<core::Vfs>();
    core::mount_installation(*vfs, root, core::read_vfs_config(root));
    folder = *core::VirtualPath::parse("ROUTES/Demo");
    std::string error;
    network = simulation::load_track_network(*vfs, folder, &error);
    EXPECT_TRUE(network) << error;
    train_view = std::make_unique<TrainView>(vfs, folder, formats::RoutePosition{}, network.get());
    view = &train_model(*train_view);
  }
  ~DemoView() { train_view.reset(); }

  // A consist put on the demo's line running north (node 2), by its id; 0 when it failed.
  std::uint64_t place(const std::string& consist, double offset, std::uint8_t role = kRoleStanding) {
    const std::size_t before = view->units.size();
    const std::string error = view->place_consist(consist, {2, offset, true}, role);
    EXPECT_EQ(error, "") << consist;
    if (view->units.size() != before + 1) return 0;
    std::uint64_t newest = 0;
    for (const auto& unit : view->units) newest = std::max(newest, unit.train->id());
    return newest;
  }

  std::shared_ptr<core::Vfs> vfs;
  core::VirtualPath folder;
  std::unique_ptr<simulation::TrackNetwork> network;
  std::unique_ptr<TrainView> train_view;
  TrainModel* view = nullptr;  // the view's own, which the tests set up and look into
};

using demo::consist_text;
using demo::ConsistCar;

inline formats::ConsistDefinition::Entry entry(const std::string& folder, bool engine = false) {
  formats::ConsistDefinition::Entry e;
  e.folder = folder;
  e.file = folder;
  e.engine = engine;
  return e;
}

}  // namespace tarvelo::viewer::testing
