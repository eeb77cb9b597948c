// Shape loads of the trains' cars and freight: nearest trains first, never more than six in
// flight, collected without waiting; and the models of trains far away let go.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>
#include <span>
#include <unordered_set>

#include "core/train_model.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/renderer/device/async_tasks.h"
#include "tarvelo/renderer/models/model_library.h"

namespace tarvelo::viewer {
namespace {

using Asset = renderer::StreamedModelAsset;

// An asset counts as usable only without an error of its own or of its shape, and with vertices,
// indices and draws all present. One that lacks any of these is reported through why() and never
// given to the library.
bool complete(const Asset& asset) {
  const formats::ShapeModel& shape = asset.shape;
  return asset.error.empty() && shape.error.empty() && !shape.vertices.empty() && !shape.indices.empty() &&
         !shape.draws.empty();
}

// The asset's own error goes before the shape's. Ask only after complete() has said no: for a good
// asset the last line would still claim that there is nothing to draw.
std::string why(const Asset& asset) {
  if (!asset.error.empty()) return asset.error;
  if (!asset.shape.error.empty()) return asset.shape.error;
  return "the shape has nothing to draw";
}

// A failed task throws its exception out of get(). Here it becomes an asset with an error text, so
// that callers treat it like any other failed load. The future is invalid afterwards, which is how
// the callers know that a result has been taken.
Asset take(std::future<Asset>& future) {
  try {
    return future.get();
  } catch (const std::exception& e) {
    Asset failed;
    failed.error = e.what();
    return failed;
  }
}

// The task holds its own share of the file system and its own copy of the path, so both live until
// the load ends, even if the train or the cab has gone by then.
std::future<Asset> start_load(const std::shared_ptr<core::Vfs>& vfs, const core::VirtualPath& path) {
  return renderer::start_task<Asset>(renderer::background_tasks(), [vfs, path] {
    renderer::TextureVariant day;
    day.night = 0;
    day.season = 1;
    day.weather = 0;
    return renderer::load_streamed_model_asset(*vfs, path, {}, nullptr, day);
  });
}

void print_line(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

// A car's future stays valid from the start of its load until take(), so finished loads not yet
// collected count too. Cab loads are not counted and do not use up the limit.
std::size_t TrainModelRequests::loads_in_flight(const TrainModel& model) const {
  std::size_t count = r_.freight_loads.size();
  for (const ViewUnit& unit : model.units)
    for (const ViewCar& car : unit.cars)
      if (car.shape_load.valid()) ++count;
  return count;
}

void TrainModelRequests::request_cab_shape(const TrainModel& model, CabView& cab, CabShapeRequest& request,
                                           renderer::ModelLibrary& models) {
  // The request belongs to one cab view. When another cab takes its place the state starts afresh,
  // or the new cab would inherit the old one's requested mark and never load.
  if (request.cab != &cab) request = CabShapeRequest{&cab, false, {}};
  if (cab.bound) return;
  // Once the library has the model no load is needed. If its shape is not there yet, nothing is
  // bound and the next frame tries again.
  if (const renderer::RenderModel* found = models.find(cab.path)) {
    if (const std::shared_ptr<const formats::ShapeModel> shape = found->shape()) cab.bind_shape(*shape);
    return;
  }
  if (!request.requested) {
    request.requested = true;
    request.load = start_load(model.route.vfs(), cab.path);
    return;
  }
  // After take() the future is invalid, so a failed load is reported once and this cab does not
  // ask again. A good one is bound in a later frame, through the library lookup above.
  if (!request.load.valid() || !renderer::task_ready(request.load)) return;
  Asset asset = take(request.load);
  if (!complete(asset))
    print_line("cab shape '" + cab.path.text + "': " + why(asset));
  else
    models.add_asset(std::move(asset));
}

void TrainModelRequests::request(TrainModel& model, renderer::ModelLibrary& models) {
  // The cabs in use take their geometry and their model once a frame.
  for (auto [cab, request] :
       {std::pair{model.cabs.driven(), &r_.driven_cab}, std::pair{model.cabs.second(), &r_.viewed_cab}})
    if (cab) {
      cab->poll_geometry();
      request_cab_shape(model, *cab, *request, models);
    }
  // With no car loads left over from the last frame, the freight list alone gives the count and
  // the walk over all cars is saved.
  std::size_t in_flight = r_.car_loads == 0 ? r_.freight_loads.size() : loads_in_flight(model);

  std::vector<std::pair<float, std::size_t>>& chosen = r_.chosen;
  chosen.clear();
  for (std::size_t i = 0; i < model.units.size(); ++i) {
    // The player's own unit is chosen whatever the distances say, and its 0 puts it at the front
    // of the sort.
    if (i == 0) {
      chosen.emplace_back(0.0f, 0);
      continue;
    }
    const float from_player = model.distance_from_player(model.units[i]);
    // A train counts by the nearer of the two distances: one 900 m from the player and 300 m from
    // the eye is sorted at 300. Without an eye the infinity leaves the player's distance to
    // decide.
    const float from_eye = model.frame.has_eye() ? model.distance_to_unit(model.units[i], model.frame.eye())
                                                 : std::numeric_limits<float>::infinity();
    if (from_player <= kModelRequestDistance || from_eye <= kModelRequestDistance)
      chosen.emplace_back(std::min(from_player, from_eye), i);
  }
  // Stable, so that trains at equal distances keep their order in the view and the player's unit
  // stays ahead of another at 0.
  std::stable_sort(chosen.begin(), chosen.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  for (const auto& [distance, index] : chosen) {
    for (ViewCar& car : model.units[index].cars) {
      // This leaves only the car loop, but the count cannot fall while loads are being started, so
      // the trains after this one start nothing either.
      if (in_flight >= kModelLoadsInFlight) break;
      const core::VirtualPath& shape = car.shape_path;
      // Cars with the same shape share one load: the key is noted by the first, and the others
      // find the model in the library later. A failed shape keeps its key, so it is not loaded
      // again each frame.
      if (!shape.key.empty() && !car.shape_requested && !models.find(shape) &&
          !r_.requested_keys.contains(shape.key)) {
        car.shape_requested = true;
        r_.requested_keys.insert(shape.key);
        r_.requested_shapes.emplace(shape.key, shape);
        car.shape_load = start_load(model.route.vfs(), shape);
        ++r_.car_loads;
        ++in_flight;
      }
      if (car.freight_requested) continue;
      // Freight keeps to the six in flight too: what is left starts in a later frame.
      bool all_started = true;
      for (const core::VirtualPath& freight : car.freight_shapes) {
        if (freight.key.empty() || r_.requested_keys.contains(freight.key) || models.find(freight)) continue;
        if (in_flight >= kModelLoadsInFlight) {
          all_started = false;
          break;
        }
        r_.requested_keys.insert(freight.key);
        r_.requested_shapes.emplace(freight.key, freight);
        r_.freight_loads.push_back({start_load(model.route.vfs(), freight), freight.key});
        ++in_flight;
      }
      // With five in flight and two new freight shapes, the first makes six and the second has to
      // wait, so the car stays unmarked. Next frame the first is skipped by its key and the second
      // gets its turn.
      car.freight_requested = all_started;
    }
  }

  std::erase_if(r_.freight_loads, [&](FreightLoad& load) {
    if (!renderer::task_ready(load.asset)) return false;
    Asset asset = take(load.asset);
    // Noted for failed loads as well, since player_settled() asks whether a load has ended, not
    // whether it went well.
    r_.finished_keys.insert(load.key);
    if (!complete(asset))
      print_line("freight shape '" + load.key + "': " + why(asset));
    else if (!models.find(asset.path))
      models.add_asset(std::move(asset));
    return true;
  });
  // Counted again as they are looked at: loads of cars that went away no longer count.
  std::size_t car_loads = 0;
  // The counter already includes the loads started above, so at zero no car has a future to look
  // at and the walk is skipped.
  for (ViewUnit& unit : r_.car_loads == 0 ? std::span<ViewUnit>() : std::span<ViewUnit>(model.units))
    for (ViewCar& car : unit.cars) {
      if (!car.shape_load.valid()) continue;
      if (!renderer::task_ready(car.shape_load)) {
        ++car_loads;
        continue;
      }
      Asset asset = take(car.shape_load);
      r_.finished_keys.insert(car.shape_path.key);
      if (complete(asset))
        models.add_asset(std::move(asset));
      else
        print_line("train shape '" + car.shape_path.text + "': " + why(asset));
    }
  // The fresh count replaces the running one, which would otherwise keep the loads of removed cars
  // for good.
  r_.car_loads = car_loads;
  release_far(model, models);
}

bool TrainModelRequests::player_settled(const TrainModel& model, const renderer::ModelLibrary& models) const {
  if (model.units.empty()) return true;
  // A finished load is in the library once the library has made what it was handed; one that
  // failed never comes. Either way a car waits no longer, also one sharing another car's shape.
  const bool library_idle = models.statistics().loading == 0;
  for (const ViewCar& car : model.player_unit().cars) {
    // A car without a shape key has nothing to wait for, and one whose details are read has
    // already had its shape.
    if (car.details_done || car.shape_path.key.empty() || models.find(car.shape_path)) continue;
    if (library_idle && r_.finished_keys.contains(car.shape_path.key)) continue;
    return false;
  }
  return true;
}

void TrainModelRequests::release_far(TrainModel& model, renderer::ModelLibrary& models) {
  const auto now = std::chrono::steady_clock::now();
  // A zero time point means that nothing has been let go yet, so the first call goes through at
  // once.
  if (r_.last_release != std::chrono::steady_clock::time_point{} &&
      now - r_.last_release < std::chrono::seconds(1))
    return;
  r_.last_release = now;
  std::unordered_set<std::string> near;
  for (std::size_t i = 0; i < model.units.size(); ++i) {
    const ViewUnit& unit = model.units[i];
    const bool is_near =
        i == 0 ||
        (model.frame.has_eye() && model.distance_to_unit(unit, model.frame.eye()) <= kModelKeepDistance) ||
        model.distance_from_player(unit) <= kModelKeepDistance;
    if (!is_near) continue;
    for (const ViewCar& car : unit.cars) {
      // Shapes are kept by key, not by train: one near car is enough to keep a model that far
      // trains use too.
      near.insert(car.shape_path.key);
      for (const core::VirtualPath& freight : car.freight_shapes) near.insert(freight.key);
    }
  }
  std::size_t released = 0;
  for (auto it = r_.requested_shapes.begin(); it != r_.requested_shapes.end();) {
    const auto& [key, path] = *it;
    // What the library does not find, still loading or failed, keeps its entry and its key, so
    // that it is not asked for a second time.
    if (near.contains(key) || !models.find(path)) {
      ++it;
      continue;
    }
    models.replace_asset(path);
    for (ViewUnit& unit : model.units)
      for (ViewCar& car : unit.cars) {
        // Both marks must fall together with the keys below, because request() checks the marks as
        // well as the keys before it starts a load.
        if (car.shape_path.key == key) car.shape_requested = false;
        for (const core::VirtualPath& freight : car.freight_shapes)
          if (freight.key == key) car.freight_requested = false;
      }
    // The key goes too, so that a train that comes back is loaded again.
    r_.requested_keys.erase(key);
    r_.finished_keys.erase(key);
    // Last, because key and path refer into this entry and are used until here.
    it = r_.requested_shapes.erase(it);
    ++released;
  }
  if (released > 0)
    print_line("trains: " + std::to_string(released) + " shapes of trains farther than 6000 m let go");
}

}  // namespace tarvelo::viewer
