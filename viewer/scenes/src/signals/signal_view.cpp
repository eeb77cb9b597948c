// The signal view's life: the load task started at construction, its renderers, and a
// destructor that cancels the load between world tiles before waiting for it.

#include "tarvelo/viewer/scenes/signals/signal_view.h"

#include "tarvelo/renderer/device/async_tasks.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tarvelo::viewer {

// The members are set before the task starts, since it copies from them. It captures its own
// handles to the files, route and stop flag and never touches the view itself. Without a file
// system the failure comes back as a Loaded with an error, the same way as any other result.
SignalView::SignalView(std::shared_ptr<const core::Vfs> vfs_in, core::VirtualPath route_in,
                       formats::RoutePosition origin_in, simulation::TrackNetwork& network_in)
    : vfs(std::move(vfs_in)), route(std::move(route_in)), origin(origin_in), network(network_in) {
  load_task = renderer::start_task<Loaded>(renderer::background_tasks(),
                                           [files = vfs, folder = route, stop = cancel]() -> Loaded {
                                             if (!files) {
                                               Loaded none;
                                               none.error = "no content file system";
                                               return none;
                                             }
                                             return load_signal_view(*files, folder, stop.get());
                                           });
}

SignalView::~SignalView() {
  // Closing the window must not wait for the rest of the WORLD folder.
  cancel->store(true, std::memory_order_relaxed);
  if (load_task.valid()) load_task.wait();
}

// Can be called again for a new device or format: each old renderer is released before its
// successor is made. One that is not ready is dropped, so the drawing methods need only test for
// null.
void SignalView::attach_renderers(WGPUDevice device, WGPUTextureFormat colour_format) {
  sprites.reset();
  sprites = std::make_unique<renderer::LightSprites>(device, colour_format);
  if (!sprites->is_ready()) sprites.reset();
  lines.reset();
  lines = std::make_unique<renderer::OverlayLines>(device, colour_format);
  if (!lines->is_ready()) lines.reset();
}

// Subtracts in double and narrows last, which keeps precision far from the origin. One tile east
// with x = 10 and origin.x = 2000 gives 2048 + 10 - 2000 = 58.
glm::vec3 SignalView::local_point(int32_t tile_x, int32_t tile_z, double x, double y, double z) const {
  const double lx = (static_cast<double>(tile_x) - origin.tile_x) * 2048.0 + x - origin.x;
  const double lz = (static_cast<double>(tile_z) - origin.tile_z) * 2048.0 + z - origin.z;
  return {static_cast<float>(lx), static_cast<float>(y - origin.y), static_cast<float>(lz)};
}

// The callback is stored as well as passed on, so one set before the system exists is kept in
// train_distance.
void SignalView::set_train_distance_callback(
    std::function<std::optional<double>(const simulation::Train&)> callback) {
  train_distance = std::move(callback);
  if (system) system->set_first_callback(train_distance);
}

// Follows the same rule as the train distance callback, with driven_train as the stored copy.
void SignalView::set_driven_train_callback(std::function<bool(const simulation::Train&)> callback) {
  driven_train = std::move(callback);
  if (system) system->set_second_callback(driven_train);
}

// Cuts off the fraction, then limits to 0 to 9 so the cast stays in range: 2.9 gives aspect 2, -3
// gives 0 and 12 gives 9.
const char* head_aspect_name(float value) {
  const float limited = std::clamp(std::trunc(value), 0.0f, 9.0f);
  return formats::signal_aspect_name(static_cast<formats::SignalAspect>(static_cast<int>(limited)));
}

// Scripts with an error text are not counted, and a null file counts as 0.
size_t compiled_script_count(const formats::SignalScriptFile* scripts) {
  if (!scripts) return 0;
  return static_cast<size_t>(std::count_if(scripts->scripts.begin(), scripts->scripts.end(),
                                           [](const formats::SignalScript& s) { return s.error.empty(); }));
}

// An index without a name gives an empty text, and the lookup adds no entry to the map.
std::string SignalView::object_name(uint32_t index) const {
  const auto found = object_names.find(index);
  return found == object_names.end() ? std::string() : found->second;
}

}  // namespace tarvelo::viewer
