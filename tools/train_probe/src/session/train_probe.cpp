// The probe's requests over the train view.
#include "tarvelo/tools/train_probe.h"

#include <chrono>
#include <set>
#include <thread>

#include "cab/probe_cab.h"
#include "cab/probe_cab_screens.h"
#include "cab/probe_captions.h"
#include "cab/probe_dll.h"
#include "cab/probe_rooms.h"
#include "cars/probe_car_menu.h"
#include "cars/probe_details.h"
#include "cars/probe_outside.h"
#include "core/train_model.h"
#include "driving/probe_activity.h"
#include "driving/probe_driving.h"
#include "driving/probe_frames.h"
#include "driving/probe_meeting.h"
#include "driving/probe_paths_smoke.h"
#include "driving/probe_situations.h"
#include "driving/probe_start.h"
#include "engineer/probe_engineer.h"
#include "engineer/probe_walking.h"
#include "engineer/probe_world.h"
#include "session/probe_fields.h"
#include "session/probe_request.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"
#include "views/probe_car_view.h"
#include "views/probe_car_views.h"
#include "views/probe_windows.h"

namespace tarvelo::tools {
namespace {

using train_probe::done;
using train_probe::Fields;
using train_probe::fixed3;
using train_probe::ProbeContext;
using train_probe::read_number;
using train_probe::read_u32;
using train_probe::read_u64;

// Roles are 0, 1 and 2; 3 and above are refused here, so the narrowing to one byte cannot change
// the value.
std::optional<std::uint8_t> read_role(std::string_view field) {
  const auto role = read_u32(field);
  if (!role || *role > 2) return std::nullopt;
  return static_cast<std::uint8_t>(*role);
}

// Reads node, offset and direction from f[i] to f[i + 2] and does not test the count, so the
// caller must. With i = 2, "place X 12 3.5 1 0" gives node 12, offset 3.5 and direction true. The
// direction must be exactly "0" or "1".
std::optional<simulation::TrackLocation> read_place(const Fields& f, std::size_t i) {
  const auto node = read_u32(f[i]);
  const auto offset = read_number(f[i + 1]);
  if (!node || !offset || (f[i + 2] != "0" && f[i + 2] != "1")) return std::nullopt;
  return simulation::TrackLocation{*node, *offset, f[i + 2] == "1"};
}

// Units without a train are left out, so the set holds only ids that the train requests can find.
std::set<std::uint64_t> train_ids(const viewer::TrainModel& view) {
  std::set<std::uint64_t> ids;
  for (const auto& unit : view.units)
    if (unit.train) ids.insert(unit.train->id());
  return ids;
}

std::string place(ProbeContext& c, const Fields& f) {
  viewer::TrainModel& view = c.view;
  const auto where = f.size() == 6 ? read_place(f, 2) : std::nullopt;
  const auto role = f.size() == 6 ? read_role(f[5]) : std::nullopt;
  if (!where || !role) return "error usage: place CONSIST NODE OFFSET DIR ROLE";
  // place_consist reports only an error text, not the new train's id, so the ids are taken before
  // the call and compared afterwards: {1, 2} before and {1, 2, 3} after answers "placed 3". Taken
  // after the call, the set would already hold the new id.
  const std::set<std::uint64_t> before = train_ids(view);
  if (std::string error = view.place_consist(f[1], *where, *role); !error.empty()) return "error " + error;
  for (std::uint64_t id : train_ids(view))
    if (!before.contains(id)) return "placed " + std::to_string(id);
  // Reached when the view reports no error and yet no new id turned up, for instance if the unit
  // came without a train.
  return "error no train was placed";
}

std::string add(ProbeContext& c, const Fields& f) {
  viewer::TrainModel& view = c.view;
  if (f.size() != 5) return "error usage: add CONSIST NODE OFFSET DIR";
  std::optional<simulation::TrackLocation> where;
  // "none" leaves the place empty, so the consist is added without a spot on the track. The node
  // field carries the word, but the offset and direction fields must still be there to keep the
  // count at 5; they are not read.
  if (f[2] != "none") {
    where = read_place(f, 2);
    if (!where) return "error usage: add CONSIST NODE OFFSET DIR";
  }
  // The view's own loader is asked first. Only when it gives nothing is the file read through the
  // route's file system, and from then on consist holds a value.
  std::optional<formats::ConsistDefinition> consist = view.load_consist(f[1]);
  if (!consist) consist = formats::load_consist(*view.route.vfs(), f[1]);
  // A failed load is a definition with an error text inside, not an empty optional, so the text
  // must be tested before the entries are used.
  if (!consist->error.empty()) return "error consist '" + std::string(f[1]) + "': " + consist->error;
  viewer::TrainToPlace train;
  train.name = consist->name;
  train.place = where;
  train.cars = consist->entries;
  std::string error;
  // An id of 0 means failure, with the reason in error. This is the same 0 that the other requests
  // take for no train.
  const std::uint64_t id = view.add_consist(train, false, &error);
  return id ? "added " + std::to_string(id) : "error " + error;
}

// Null for a missing field, one that does not read, or an index past the end. Callers tell these
// apart by testing the field count themselves. The pointer goes into the view's list and is good
// only while that list stays unchanged.
const viewer::TrainModel::Unit* unit_at(const viewer::TrainModel& view, const Fields& f) {
  const auto index = f.size() >= 2 ? read_u64(f[1]) : std::nullopt;
  return index && *index < view.units.size() ? &view.units[*index] : nullptr;
}

std::string unit(ProbeContext& c, const Fields& f) {
  const viewer::TrainModel& view = c.view;
  const viewer::TrainModel::Unit* u = unit_at(view, f);
  // The count is tested after the lookup, which copes with a missing field, but before the null
  // test, whose error text reads f[1].
  if (f.size() != 2) return "error usage: unit I";
  if (!u) return "error no unit " + std::string(f[1]);
  // May be null for a unit without a train. The fields below test it and then print 0, so the line
  // keeps the same shape.
  const simulation::Train* train = u->train.get();
  std::string line = "unit " + std::string(f[1]) + " train " + std::to_string(train ? train->id() : 0) +
                     " role " + std::to_string(u->role);
  line += " placed " + std::string(train && train->network() ? "1" : "0");
  line += " asleep " + std::string(train && train->asleep() ? "1" : "0");
  line += " freight " + std::string(u->freight ? "1" : "0");
  // The name comes last because it may hold blanks, which would otherwise shift the fields after
  // it.
  line += " cars " + std::to_string(u->cars.size()) + " name " + u->name;
  return line;
}

// Each car is one field of four parts joined by slashes: id, number, uid and whether it is
// flipped. A unit without cars answers with the index alone.
std::string cars(ProbeContext& c, const Fields& f) {
  const viewer::TrainModel& view = c.view;
  const viewer::TrainModel::Unit* u = unit_at(view, f);
  if (f.size() != 2) return "error usage: cars I";
  if (!u) return "error no unit " + std::string(f[1]);
  std::string line = "cars " + std::string(f[1]);
  for (const auto& car : u->cars)
    line += " " + std::to_string(car.id) + "/" + std::to_string(car.number) + "/" + std::to_string(car.uid) +
            "/" + (car.flipped ? "1" : "0");
  return line;
}

std::string pose(ProbeContext& c, const Fields& f) {
  const viewer::TrainModel& view = c.view;
  const auto car = f.size() == 3 ? read_u64(f[2]) : std::nullopt;
  // A field that is not a number is a usage error, while a number that names no unit or car is
  // answered with "pose 0" below. A caller can thus probe past the end of a train without getting
  // an error.
  if (f.size() != 3 || !read_u64(f[1]) || !car) return "error usage: pose I CAR";
  const viewer::TrainModel::Unit* u = unit_at(view, f);
  if (!u || *car >= u->cars.size()) return "pose 0";
  const viewer::TrainModel::CarPose p = view.car_pose(*u, *car, false);
  // A car that exists can still have no valid pose; it reads the same as a car that does not
  // exist.
  if (!p.valid) return "pose 0";
  std::string line = "pose 1";
  // Ten numbers in a fixed order: the translation from the matrix's fourth column (x, y, z), the
  // yaw, then the front and the rear point. The braces widen floats to double so that the list has
  // one type.
  for (double v :
       {double{p.model[3][0]}, double{p.model[3][1]}, double{p.model[3][2]}, double{p.yaw}, double{p.front.x},
        double{p.front.y}, double{p.front.z}, double{p.rear.x}, double{p.rear.y}, double{p.rear.z}})
    line += " " + fixed3(v);
  return line;
}

std::string signals(ProbeContext& c, const Fields& f) {
  if (f.size() != 1) return "error usage: signals";
  viewer::TrainModel& view = c.view;
  const viewer::SignalUnits* table = view.signal_units();
  // Tells a table that was never asked to load from one that is still on its way: the first is
  // answered at once, since waiting for it would only use up the ten seconds.
  if (!view.signal_units_task.started()) return "signal units none";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The table is asked for again after each pause, as the pointer stays null until the load is
  // done. A table that is ready on the first call skips the loop.
  while (!table && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    table = view.signal_units();
  }
  if (!table) return "signal units pending";
  // The error text stands in quotes so that an empty one still shows. "items" counts the whole
  // list, while the pairs after it name only the items that have a unit: in a list of three where
  // only item 2 has unit 5, the line ends in "items 3 2:5".
  std::string line = "signal units " + std::to_string(table->units.size()) + " error '" + table->error +
                     "' items " + std::to_string(table->item_units.size());
  for (std::size_t i = 0; i < table->item_units.size(); ++i)
    if (table->item_units[i] != viewer::kNoSignalUnit)
      line += " " + std::to_string(i) + ":" + std::to_string(table->item_units[i]);
  return line;
}

// 0 names no train, so it stands for a field that does not read.
std::uint64_t train_field(const Fields& f) { return f.size() >= 2 ? read_u64(f[1]).value_or(0) : 0; }

// The view gives back an error text that is empty on success; done makes the answer from it, here
// and in the requests below that change trains.
std::string role(ProbeContext& c, const Fields& f) {
  const std::uint64_t train = train_field(f);
  const auto role = f.size() == 3 ? read_role(f[2]) : std::nullopt;
  if (!train || !role) return "error usage: role ID ROLE";
  return done(c.view.set_train_role(train, *role));
}

std::string take(ProbeContext& c, const Fields& f) {
  const std::uint64_t train = train_field(f);
  if (!train || f.size() != 2) return "error usage: take ID";
  // The request names a train but no car, so the choice of the car is left to the view.
  return done(c.view.take_train(train, viewer::TrainModel::kAnyCar, false));
}

std::string remove(ProbeContext& c, const Fields& f) {
  const std::uint64_t train = train_field(f);
  // An id of 0 or one that does not read gives the usage text, so the view is never asked to
  // remove train 0.
  if (!train || f.size() != 2) return "error usage: remove ID";
  return done(c.view.remove_train(train));
}

std::string uncouple(ProbeContext& c, const Fields& f) {
  const std::uint64_t train = train_field(f);
  // The car number is only checked for being a number. Whether the train has such a car is left to
  // the view's answer.
  const auto car = f.size() == 3 ? read_u64(f[2]) : std::nullopt;
  if (!train || !car) return "error usage: uncouple ID CAR";
  return done(c.view.uncouple(train, *car));
}

std::string overlaps(ProbeContext& c, const Fields& f) {
  const std::uint64_t train = train_field(f);
  if (!train || f.size() != 2) return "error usage: overlaps ID";
  const simulation::Train* found = c.view.train_by_id(train);
  // The overlap test takes a train by reference, so the pointer must be tested first.
  if (!found) return "error no such train";
  return std::string("overlaps ") + (c.view.train_overlaps(*found) ? "1" : "0");
}

// Every request the probe answers, by its first word.
constexpr train_probe::ProbeRequest kRequests[] = {
    // Trains placed, added, read and changed.
    {"place", place},
    {"add", add},
    {"unit", unit},
    {"cars", cars},
    {"pose", pose},
    {"signals", signals},
    {"role", role},
    {"take", take},
    {"remove", remove},
    {"uncouple", uncouple},
    {"overlaps", overlaps},
    // Frames.
    {"update", train_probe::update},
    {"key", train_probe::key},
    {"handles", train_probe::handles},
    {"models", train_probe::model_count},
    {"camera", train_probe::camera},
    {"position", train_probe::position},
    // The start-up train, paths and reports.
    {"startup", train_probe::startup},
    {"message", train_probe::message},
    {"status", train_probe::status},
    {"loading", train_probe::loading},
    {"driven", train_probe::driven},
    {"summary", train_probe::summary},
    {"findpath", train_probe::findpath},
    {"pathstart", train_probe::pathstart},
    {"onpath", train_probe::onpath},
    {"traffic", train_probe::traffic},
    {"progress", train_probe::progress},
    // Situations.
    {"folder", train_probe::folder},
    {"save", train_probe::save},
    {"situations", train_probe::situations},
    {"read", train_probe::read},
    {"front", train_probe::front},
    // The player's own paths and the smoke.
    {"savepath", train_probe::savepath},
    {"paths", train_probe::paths},
    {"smoke", train_probe::smoke},
    // The locomotive-DLL set.
    {"dll", train_probe::dll},
    // The driven train's controls and the start view.
    {"controllers", train_probe::controllers},
    {"driver", train_probe::driver},
    {"input", train_probe::input},
    {"toggles", train_probe::toggles},
    {"events", train_probe::events},
    {"startview", train_probe::startview},
    // Trains meeting each step, the stations ahead and the small train queries.
    {"nudge", train_probe::nudge},
    {"step", train_probe::step},
    {"train", train_probe::train},
    {"counters", train_probe::counters},
    {"path", train_probe::path},
    {"stations", train_probe::stations},
    {"outline", train_probe::outline},
    {"distance", train_probe::distance},
    {"near", train_probe::near},
    {"derail", train_probe::derail},
    {"dllcar", train_probe::dllcar},
    {"safe", train_probe::safe},
    // The engineer's ground: terrain heights, the body-sway spring and the DLL keys' repeat.
    {"terrain", train_probe::terrain},
    {"sway", train_probe::sway},
    {"keyrep", train_probe::keyrep},
    // The engineer on foot: put somewhere, walking and pressing keys through the view's frames.
    {"foot", train_probe::foot},
    {"sit", train_probe::sit},
    {"stand", train_probe::stand},
    {"face", train_probe::face},
    {"walk", train_probe::walk},
    {"press", train_probe::press},
    {"settle", train_probe::settle},
    {"engineer", train_probe::engineer},
    {"eye", train_probe::eye},
    {"prompt", train_probe::prompt},
    {"to_world", train_probe::to_world},
    {"outside", train_probe::outside},
    {"board", train_probe::board},
    {"passage", train_probe::passage},
    // The activity: its trains, traffic and block points, the activity world's train queries,
    // the consist list, the clock and the places ahead.
    {"consists", train_probe::consists},
    {"clock", train_probe::clock},
    {"activity", train_probe::activity},
    {"runtraffic", train_probe::runtraffic},
    {"started", train_probe::started},
    {"aunit", train_probe::aunit},
    {"playerstart", train_probe::playerstart},
    {"block", train_probe::block},
    {"items", train_probe::items},
    {"menu", train_probe::menu},
    {"choose", train_probe::choose},
    {"menupick", train_probe::menupick},
    {"menutext", train_probe::menutext},
    {"setflags", train_probe::setflags},
    {"carstate", train_probe::carstate},
    {"repair", train_probe::repair},
    {"cargo", train_probe::cargo},
    {"wagons", train_probe::wagons},
    {"trigger", train_probe::trigger},
    {"trainonpath", train_probe::trainonpath},
    {"held", train_probe::held},
    {"value", train_probe::value},
    {"reach", train_probe::reach},
    {"params", train_probe::params},
    {"flags", train_probe::flags},
    {"places", train_probe::places},
    // The cab view made last: its geometry, picking, part poses, doors and windows.
    {"cab", train_probe::cab},
    {"node", train_probe::cab_node},
    {"switch", train_probe::cab_switch},
    {"display", train_probe::cab_display},
    {"pick", train_probe::cab_pick},
    {"ray", train_probe::cab_ray},
    {"blocked", train_probe::cab_blocked},
    {"floor", train_probe::cab_floor},
    {"record", train_probe::cab_record},
    {"keep", train_probe::cab_keep},
    {"poses", train_probe::cab_poses},
    {"door", train_probe::cab_door},
    {"open", train_probe::cab_open},
    {"animate", train_probe::cab_animate},
    {"excluded", train_probe::cab_excluded},
    {"window", train_probe::cab_window},
    {"room", train_probe::cab_room},
    {"heard", train_probe::cab_heard},
    // The cab's screens.
    {"blink", train_probe::cab_blink},
    {"screens", train_probe::cab_screens},
    {"vertex", train_probe::cab_vertex},
    // The views from the first and the last car.
    {"follow", train_probe::follow},
    {"carview", train_probe::carview},
    // F3's car views, driving another car, cabs viewed, trains handed back and sound changes.
    {"cycleview", train_probe::cycleview},
    {"drivecar", train_probe::drivecar},
    {"viewcab", train_probe::viewcab},
    {"resume", train_probe::resume},
    {"resumeleft", train_probe::resumeleft},
    {"sounds", train_probe::sounds},
    // A car's shape details.
    {"details", train_probe::details},
    // The cab's captions and the cars' numbers in the scene, with the engineer's mode and the
    // control under the cursor that the captions read.
    {"seat", train_probe::seat},
    {"hover", train_probe::hover},
    {"captions", train_probe::captions},
    {"labels", train_probe::labels},
    // The train view's windows: one shown, and the texts of one frame of them.
    {"show", train_probe::show},
    {"panel", train_probe::panel},
};

}  // namespace

// Builds the parts in the order in which they need each other. The network is owned here and
// handed to the view as a plain pointer, so it must outlive the view. The parameter vfs is moved
// away in the initializer list, so the body has to use the member.
TrainProbe::TrainProbe(std::shared_ptr<core::Vfs> vfs, core::VirtualPath route,
                       std::unique_ptr<simulation::TrackNetwork> network,
                       const formats::RoutePosition& origin)
    : vfs_(std::move(vfs)), network_(std::move(network)) {
  viewer::set_language(1);  // the answers are English
  // Reads the route by reference and must come before the view's constructor below, which takes
  // the path by move and leaves the parameter without a usable value.
  world_ = train_probe::route_world_objects(vfs_, route, origin);
  view_ = std::make_unique<viewer::TrainModel>(vfs_, std::move(route), origin, network_.get());
  // The address of a member is handed over, not of a local, so the objects last beyond this
  // constructor.
  view_->route.set_world_objects(&world_);
  // Made before the model library, which receives it as a plain pointer while the ownership stays
  // here.
  renderer_ = std::make_unique<renderer::ModelRenderer>();
  models_ = std::make_unique<renderer::ModelLibrary>(renderer_.get(), vfs_, std::vector<core::VirtualPath>{});
  // Set before the first request can run, so the models that requests ask for are made by the
  // probe's factory, without a GPU.
  models_->set_model_factory(train_probe::model_without_gpu);
  camera_ = std::make_unique<viewer::ViewerCamera>();
  keys_ = std::make_unique<viewer::SceneInput>();
  dll_ = std::make_unique<train_probe::DllSet>();
  cab_ = std::make_unique<train_probe::CabProbe>();
  car_view_camera_ = std::make_unique<viewer::ViewerCamera>();
  // Set here rather than left to the camera's defaults, so the first car view has a known start
  // whatever those defaults are.
  car_view_camera_->yaw = 0.0f;
  car_view_camera_->pitch = 0.0f;
  car_view_camera_->distance = 10.0f;
}

// The order is fixed by hand instead of following the members' declaration: the DLL set goes
// first, then the view, then the models. The network and the renderer, which the view and the
// model library got as plain pointers, are not reset here and go only when the members are
// destroyed after this body.
TrainProbe::~TrainProbe() {
  dll_.reset();
  view_.reset();
  models_.reset();
}

// Splits the line, finds the handler by the first word and returns its text. The fields point into
// line, so its characters must stay in place until the call returns; the answer is a string of its
// own. A line of blanks gives no fields and must be answered before f[0] is read.
std::string TrainProbe::answer(std::string_view line) {
  const Fields f = train_probe::split_fields(line);
  if (f.empty()) return "error empty request";
  // Built anew for each request, but it holds references, so changes made by a handler last. The
  // values follow the order of the struct's fields. The two cameras have the same type, so
  // swapping them would compile and make the eye and car-view requests read the wrong one.
  ProbeContext context{*view_, *models_, *camera_, *keys_, line, *dll_, *cab_, *car_view_camera_};
  // The first entry whose word matches exactly, case included, answers. A second entry with the
  // same word would never be reached, so a new request needs a word of its own.
  for (const train_probe::ProbeRequest& request : kRequests)
    if (request.word == f[0]) return request.answer(context, f);
  return "error unknown request " + std::string(f[0]);
}

}  // namespace tarvelo::tools
