// The probe's world objects, read by the route's own streamer.
#include "engineer/probe_world.h"

#include <functional>

#include "tarvelo/renderer/device/async_tasks.h"
#include "tarvelo/renderer/terrain/route_streamer.h"

namespace tarvelo::tools::train_probe {
namespace {

// Runs the streamer's tile reads at once; the model loads it asks for afterwards are dropped.
class TilesOnly final : public renderer::AsyncTasks {
 public:
  void post(std::function<void()> task) override {
    if (reading) task();
  }
  bool reading = true;
};

}  // namespace

std::vector<viewer::RouteWorldObject> route_world_objects(std::shared_ptr<const core::Vfs> vfs,
                                                          const core::VirtualPath& route,
                                                          const formats::RoutePosition& origin) {
  std::vector<viewer::RouteWorldObject> objects;
  TilesOnly tasks;
  renderer::RouteStreamer streamer(std::move(vfs), route, origin, 1, &tasks);
  streamer.update(origin);
  tasks.reading = false;
  streamer.poll();
  for (const renderer::LoadedObject& object : streamer.loaded_objects())
    objects.push_back(viewer::route_world_object(object));
  return objects;
}

}  // namespace tarvelo::tools::train_probe
