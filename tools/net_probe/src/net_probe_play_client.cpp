// The play client behind the probe's seam: its frame, and its answers about the network game's
// trains, cars, time, pause and console log.
#include "tarvelo/tools/net_probe_play_client.h"

#include <cstdio>

#include "net_probe_console.h"
#include "net_probe_driver.h"
#include "tarvelo/simulation/net/network_edits.h"
#include "tarvelo/tools/request_fields.h"
#include "tarvelo/viewer/network/net_client.h"
#include "tarvelo/viewer/shell/start/scene_setup.h"
#include "tarvelo/viewer/train/train_view.h"

#include "core/train_model.h"

namespace tarvelo::tools {
namespace {

// Three decimals, so 12.5 becomes "12.500". snprintf stays within the buffer and cuts a number too
// long for it.
std::string number(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// An empty list becomes "-", so the answer keeps the same number of fields and can be split at
// blanks; 3 and 7 become "3,7".
std::string ids(const std::vector<std::uint32_t>& list) {
  if (list.empty()) return "-";
  std::string out;
  for (const std::uint32_t id : list) out += (out.empty() ? "" : ",") + std::to_string(id);
  return out;
}

// Joins the three parts that answer requests: the driver, the console and the client's own state.
// They share one NetClient, which this object owns.
class PlayClientSeam final : public NetProbeClient {
 public:
  explicit PlayClientSeam(std::unique_ptr<viewer::NetClient> client) : client_(std::move(client)) {}

  void update(NetProbeWorld& world) override {
    const viewer::PlayerPosition player{world.camera.tile_x, world.camera.tile_z, world.camera.x,
                                        world.camera.y,      world.camera.z,      true};
    world.view.set_network_game(true);  // as the route scene's attach marks it
    // Held before the client reports them and again for trains and parts it placed meanwhile.
    driver_.hold(*client_, world.view);
    // world.signals may still be null here: it is set only once a "signals" request has found the
    // system loaded.
    client_->update(world.network, world.signals, world.view, player);
    driver_.hold(*client_, world.view);
  }

  // The client keys its trains by network id, so a local id has to be searched for among the
  // entries.
  bool remote_train(std::uint64_t local) const override {
    for (const auto& [id, train] : client_->remote_trains())
      if (train.local_train == local) return true;
    return false;
  }

  // The driver and the console are asked first; an empty result from them means the word is not
  // theirs. Of the requests below, one with the wrong number of fields matches no branch and comes
  // back as unknown, not as a usage error. f needs at least one field.
  std::optional<std::string> answer(const std::vector<std::string_view>& f, NetProbeWorld& world) override {
    const std::string_view word = f[0];
    viewer::TrainView& view = world.view;
    if (std::optional<std::string> line = driver_.answer(f, *client_, view)) return line;
    if (std::optional<std::string> line = console_.answer(*client_, f, world)) return line;
    if (word == "trains" && f.size() == 1) {
      std::vector<std::uint32_t> ours, remote;
      for (const auto& [id, train] : client_->own_trains()) ours.push_back(id);
      for (const auto& [id, train] : client_->remote_trains()) remote.push_back(id);
      return "trains ours " + ids(ours) + " remote " + ids(remote);
    }
    if (word == "driven" && f.size() == 1)
      return "driven " + std::to_string(client_->driven_train_net_id(view));
    if (word == "paused" && f.size() == 1) return std::string("paused ") + (client_->paused() ? "1" : "0");
    if (word == "time" && f.size() == 1) {
      const std::optional<double> time = client_->take_server_time();
      return time ? "time " + number(*time) : std::string("time none");
    }
    if (word == "log" && f.size() == 1) return "log " + std::to_string(client_->console_log().size());
    if (word == "line" && f.size() == 2) {
      const auto index = read_u64(f[1]);
      if (!index) return "error usage: line I";
      const auto& log = client_->console_log();
      // The index is echoed as it was typed, and one past the end is an ordinary answer, not an
      // error.
      return "line " + std::string(f[1]) + (*index < log.size() ? " " + log[*index] : std::string(" none"));
    }
    if (word == "drive" && f.size() == 2) {
      const auto index = read_u64(f[1]);
      if (!index) return "error usage: drive I";
      // The index goes straight to the train model; unlike the ID of the other requests it is not
      // looked up as a network id. "ok" does not tell whether a train was taken.
      viewer::train_model(view).drive_train(*index);
      return std::string("ok");
    }
    if (word == "train" && f.size() == 2) {
      const auto id = read_u64(f[1]);
      // Ids are read as 64 bits and refused above 32 bits, since the cast below would otherwise
      // cut them down to some other train's id.
      if (!id || *id > 0xFFFFFFFFu) return "error usage: train ID";
      return train_line(static_cast<std::uint32_t>(*id), view);
    }
    if (word == "car" && f.size() == 3) {
      const auto id = read_u64(f[1]);
      const auto car = read_u64(f[2]);
      if (!id || !car || *id > 0xFFFFFFFFu) return "error usage: car ID C";
      return car_line(static_cast<std::uint32_t>(*id), *car, view);
    }
    if (word == "power" && f.size() == 3) {
      const auto id = read_u64(f[1]);
      const auto car = read_u64(f[2]);
      if (!id || !car || *id > 0xFFFFFFFFu) return "error usage: power ID C";
      return power_line(static_cast<std::uint32_t>(*id), *car, view);
    }
    return std::nullopt;
  }

 private:
  // The local train of a network id and whose it is; 0 and "" when the client has none.
  std::pair<std::uint64_t, std::string> local_of(std::uint32_t id) const {
    // Two cases need telling apart: an empty second value means the client does not know the id,
    // while a first value of 0 beside "ours" or "remote" means it knows the train but has no local
    // one for it.
    if (const auto own = client_->own_trains().find(id); own != client_->own_trains().end())
      return {own->second.local_train, "ours"};
    if (const auto remote = client_->remote_trains().find(id); remote != client_->remote_trains().end())
      return {remote->second.local_train, "remote"};
    return {0, ""};
  }

  // Has three outcomes: "none" for an id the client does not know, "off" for a known train without
  // a place on the local track, and else the full line of labels and values.
  std::string train_line(std::uint32_t id, viewer::TrainView& view) const {
    const auto [local, whose] = local_of(id);
    const std::string head = "train " + std::to_string(id);
    if (whose.empty()) return head + " none";
    viewer::TrainView::Unit* unit = local ? view.find_unit(local) : nullptr;
    // A unit whose train lacks a rear or front location also counts as off. This test is what
    // makes the dereference of front() below valid.
    if (!unit || !unit->train->rear() || !unit->train->front()) return head + " " + whose + " off";
    // The rear comes from the network snapshot helper, which can return nothing on its own
    // account; node 0 and offset 0 are then printed, so the line keeps its fields.
    const auto rear = simulation::snapshot_train_rear(*unit->train);
    const auto front = *unit->train->front();
    return head + " " + whose + " local " + std::to_string(local) + " role " + std::to_string(unit->role) +
           " cars " + std::to_string(unit->cars.size()) + " rear " + std::to_string(rear ? rear->node : 0) +
           " " + number(rear ? rear->offset : 0) + " front " + std::to_string(front.node) + " " +
           number(front.offset) + " speed " + number(viewer::first_car_speed(*unit->train));
  }

  // Takes our trains and remote ones alike. Cars count from 0, and an unknown id, a train off the
  // track and a car past the end all answer "none".
  std::string car_line(std::uint32_t id, std::uint64_t car, viewer::TrainView& view) const {
    const std::string head = "car " + std::to_string(id) + " " + std::to_string(car);
    const auto [local, whose] = local_of(id);
    viewer::TrainView::Unit* unit = local ? view.find_unit(local) : nullptr;
    if (!unit || car >= unit->cars.size()) return head + " none";
    const viewer::TrainView::Car& c = unit->cars[car];
    std::string lights;
    // One digit for each light in order, so on, off, on reads "101"; a car without entries gets
    // "-" below.
    for (const std::uint8_t on : c.remote_lights_on) lights += on ? '1' : '0';
    return head + " panto " + std::to_string(c.remote_pantograph_bits) + " stopped " +
           std::to_string(c.engine_stopped) + " values " + (c.sounds.has_remote_values ? "1" : "0") +
           " events " + std::to_string(c.pending_events.size()) + " lights " +
           (lights.empty() ? "-" : lights);
  }

  // What our train's car shows the others: its kind, pantographs, engine and lights that are on.
  std::string power_line(std::uint32_t id, std::uint64_t car, viewer::TrainView& view) const {
    // Looks among our own trains only, so the id of a remote train answers "none" even while "car"
    // finds it.
    const std::string head = "power " + std::to_string(id) + " " + std::to_string(car);
    const auto own = client_->own_trains().find(id);
    if (own == client_->own_trains().end() || own->second.local_train == 0) return head + " none";
    // The states of the whole train are collected for each request and one car is picked from
    // them; the index is checked against this list, not against the unit's cars.
    const std::vector<viewer::CarPowerState> cars = view.collect_pantograph_states(own->second.local_train);
    if (car >= cars.size()) return head + " none";
    const viewer::CarPowerState& c = cars[car];
    // Only the number of lights that are on is reported, not which ones.
    std::size_t lit = 0;
    for (const viewer::CarLightState& light : c.lights) lit += light.on ? 1 : 0;
    return head + " kind " + std::to_string(c.kind) + " panto " + std::to_string(c.pantographs) +
           " running " + (c.running ? "1" : "0") + " lights " + std::to_string(lit);
  }

  // Declared first and so destroyed last: the console's actions hold a pointer to this client.
  std::unique_ptr<viewer::NetClient> client_;
  net_probe::DriverStandIn driver_;
  NetProbeConsole console_;
};

}  // namespace

NetProbeClientMaker net_probe_play_client() {
  // Without a snapshot there is no world state to start the client from, so the probe runs with a
  // null client. The leftover messages are moved out of the setup, so a setup can serve for one
  // client only.
  return [](viewer::SceneSetup& setup) -> std::unique_ptr<NetProbeClient> {
    if (!setup.snapshot) return nullptr;
    return std::make_unique<PlayClientSeam>(std::make_unique<viewer::NetClient>(
        setup.connection, *setup.snapshot, std::move(setup.leftovers), setup.console));
  };
}

}  // namespace tarvelo::tools
