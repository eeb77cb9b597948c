// The probe's requests over the train view.
#include "tarvelo/tools/train_probe.h"

#include <chrono>
#include <set>
#include <thread>

#include "probe_fields.h"
#include "probe_frames.h"
#include "probe_start.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/viewer/shell/text_table.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::tools {
namespace {

using train_probe::fixed3;
using train_probe::read_number;
using train_probe::read_u32;
using train_probe::read_u64;
using Fields = std::vector<std::string_view>;

// The view's calls report failure as text, so an empty string is the success case.
std::string done(const std::string& error) { return error.empty() ? std::string("ok") : "error " + error; }

// Accepts roles 0 to 2. The range is checked before the narrowing cast, as 256 would otherwise
// become 0 and pass for a valid role.
std::optional<std::uint8_t> read_role(std::string_view field) {
  const auto role = read_u32(field);
  if (!role || *role > 2) return std::nullopt;
  return static_cast<std::uint8_t>(*role);
}

// Reads node, offset and direction from three fields starting at i; a direction other than 0 or 1
// is refused. The caller must already know that f holds at least i + 3 fields, because the count
// is not checked here.
std::optional<simulation::TrackLocation> read_place(const Fields& f, std::size_t i) {
  const auto node = read_u32(f[i]);
  const auto offset = read_number(f[i + 1]);
  if (!node || !offset || (f[i + 2] != "0" && f[i + 2] != "1")) return std::nullopt;
  return simulation::TrackLocation{*node, *offset, f[i + 2] == "1"};
}

// Units without a train are left out, so the set can be smaller than the list of units.
std::set<std::uint64_t> train_ids(const viewer::TrainView& view) {
  std::set<std::uint64_t> ids;
  for (const auto& unit : view.units)
    if (unit.train) ids.insert(unit.train->id());
  return ids;
}

// place_consist hands back only an error text, so the new train is found by comparing the ids
// before and after the call. With trains 3 and 5 before and 3, 5 and 6 after, the answer is
// "placed 6". If several ids are new, the lowest is reported, because the set is sorted.
std::string place(viewer::TrainView& view, const Fields& f) {
  const auto where = f.size() == 6 ? read_place(f, 2) : std::nullopt;
  const auto role = f.size() == 6 ? read_role(f[5]) : std::nullopt;
  if (!where || !role) return "error usage: place CONSIST NODE OFFSET DIR ROLE";
  const std::set<std::uint64_t> before = train_ids(view);
  if (std::string error = view.place_consist(f[1], *where, *role); !error.empty()) return "error " + error;
  for (std::uint64_t id : train_ids(view))
    if (!before.contains(id)) return "placed " + std::to_string(id);
  return "error no train was placed";
}

// The word none in place of NODE adds the consist without a track location. OFFSET and DIR must
// still be there to satisfy the field count, but they are then not read.
std::string add(viewer::TrainView& view, const Fields& f) {
  if (f.size() != 5) return "error usage: add CONSIST NODE OFFSET DIR";
  std::optional<simulation::TrackLocation> where;
  if (f[2] != "none") {
    where = read_place(f, 2);
    if (!where) return "error usage: add CONSIST NODE OFFSET DIR";
  }
  // The view's own lookup goes first, and the formats loader is asked only when that yields
  // nothing. A consist that came back with an error text is refused before a train is built from
  // it.
  std::optional<formats::ConsistDefinition> consist = view.load_consist(f[1]);
  if (!consist) consist = formats::load_consist(*view.vfs, f[1]);
  if (!consist->error.empty()) return "error consist '" + std::string(f[1]) + "': " + consist->error;
  viewer::TrainToPlace train;
  train.name = consist->name;
  train.place = where;
  train.cars = consist->entries;
  std::string error;
  // An id of 0 means the train was not added, and the reason is then in error.
  const std::uint64_t id = view.add_consist(train, false, &error);
  return id ? "added " + std::to_string(id) : "error " + error;
}

// The index is a position in view.units, not a train id. Null covers a missing field, one that
// does not read and one past the end; the caller tells these apart if it needs to. The pointer
// refers into the view's list, so don't keep it across a change to the units.
const viewer::TrainView::Unit* unit_at(const viewer::TrainView& view, const Fields& f) {
  const auto index = f.size() >= 2 ? read_u64(f[1]) : std::nullopt;
  return index && *index < view.units.size() ? &view.units[*index] : nullptr;
}

// unit_at checks the field count itself, which is why it can run ahead of the usage check. A unit
// without a train answers train 0, placed 0 and asleep 0. The name stays last so that spaces in it
// cannot shift the other fields.
std::string unit(const viewer::TrainView& view, const Fields& f) {
  const viewer::TrainView::Unit* u = unit_at(view, f);
  if (f.size() != 2) return "error usage: unit I";
  if (!u) return "error no unit " + std::string(f[1]);
  const simulation::Train* train = u->train.get();
  std::string line = "unit " + std::string(f[1]) + " train " + std::to_string(train ? train->id() : 0) +
                     " role " + std::to_string(u->role);
  line += " placed " + std::string(train && train->network() ? "1" : "0");
  line += " asleep " + std::string(train && train->asleep() ? "1" : "0");
  line += " freight " + std::string(u->freight ? "1" : "0");
  line += " cars " + std::to_string(u->cars.size()) + " name " + u->name;
  return line;
}

// Each car is written as id/number/uid/flipped, so a flipped car with id 12, number 3 and uid 7
// reads 12/3/7/1.
std::string cars(const viewer::TrainView& view, const Fields& f) {
  const viewer::TrainView::Unit* u = unit_at(view, f);
  if (f.size() != 2) return "error usage: cars I";
  if (!u) return "error no unit " + std::string(f[1]);
  std::string line = "cars " + std::string(f[1]);
  for (const auto& car : u->cars)
    line += " " + std::to_string(car.id) + "/" + std::to_string(car.number) + "/" + std::to_string(car.uid) +
            "/" + (car.flipped ? "1" : "0");
  return line;
}

// Fields that do not read give a usage error, while a readable index with no such unit or car
// gives "pose 0", the same as a pose the view marks invalid. A valid pose lists ten numbers: three
// from the model matrix, the yaw, then the front and rear points.
std::string pose(const viewer::TrainView& view, const Fields& f) {
  const auto car = f.size() == 3 ? read_u64(f[2]) : std::nullopt;
  if (f.size() != 3 || !read_u64(f[1]) || !car) return "error usage: pose I CAR";
  const viewer::TrainView::Unit* u = unit_at(view, f);
  if (!u || *car >= u->cars.size()) return "pose 0";
  const viewer::TrainView::CarPose p = view.car_pose(*u, *car, false);
  if (!p.valid) return "pose 0";
  std::string line = "pose 1";
  for (double v :
       {double{p.model[3][0]}, double{p.model[3][1]}, double{p.model[3][2]}, double{p.yaw}, double{p.front.x},
        double{p.front.y}, double{p.front.z}, double{p.rear.x}, double{p.rear.y}, double{p.rear.z}})
    line += " " + fixed3(v);
  return line;
}

// Once the task has started, the table is polled every 10 ms for up to 10 seconds. No other
// request is answered during that wait. A table that does not arrive in time gives "pending", so
// the caller may ask again.
std::string signals(viewer::TrainView& view) {
  const viewer::SignalUnits* table = view.signal_units();
  if (!view.signal_units_task.started()) return "signal units none";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!table && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    table = view.signal_units();
  }
  if (!table) return "signal units pending";
  std::string line = "signal units " + std::to_string(table->units.size()) + " error '" + table->error +
                     "' items " + std::to_string(table->item_units.size());
  // Items without a unit are skipped, so each entry carries its own index. If only items 1 and 3
  // of four have units, 4 and 2, the list is "1:4 3:2" while the item count stays 4.
  for (std::size_t i = 0; i < table->item_units.size(); ++i)
    if (table->item_units[i] != viewer::kNoSignalUnit)
      line += " " + std::to_string(i) + ":" + std::to_string(table->item_units[i]);
  return line;
}

}  // namespace

TrainProbe::TrainProbe(std::shared_ptr<core::Vfs> vfs, core::VirtualPath route,
                       std::unique_ptr<simulation::TrackNetwork> network,
                       const formats::RoutePosition& origin)
    : vfs_(std::move(vfs)), network_(std::move(network)) {
  viewer::set_language(1);  // the answers are English
  // The view gets a bare pointer to the network; the probe keeps ownership and must hold it for as
  // long as the view uses it.
  view_ = std::make_unique<viewer::TrainView>(vfs_, std::move(route), origin, network_.get());
  renderer_ = std::make_unique<renderer::ModelRenderer>();
  models_ = std::make_unique<renderer::ModelLibrary>(renderer_.get(), vfs_, std::vector<core::VirtualPath>{});
  models_->set_model_factory(train_probe::model_without_gpu);
  camera_ = std::make_unique<viewer::ViewerCamera>();
  keys_ = std::make_unique<viewer::SceneInput>();
}

// The view and then the model library are destroyed by hand, while the network and renderer they
// were given bare pointers to still exist.
TrainProbe::~TrainProbe() {
  view_.reset();
  models_.reset();
}

// Requests that need no train id are matched first, then the start requests, and last those that
// name a train by id. A new request without an id belongs above the id parsing.
std::string TrainProbe::answer(std::string_view line) {
  const Fields f = train_probe::split_fields(line);
  if (f.empty()) return "error empty request";
  viewer::TrainView& view = *view_;
  const std::string_view request = f[0];
  if (request == "place") return place(view, f);
  if (request == "add") return add(view, f);
  if (request == "unit") return unit(view, f);
  if (request == "cars") return cars(view, f);
  if (request == "pose") return pose(view, f);
  if (request == "update") return train_probe::update(view, *models_, *camera_, *keys_, f);
  if (request == "key") return train_probe::key(*keys_, f);
  if (request == "handles") return f.size() == 1 ? train_probe::handles(view) : "error usage: handles";
  if (request == "models") return f.size() == 1 ? train_probe::model_count(*models_) : "error usage: models";
  if (request == "camera") return f.size() == 1 ? train_probe::camera(*camera_) : "error usage: camera";
  if (request == "position") return train_probe::position(view, f);
  if (request == "signals") return f.size() == 1 ? signals(view) : "error usage: signals";
  // An empty reply means that the request is not a start request, so matching goes on below.
  if (auto reply = train_probe::answer_start_request(view, line, f)) return *reply;
  // 0 names no train, so it stands for a field that does not read.
  const std::uint64_t train = f.size() >= 2 ? read_u64(f[1]).value_or(0) : 0;
  // Only recorded here, not reported, so that an unknown request without an id still reaches the
  // final "unknown request" answer.
  const bool id = train != 0;
  if (request == "role") {
    const auto role = f.size() == 3 ? read_role(f[2]) : std::nullopt;
    if (!id || !role) return "error usage: role ID ROLE";
    return done(view.set_train_role(train, *role));
  }
  if (request == "take") {
    if (!id || f.size() != 2) return "error usage: take ID";
    return done(view.take_train(train, viewer::TrainView::kAnyCar, false));
  }
  if (request == "remove") {
    if (!id || f.size() != 2) return "error usage: remove ID";
    return done(view.remove_train(train));
  }
  if (request == "uncouple") {
    const auto car = f.size() == 3 ? read_u64(f[2]) : std::nullopt;
    if (!id || !car) return "error usage: uncouple ID CAR";
    return done(view.uncouple(train, *car));
  }
  if (request == "overlaps") {
    if (!id || f.size() != 2) return "error usage: overlaps ID";
    const simulation::Train* found = view.train_by_id(train);
    if (!found) return "error no such train";
    return std::string("overlaps ") + (view.train_overlaps(*found) ? "1" : "0");
  }
  return "error unknown request " + std::string(request);
}

}  // namespace tarvelo::tools
