/*
 * Streams the demo's tiles around the origin and turns their shapes into CPU models, so panel
 * tests can work on real world objects. The constructor pumps the streamer and the model library
 * until both are idle, and context() then hands their contents to the inspector. Shape edits live
 * in a map which the model factory consults at each build, so reload_with stores its edit first
 * and then waits for the rebuilt model.
 */
#pragma once
// The inspector over the demo: its streamed world tiles and the models of their objects, made
// without a GPU, and a train view.

#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/renderer/terrain/route_streamer.h"
#include "tarvelo/viewer/panels/inspector.h"
#include "train_view_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

namespace tarvelo::viewer::testing {

struct InspectorWorld {
  explicit InspectorWorld(const std::filesystem::path& folder = demo_root().root())
      : demo(folder), root(folder) {
    // Set before the first asset is added, so the edits reach every model. The lambda holds
    // `this`: the world must stay at its address while the library can build.
    models.set_model_factory(
        [this](const renderer::ModelRenderer&, const renderer::StreamedModelAsset& asset) {
          renderer::StreamedModelAsset changed = asset;
          if (const auto edit = edit_assets.find(asset.path.key); edit != edit_assets.end())
            edit->second(changed);
          return renderer::create_cpu_render_model(changed);
        });
    streamer.update({0, 0, 0, 0, 0});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      streamer.poll();
      for (auto& asset : streamer.take_finished_models()) models.add_asset(std::move(asset));
      models.update(64);
      const auto t = streamer.statistics();
      // The counters can all read zero before a tile has arrived, so the wait also asks for at
      // least one object.
      if (!streamer.loaded_objects().empty() && t.loading_tiles == 0 && t.model_requests == 0 &&
          t.finished_models == 0 && models.statistics().loading == 0)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  Inspector::Context context() {
    return {&streamer.loaded_objects(), &models, demo.vfs.get(), demo.train_view.get(), root};
  }
  const renderer::LoadedObject& object(std::string_view file) {
    for (const auto& o : streamer.loaded_objects())
      if (o.model_path.file_name() == file) return o;
    ADD_FAILURE() << file;
    return streamer.loaded_objects().front();
  }
  // Loads the shape again with `edit` applied to its asset, and waits for it.
  void reload_with(const core::VirtualPath& shape, std::function<void(renderer::StreamedModelAsset&)> edit) {
    // The edit stays in the map and is applied to later builds of this shape too, until another
    // replaces it.
    edit_assets[shape.key] = std::move(edit);
    const renderer::RenderModel* before = models.find(shape);
    // A shape not loaded before gives null here, so its first finished model already ends the
    // wait.
    const auto old = before ? before->impl() : nullptr;
    models.replace_asset(shape);
    models.add_asset(renderer::load_streamed_model_asset(*demo.vfs, shape, {}, nullptr, {}));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      models.update(64);
      const renderer::RenderModel* now = models.find(shape);
      if (now && now->impl() != old) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ADD_FAILURE() << "no reload of " << shape.text;
  }

  // The streamer and the library are built from `demo`, so it has to be declared before them.
  DemoView demo;
  std::filesystem::path root;
  renderer::RouteStreamer streamer{demo.vfs, demo.folder, {}, 1};
  renderer::ModelLibrary models{nullptr, demo.vfs, {}};
  std::map<std::string, std::function<void(renderer::StreamedModelAsset&)>> edit_assets;
};

}  // namespace tarvelo::viewer::testing
