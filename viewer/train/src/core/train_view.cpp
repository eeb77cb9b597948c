// The facade over the view's model: each call the model's own.
#include "tarvelo/viewer/train/train_view.h"

#include <utility>

#include "core/train_model.h"

namespace tarvelo::viewer {

// Code that includes the model's header reaches the object behind a view through these two
// functions. The const overload returns a const model on purpose: dereferencing the view's pointer
// gives a changeable TrainModel even from a const view, so the const has to be added here.
TrainModel& train_model(TrainView& view) { return *view.model_; }
const TrainModel& train_model(const TrainView& view) { return *view.model_; }

// The file system and the folder come by value and are moved into the model, so a caller that
// passes temporaries pays for no copy. The network goes on as a plain pointer, and the view keeps
// none of the four arguments itself.
TrainView::TrainView(std::shared_ptr<core::Vfs> vfs, core::VirtualPath route_folder,
                     const formats::RoutePosition& origin, simulation::TrackNetwork* network)
    : model_(std::make_unique<TrainModel>(std::move(vfs), std::move(route_folder), origin, network)) {}
// Defaulted here, where the model's header is included, because deleting through the unique
// pointer needs the complete TrainModel type.
TrainView::~TrainView() = default;

// The reference leads into the model's route, so it must not outlive the view.
const std::shared_ptr<core::Vfs>& TrainView::vfs() const { return model_->route.vfs(); }
// A const view still hands out a changeable network: const on these getters covers the view, not
// the objects it leads to.
simulation::TrackNetwork* TrainView::network() const { return model_->route.network(); }
// This and the next two getters lend the raw pointer and leave ownership with the model. The
// pointer is null when the model holds no such object, so test it before use, and do not keep it
// after the model replaces or drops the object.
simulation::TrafficControl* TrainView::traffic_control() const { return model_->traffic_control.get(); }
simulation::SpeedLimits* TrainView::speed_limits() const { return model_->speed_limits.get(); }
simulation::Electrification* TrainView::electrification() const { return model_->electrification.get(); }
const std::vector<formats::TrackPath>& TrainView::route_paths() const { return model_->paths.route(); }
std::filesystem::path TrainView::user_paths_folder() const { return model_->user_paths_folder(); }

// This is the live vector, not a copy. Adding or removing units can move the elements, so
// references, iterators and pointers to a Unit taken earlier must be fetched again afterwards.
std::vector<TrainView::Unit>& TrainView::units() { return model_->units; }
const std::vector<TrainView::Unit>& TrainView::units() const { return model_->units; }
simulation::Train* TrainView::first_train() const { return model_->first_train(); }
simulation::Train* TrainView::train_by_id(std::uint64_t id) const { return model_->train_by_id(id); }
simulation::Train* TrainView::find_train(std::uint64_t train) const { return model_->find_train(train); }
TrainView::Unit* TrainView::find_unit(std::uint64_t train) { return model_->find_unit(train); }
bool TrainView::is_driven_train(std::uint64_t train) const { return model_->is_driven_train(train); }
std::vector<TrainSummary> TrainView::train_summaries() const { return model_->train_summaries(); }
std::vector<CarFile> TrainView::car_files(std::uint64_t train) const { return model_->car_files(train); }
DerailReport TrainView::derail_report(std::uint64_t train) const { return model_->derail_report(train); }
std::string TrainView::path_progress_text(std::uint64_t train) const {
  return model_->path_progress_text(train);
}
std::vector<CarPowerState> TrainView::collect_pantograph_states(std::uint64_t train) const {
  return model_->collect_pantograph_states(train);
}
std::vector<CarSoundState> TrainView::collect_car_sound_states(std::uint64_t train) const {
  return model_->collect_car_sound_states(train);
}
// Unlike the two collect calls above this one is not const, so it needs a changeable view and does
// not promise to leave the model as it was.
std::vector<CarSoundChange> TrainView::take_car_sound_changes(std::uint64_t train) {
  return model_->take_car_sound_changes(train);
}
void TrainView::follow_train(std::uint64_t train) { model_->follow_train(train); }
void TrainView::jump_to_train(std::uint64_t train) { model_->jump_to_train(train); }
// The answer is an empty optional when there is no train to name, so no id has to be set aside to
// mean none.
std::optional<std::uint64_t> TrainView::followed_train() const { return model_->following.train(); }
// The text is taken by value and moved on, so a temporary string reaches the windows without a
// copy.
void TrainView::show_status(std::string text) { model_->windows.show_message(std::move(text)); }

// An unset service kind or start state is passed on unset. No default is filled in here, so what
// an empty optional means is settled in the model alone.
std::string TrainView::place_consist(std::string_view name, const simulation::TrackLocation& place,
                                     std::uint8_t role, std::optional<std::uint8_t> service_kind,
                                     std::optional<std::int32_t> start_state) {
  return model_->place_consist(name, place, role, service_kind, start_state);
}
std::string TrainView::set_train_role(std::uint64_t train, std::uint8_t role) {
  return model_->set_train_role(train, role);
}
std::string TrainView::take_train(std::uint64_t train, std::uint64_t car, bool keep_view) {
  return model_->take_train(train, car, keep_view);
}
std::string TrainView::uncouple(std::uint64_t train, std::uint64_t car) {
  return model_->uncouple(train, car);
}
std::string TrainView::remove_train(std::uint64_t train) { return model_->remove_train(train); }
// The outline comes back through the reference, because the return value is already used for the
// model's text.
std::string TrainView::measure_consist(std::string_view name, ConsistOutline& out) {
  return model_->measure_consist(name, out);
}
// Neither this call nor the next is const, so a const view cannot ask for the list or the folder.
const std::vector<std::string>& TrainView::consist_list() { return model_->consist_list(); }
std::filesystem::path TrainView::consist_dialog_folder() { return model_->consist_dialog_folder(); }

// This overload hands over both forms of a path: the track path, moved because the model gets its
// own copy, and the resolved route, which is only read.
std::string TrainView::set_train_path(std::uint64_t train, formats::TrackPath path,
                                      const simulation::RoutePath& resolved) {
  return model_->set_train_path(train, std::move(path), resolved);
}
// Here only the resolved route is given, so the model gets no track path to go with it.
std::string TrainView::set_train_path(std::uint64_t train, const simulation::RoutePath& path) {
  return model_->set_train_path(train, path);
}
// The reverse case: only the track path is given and no resolved route comes with it.
std::string TrainView::send_train_on_path(std::uint64_t train, const formats::TrackPath& path) {
  return model_->send_train_on_path(train, path);
}
std::string TrainView::save_path(std::uint64_t train, const std::string& name) {
  return model_->save_path(train, name);
}
void TrainView::cancel_path(std::uint64_t train) { model_->cancel_path(train); }

void TrainView::set_network_game(bool on) { model_->network_game.set_on(on); }
void TrainView::set_server_dll_mode(std::int32_t mode) { model_->player_start.choose_mode(mode); }
// Taking, giving up and asking about ownership all go to the same network_game object, keyed by
// train id. Keep them together, or the answer of owns_network_train would come from a different
// record than the one the other two change.
void TrainView::own_network_train(std::uint64_t train) { model_->network_game.own(train); }
void TrainView::give_up_network_train(std::uint64_t train) { model_->network_game.give_up(train); }
bool TrainView::owns_network_train(std::uint64_t train) const { return model_->network_game.owns(train); }
// The three take calls return their lists by value, so the caller owns the result and may keep it
// while the model goes on recording.
std::vector<CouplingRecord> TrainView::take_couplings() { return model_->records.take_couplings(); }
std::vector<CouplingRecord> TrainView::take_coupling_asks() { return model_->records.take_coupling_asks(); }
std::vector<SplitRecord> TrainView::take_splits() { return model_->records.take_splits(); }
void TrainView::forget_coupling_of(std::uint64_t train) { model_->records.forget_coupling_of(train); }
std::size_t TrainView::couple_units(const simulation::Train* a, const simulation::Train* b, bool in_front,
                                    bool turned) {
  return model_->couple_units(a, b, in_front, turned);
}
// The id is the return value and the error text goes through the pointer, here and in the next
// call. The pointer is passed on unchecked, null included.
std::uint64_t TrainView::add_remote_train(const TrainToPlace& place, std::string* error) {
  return model_->add_remote_train(place, error);
}
std::uint64_t TrainView::take_in_network_train(const TrainToPlace& place, std::string* error) {
  return model_->take_in_network_train(place, error);
}
// The train is taken by value and moved on, whereas the two calls above only read theirs.
std::string TrainView::restore_server_trains(TrainToPlace train) {
  return model_->restore_server_trains(std::move(train));
}
bool TrainView::resume_returned_train(std::uint64_t train) { return model_->resume_returned_train(train); }
bool TrainView::remove_network_train(std::uint64_t train) { return model_->remove_network_train(train); }
bool TrainView::driven_train_gone(std::uint64_t train) { return model_->driven_train_gone(train); }
bool TrainView::driven_train_taken(std::uint64_t train) { return model_->driven_train_taken(train); }
// The one call that translates its answer. The model returns an iterator into its units, and the
// end iterator, which must not be dereferenced, becomes null. Otherwise the caller gets the
// address of the element itself, which stays good only until the vector grows or shrinks.
TrainView::Unit* TrainView::set_service_kind(std::uint64_t train, std::uint8_t kind) {
  const auto it = model_->set_service_kind(train, kind);
  return it == model_->units.end() ? nullptr : &*it;
}
void TrainView::queue_remote_car_event(std::uint64_t train, std::uint64_t car, std::uint32_t code) {
  model_->queue_remote_car_event(train, car, code);
}
void TrainView::set_remote_car_sound_values(std::uint64_t train, std::uint64_t car,
                                            std::vector<std::uint32_t> values) {
  model_->set_remote_car_sound_values(train, car, std::move(values));
}
void TrainView::set_remote_car_power(std::uint64_t train, std::uint64_t car, std::uint8_t pantographs,
                                     bool running) {
  model_->set_remote_car_power(train, car, pantographs, running);
}
// The array type fixes the count at eight, so no length has to be checked, unlike the vector of
// sound values above.
void TrainView::set_remote_car_variables(std::uint64_t train, std::uint64_t car,
                                         const std::array<float, 8>& values) {
  model_->set_remote_car_variables(train, car, values);
}
void TrainView::set_remote_car_light(std::uint64_t train, std::uint64_t car, std::uint32_t light,
                                     std::uint8_t on) {
  model_->set_remote_car_light(train, car, light, on);
}

}  // namespace tarvelo::viewer
