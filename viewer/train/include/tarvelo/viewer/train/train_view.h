#pragma once
// The viewer's trains of one route as the other parts of the viewer reach them: the network
// client and the panels. The route scene makes one (make_scene_trains) when it attaches and drops
// it when it detaches. Behind it stands the view's own model of every train, with the driven car
// and its cab, the engineer, the windows and the sounds; only this library's files reach that.
// Everything runs on the main thread.

#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/route/path_file.h"
#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/simulation/track/track_location.h"
#include "tarvelo/viewer/train/consists/train_to_place.h"
#include "tarvelo/viewer/train/queries/train_reports.h"
#include "tarvelo/viewer/train/roles/train_records.h"
#include "tarvelo/viewer/train/units/view_unit.h"
#include "tarvelo/viewer/train/views/car_view_records.h"

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::simulation {
class Electrification;
class SpeedLimits;
class TrackNetwork;
class TrafficControl;
class Train;
struct RoutePath;
}  // namespace tarvelo::simulation

namespace tarvelo::viewer {

class TrainModel;

class TrainView {
 public:
  using Unit = ViewUnit;
  using Car = ViewCar;

  // "All ones": keep the car, or choose one.
  static constexpr std::uint64_t kAnyCar = std::numeric_limits<std::uint64_t>::max();

  // The network must outlive the view. Reads the route's and the player's paths, and makes the
  // traffic control, the speed limits and the electrification over the network.
  TrainView(std::shared_ptr<core::Vfs> vfs, core::VirtualPath route_folder,
            const formats::RoutePosition& origin, simulation::TrackNetwork* network);
  ~TrainView();
  TrainView(const TrainView&) = delete;
  TrainView& operator=(const TrainView&) = delete;
  TrainView(TrainView&&) = delete;
  TrainView& operator=(TrainView&&) = delete;

  // The route: its content, its track and what runs over it. The traffic control and the speed
  // limits are null without a network, the electrification without content.
  const std::shared_ptr<core::Vfs>& vfs() const;
  simulation::TrackNetwork* network() const;
  simulation::TrafficControl* traffic_control() const;
  simulation::SpeedLimits* speed_limits() const;
  simulation::Electrification* electrification() const;
  const std::vector<formats::TrackPath>& route_paths() const;
  // The player's own paths of this route (native path).
  std::filesystem::path user_paths_folder() const;

  // The trains, the player's first when he drives one.
  std::vector<Unit>& units();
  const std::vector<Unit>& units() const;
  simulation::Train* first_train() const;
  simulation::Train* train_by_id(std::uint64_t id) const;
  simulation::Train* find_train(std::uint64_t train) const;
  // Null when no Unit holds the train.
  Unit* find_unit(std::uint64_t train);
  bool is_driven_train(std::uint64_t train) const;
  std::vector<TrainSummary> train_summaries() const;
  std::vector<CarFile> car_files(std::uint64_t train) const;
  DerailReport derail_report(std::uint64_t train) const;
  std::string path_progress_text(std::uint64_t train) const;
  std::vector<CarPowerState> collect_pantograph_states(std::uint64_t train) const;
  // Per car of a local train, in order; empty for a remote train or an unknown id. The changes'
  // sound events are taken, so each goes once.
  std::vector<CarSoundState> collect_car_sound_states(std::uint64_t train) const;
  std::vector<CarSoundChange> take_car_sound_changes(std::uint64_t train);
  // The camera follows that train; jump_to_train only while the train is on the route.
  void follow_train(std::uint64_t train);
  void jump_to_train(std::uint64_t train);
  std::optional<std::uint64_t> followed_train() const;
  // The message shown to the player.
  void show_status(std::string text);

  // Consists, roles, placing, splitting and removing; each text is empty when done, else why.
  std::string place_consist(std::string_view name, const simulation::TrackLocation& place, std::uint8_t role,
                            std::optional<std::uint8_t> service_kind = std::nullopt,
                            std::optional<std::int32_t> start_state = std::nullopt);
  std::string set_train_role(std::uint64_t train, std::uint8_t role);
  std::string take_train(std::uint64_t train, std::uint64_t car, bool keep_view);
  std::string uncouple(std::uint64_t train, std::uint64_t car);
  std::string remove_train(std::uint64_t train);
  // Empty with `out` filled, else why (then `out` is untouched).
  std::string measure_consist(std::string_view name, ConsistOutline& out);
  // The content's consist files, gathered once, and the folder of the first that is a real file
  // (empty when none is).
  const std::vector<std::string>& consist_list();
  std::filesystem::path consist_dialog_folder();

  // Paths for a train to follow; each text is empty when given, else why.
  std::string set_train_path(std::uint64_t train, formats::TrackPath path,
                             const simulation::RoutePath& resolved);
  std::string set_train_path(std::uint64_t train, const simulation::RoutePath& path);
  std::string send_train_on_path(std::uint64_t train, const formats::TrackPath& path);
  // The train's path as one of the player's own named `name` (made safe for a file name).
  std::string save_path(std::uint64_t train, const std::string& name);
  void cancel_path(std::uint64_t train);

  // The network game. Trains are the local ids of the view.
  void set_network_game(bool on);
  // The locomotives' start the server gives: 0 cold, 1 on, 2 running, -1 not given; the state the
  // player's DLLs are entered in, as the command line's start is alone.
  void set_server_dll_mode(std::int32_t mode);
  // Train `train` is the player's, its sounds told to the server; the server took it from him.
  void own_network_train(std::uint64_t train);
  void give_up_network_train(std::uint64_t train);
  bool owns_network_train(std::uint64_t train) const;
  // The couplings and splits of the player's trains, the most recent 16 each, and his trains that
  // met another player's as they would couple (first ours): the server joins those. Each list is
  // handed over once; the server's own coupling of `train`, told to it already, is forgotten.
  std::vector<CouplingRecord> take_couplings();
  std::vector<CouplingRecord> take_coupling_asks();
  std::vector<SplitRecord> take_splits();
  void forget_coupling_of(std::uint64_t train);
  // After the simulation has joined train b into train a (b in front of a when `in_front`, its
  // cars turned round when `turned`): the index of the joined Unit, or the Unit count when
  // nothing was joined.
  std::size_t couple_units(const simulation::Train* a, const simulation::Train* b, bool in_front,
                           bool turned);
  // A train on the track for another player, or for us from the server; its id, or 0 with
  // `error` set.
  std::uint64_t add_remote_train(const TrainToPlace& place, std::string* error);
  std::uint64_t take_in_network_train(const TrainToPlace& place, std::string* error);
  // The server's train, driven, in place of every train; empty, else why.
  std::string restore_server_trains(TrainToPlace train);
  // A train the server gave back stands here again, with its DLLs as they were; false when no
  // remote Unit has the train.
  bool resume_returned_train(std::uint64_t train);
  // Off the route on the server's word; false when no Unit has it or it is the driven train.
  bool remove_network_train(std::uint64_t train);
  // The driven train left the route (the player stays where he stands), or is another player's now.
  bool driven_train_gone(std::uint64_t train);
  bool driven_train_taken(std::uint64_t train);
  // The first Unit of the train, remote or not, given its service kind; null when none has it.
  Unit* set_service_kind(std::uint64_t train, std::uint8_t kind);
  // What the server says of a remote Unit's cars; each touches every remote Unit of that train
  // that has the car, and nothing else.
  void queue_remote_car_event(std::uint64_t train, std::uint64_t car, std::uint32_t code);
  void set_remote_car_sound_values(std::uint64_t train, std::uint64_t car, std::vector<std::uint32_t> values);
  void set_remote_car_power(std::uint64_t train, std::uint64_t car, std::uint8_t pantographs, bool running);
  void set_remote_car_variables(std::uint64_t train, std::uint64_t car, const std::array<float, 8>& values);
  void set_remote_car_light(std::uint64_t train, std::uint64_t car, std::uint32_t light, std::uint8_t on);

 private:
  friend TrainModel& train_model(TrainView& view);
  friend const TrainModel& train_model(const TrainView& view);
  std::unique_ptr<TrainModel> model_;
};

// The speed of the train's first car; 0 without cars.
double first_car_speed(const simulation::Train& train);

}  // namespace tarvelo::viewer
