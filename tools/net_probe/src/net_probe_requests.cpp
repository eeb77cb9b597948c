// The probe's request table: its own requests over the world, and those about the client's state,
// which go through the client's seam.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <span>
#include <thread>

#include "net_probe_session.h"
#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/tools/request_fields.h"
#include "tarvelo/viewer/scenes/signals/signal_view.h"
#include "tarvelo/viewer/shell/window/window_input.h"
#include "tarvelo/viewer/train/train_view.h"

#include "core/train_model.h"

namespace tarvelo::tools::net_probe {
namespace {

// Answers one request line with one text: answer() finds the first word in kRequests and calls
// that row's handler. The world handlers check their own fields and work on the Session, while the
// client's words share client_state, which passes the fields on unread. run and step are what
// advance the game, both through frame(). The camera and signals requests leave their result in
// the Session, where later frames pick it up for the client.
constexpr double kFrame = 0.05;
constexpr double kSignalWait = 30.0;
constexpr double kTile = 2048.0;

// strtod needs a terminated string, which a view does not promise, hence the copy. The whole field
// must be used up, so "3x" and an empty field give nullopt, as do infinities and NaN.
std::optional<double> read_number(std::string_view field) {
  std::string text(field);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Goes through double, which holds every 32-bit integer exactly: "2.0" passes and "2.5" does not.
// The bound is symmetric, so -2147483648 is refused.
std::optional<std::int32_t> read_i32(std::string_view field) {
  const auto value = read_number(field);
  if (!value || *value != std::floor(*value) || std::fabs(*value) > 2147483647.0) return std::nullopt;
  return std::int32_t(*value);
}

// The pointers are borrowed from the units, so the list must not be kept past a change to them.
// Units without a train are skipped.
std::vector<simulation::Train*> placed_trains(viewer::TrainView& view) {
  std::vector<simulation::Train*> trains;
  for (auto& unit : view.units())
    if (unit.train) trains.push_back(unit.train.get());
  return trains;
}

void step_signals(Session& s, float dt) {
  const std::vector<simulation::Train*> trains = placed_trains(*s.view);
  s.signals->update(dt, s.view->first_train(), std::span<simulation::Train* const>(trains),
                    s.camera.fly_position);
}

// A frame as the route scene runs it: the client first, then the train view.
void frame(Session& s) {
  if (s.client) {
    // Built anew for each frame, so it carries the camera place and signal system as the latest
    // requests left them.
    NetProbeWorld world = s.world();
    s.client->update(world);
  }
  // Tests the Session's pointer, not s.signals->system: signals stand still until a "signals"
  // request has succeeded, even if their load is done.
  if (s.signal_system) step_signals(s, float(kFrame));
  s.models->update(1);
  viewer::train_model(*s.view).update(viewer::SceneInput{}, s.camera, float(kFrame), *s.models, nullptr);
}

std::string run(Session& s, const Fields& f) {
  const auto seconds = f.size() == 2 ? read_number(f[1]) : std::nullopt;
  if (!seconds || *seconds < 0) return "error usage: run S";
  using Clock = std::chrono::steady_clock;
  // Rounded, not truncated: 0.15 / 0.05 comes out just under 3 in doubles and would lose a frame.
  // "run 0.02" is 0.4 of a frame and runs none.
  const auto frames = std::uint64_t(std::llround(*seconds / kFrame));
  Clock::time_point next = Clock::now();
  for (std::uint64_t i = 0; i < frames; ++i) {
    frame(s);
    // This is kFrame again in milliseconds, so change both together. Each deadline follows from
    // the last one, not from now, so time lost in a slow frame is made up by shorter waits.
    next += std::chrono::milliseconds(50);
    std::this_thread::sleep_until(next);
  }
  return "ran " + std::to_string(frames);
}

// Game time without waiting for it: the frames back to back, as a machine that is fast enough
// would run them; the client's clock and the server's go on as they do.
std::string step(Session& s, const Fields& f) {
  const auto seconds = f.size() == 2 ? read_number(f[1]) : std::nullopt;
  if (!seconds || *seconds < 0) return "error usage: step S";
  const auto frames = std::uint64_t(std::llround(*seconds / kFrame));
  for (std::uint64_t i = 0; i < frames; ++i) frame(s);
  return "stepped " + std::to_string(frames);
}

std::string signals(Session& s, const Fields& f) {
  if (f.size() != 1) return "error usage: signals";
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(kSignalWait);
  // Ends when the system is there, when no load task is left to wait for, or after kSignalWait
  // seconds.
  while (!s.signals->system && s.signals->load_task.valid() && std::chrono::steady_clock::now() < give_up) {
    // A zero time step, so waiting adds no signal time however many passes it takes.
    step_signals(s, 0.0f);
    if (!s.signals->system) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!s.signals->system) return "signals none";
  // Borrowed from s.signals, which must keep the system alive while frames use this pointer.
  s.signal_system = s.signals->system.get();
  return "signals " + std::to_string(s.signal_system->heads.size());
}

std::string camera(Session& s, const Fields& f) {
  constexpr const char* usage = "error usage: camera TX TZ X Y Z";
  if (f.size() != 6) return usage;
  const auto tx = read_i32(f[1]);
  const auto tz = read_i32(f[2]);
  const auto x = read_number(f[3]);
  const auto y = read_number(f[4]);
  const auto z = read_number(f[5]);
  // Checked before anything is stored, so a bad field leaves the old camera in place.
  if (!tx || !tz || !x || !y || !z) return usage;
  // The place keeps tile and offset apart for the client; the view gets one float offset. With a
  // start tile of -2, "camera -1 ..." with X 3.5 gives 1 * 2048 + 3.5 = 2051.5.
  s.place = NetProbePlace{*tx, *tz, *x, *y, *z};
  // The view's frame has its origin at the start tile's centre.
  s.camera.fly_position = glm::vec3(float((*tx - s.origin.tile_x) * kTile + *x), float(*y),
                                    float((*tz - s.origin.tile_z) * kTile + *z));
  return "ok";
}

std::string junction(Session& s, const Fields& f) {
  const auto node = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!node) return "error usage: junction NODE";
  // Larger numbers answer "none" instead of being cut to 32 bits, where 4294967297 would name
  // junction 1.
  const simulation::JunctionState* state =
      *node <= 0xFFFFFFFFu ? s.network->junction(std::uint32_t(*node)) : nullptr;
  if (!state) return "junction " + std::string(f[1]) + " none";
  return "junction " + std::string(f[1]) + " branch " + std::to_string(state->branch);
}

std::string unit(Session& s, const Fields& f) {
  const auto index = f.size() == 2 ? read_u64(f[1]) : std::nullopt;
  if (!index) return "error usage: unit I";
  if (*index >= s.view->units().size()) return "unit " + std::string(f[1]) + " none";
  const viewer::TrainView::Unit& u = s.view->units()[*index];
  // 0 stands for a unit without a train, and the client is not asked about it.
  const std::uint64_t local = u.train ? u.train->id() : 0;
  const bool remote = s.client && local && s.client->remote_train(local);
  return "unit " + std::string(f[1]) + " train " + std::to_string(local) + " role " + std::to_string(u.role) +
         " remote " + (remote ? "1" : "0") + " cars " + std::to_string(u.cars.size()) + " name " + u.name;
}

// The client's state: its seam answers.
std::string client_state(Session& s, const Fields& f) {
  if (!s.client) return "error no play client";
  NetProbeWorld world = s.world();
  // An empty optional means the client does not know the word, which becomes the error below. f[0]
  // exists because answer() turns away empty requests.
  if (std::optional<std::string> line = s.client->answer(f, world)) return *line;
  return "error the play client does not answer " + std::string(f[0]);
}

// A client word needs a row here too, or it ends as unknown before reaching the seam.
constexpr Request kRequests[] = {
    // The frames and the world the client works on.
    {"run", run},
    {"step", step},
    {"signals", signals},
    {"camera", camera},
    {"junction", junction},
    {"unit", unit},
    // The client's trains, time, pause and console log.
    {"trains", client_state},
    {"driven", client_state},
    {"train", client_state},
    {"car", client_state},
    {"time", client_state},
    {"paused", client_state},
    {"log", client_state},
    {"line", client_state},
    {"drive", client_state},
    {"power", client_state},
    // The driver's stand-in on our trains.
    {"speed", client_state},
    {"uncouple", client_state},
    {"couple", client_state},
    // The dispatcher's requests, as the route scene's track control actions send them.
    {"console", client_state},
    {"throw", client_state},
    {"signal", client_state},
    {"place", client_state},
    {"remove", client_state},
    {"route", client_state},
    {"cancel", client_state},
    {"routeleft", client_state},
};

}  // namespace

// The fields are views, so the text behind line must last until the handler returns. Words match
// exactly, case included.
std::string answer(Session& session, std::string_view line) {
  const Fields f = split_fields(line);
  if (f.empty()) return "error empty request";
  for (const Request& request : kRequests)
    if (request.word == f[0]) return request.answer(session, f);
  return "error unknown request " + std::string(f[0]);
}

}  // namespace tarvelo::tools::net_probe
