// The panel probe's requests: the panel's fixed data, placing, the menu as a list of entries,
// side-panel clicks and one frame's texts, over a headless ImGui context of 1600 x 900.

#include "tarvelo/tools/panel_probe.h"

#include "console_requests.h"
#include "inspector_requests.h"
#include "tape_requests.h"

#include "tarvelo/core/installation.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/route/route_file.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/tools/request_fields.h"
#include "tarvelo/viewer/panels/track_control_panel.h"
#include "tarvelo/viewer/scenes/signals/signal_view.h"
#include "tarvelo/viewer/shell/panels/interface_setup.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/train_view.h"

#include "core/train_model.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <charconv>
#include <cmath>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>

namespace tarvelo::tools {
namespace {

using PickKind = viewer::TrackControlPanel::PickKind;

// Takes the field only if all of it is one finite number, so "12m", "nan" and an empty field give
// nullopt. Callers use this as the test for whether a request has the right form.
std::optional<double> number(std::string_view field) {
  double value = 0;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (ec != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> u32(std::string_view field) {
  const auto value = read_u64(field);
  if (!value || *value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

// Owns the network, the views and the panel that all requests work on, so what one request
// changes, the next one sees. The parts point at each other with raw pointers and references,
// which makes the order of building and of taking down part of the design.
class PanelProbe {
 public:
  PanelProbe(std::shared_ptr<core::Vfs> vfs, core::VirtualPath route,
             std::unique_ptr<simulation::TrackNetwork> network, const formats::RoutePosition& origin,
             std::ostream& out, std::filesystem::path root = {})
      : vfs_(std::move(vfs)), network_(std::move(network)), out_(out), root_(std::move(root)) {
    viewer::set_language(1);
    // The route is passed on without a move because the signal view below still needs it; that
    // last use moves it.
    view_ = std::make_unique<viewer::TrainView>(vfs_, route, origin, network_.get());
    panel_ = std::make_unique<viewer::TrackControlPanel>(*network_, origin);
    // The route's signals as the route scene has them; none when they do not load.
    signal_view_ = std::make_unique<viewer::SignalView>(vfs_, std::move(route), origin, *network_);
    signal_view_->log = stderr;  // standard output carries the answers alone
    // Loading runs as a task. It has to end, and one update has to run, before system is tested,
    // or the route's signals could be taken for missing.
    signal_view_->load_task.wait();
    signal_view_->update(0.0f, nullptr, {}, glm::vec3(0.0f));
    if (signal_view_->system) {
      viewer::train_model(*view_).route.set_signals(signal_view_->system.get());
      // Captures the signal view's bare pointer, so the panel must be gone before the signal view
      // is; the destructor sees to that.
      panel_->signal_name = [view = signal_view_.get()](std::uint32_t index) {
        return view->object_name(index);
      };
    }
    panel_->open = true;
    panel_->scene_origin = origin;
    // Made before the first request, as each frame needs a current ImGui context.
    context_ = viewer::create_headless_imgui(1600, 900);
    // The order matters: an unclaimed request is offered to the families from first to last, and
    // the first answer wins.
    families_.push_back(std::make_unique<InspectorRequests>(vfs_, *view_, root_));
    families_.push_back(std::make_unique<TapeRequests>());
    families_.push_back(std::make_unique<ConsoleRequests>(vfs_, *view_));
  }
  ~PanelProbe() {
    // The families go first, since they refer to the train view and may hold ImGui state. The
    // train view goes before the signal view, because its route holds a pointer to the signal
    // system; left to the order of the members, the signal view would go first. The network is not
    // reset here and outlives them all.
    families_.clear();
    ImGui::DestroyContext(context_);
    panel_.reset();
    view_.reset();
    signal_view_.reset();
  }

  std::string answer(std::string_view line);

 private:
  std::string status() const { return "status " + panel_->status; }
  // Null when the route's signals did not load, so users of this pointer have to allow for that.
  simulation::SignalSystem* signals() const { return signal_view_->system.get(); }
  // One frame of the panel; with `log`, the texts it logged.
  std::string frame(viewer::PanelScript* script, bool log);
  // Draws only the menu, in a window of its own, for the target that menu() set last. The results
  // come back in the script, not in the returned text, which is empty.
  std::string run_menu(viewer::PanelScript& script) {
    ImGui::NewFrame();
    ImGui::Begin("probe");
    panel_->script = &script;
    panel_->draw_menu(*view_, signals());
    // The script lives on the caller's stack, so the panel must not keep its address after the
    // frame.
    panel_->script = nullptr;
    ImGui::End();
    ImGui::Render();
    step_signals();
    return {};
  }
  // The signals' step of one frame, so that overrides show in the heads' aspects.
  void step_signals() { signal_view_->update(0.05f, nullptr, {}, glm::vec3(0.0f)); }
  std::string traces() const;
  std::string stations() const;
  std::string places() const;
  std::string placing() const;
  std::string trains() const;
  std::string signal(std::uint32_t index) const;
  std::string menu(const std::vector<std::string_view>& f);
  std::string choose(std::string_view line);
  void install_actions();

  std::shared_ptr<core::Vfs> vfs_;
  // The views and the panel refer to this network, so it is declared ahead of them and destroyed
  // after them.
  std::unique_ptr<simulation::TrackNetwork> network_;
  std::unique_ptr<viewer::TrainView> view_;
  std::unique_ptr<viewer::SignalView> signal_view_;
  std::unique_ptr<viewer::TrackControlPanel> panel_;
  ImGuiContext* context_ = nullptr;
  std::ostream& out_;
  std::filesystem::path root_;
  // The request families of other windows, asked in turn after the panel's own requests.
  std::vector<std::unique_ptr<RequestFamily>> families_;
};

// Draws the whole panel once. A script makes the frame carry out a click, null makes it a plain
// frame, and without log the returned text is empty.
std::string PanelProbe::frame(viewer::PanelScript* script, bool log) {
  ImGui::NewFrame();
  // The log ends with the window it began in, so the panel is drawn inside that window.
  ImGui::Begin("probe log");
  if (log) ImGui::LogToBuffer();
  panel_->script = script;
  panel_->draw(*view_, signals());
  panel_->script = nullptr;
  std::string text;
  if (log) {
    // Has to be copied before LogFinish, which clears the buffer.
    text = GImGui->LogBuffer.c_str();
    ImGui::LogFinish();
  }
  ImGui::End();
  ImGui::Render();
  step_signals();
  return text;
}

// Each line is NODE POINTS LENGTH, the length being the distance stored for the last point of the
// trace.
std::string PanelProbe::traces() const {
  std::ostringstream s;
  s << "traces " << panel_->node_traces.size();
  for (const auto& t : panel_->node_traces)
    s << '\n' << t.node << ' ' << t.x.size() << ' ' << fixed3(t.distance.back());
  return s.str();
}

// The name stands last on its line because it may contain spaces; the fields before it can then be
// split safely by position. places() and trains() put their free text last for the same reason.
std::string PanelProbe::stations() const {
  std::ostringstream s;
  s << "stations " << panel_->station_labels.size();
  for (const auto& l : panel_->station_labels)
    s << '\n' << l.count << ' ' << fixed3(l.mean_x) << ' ' << fixed3(l.mean_z) << ' ' << l.name;
  return s.str();
}

std::string PanelProbe::places() const {
  std::ostringstream s;
  s << "places " << panel_->stopping_places.size();
  for (const auto& p : panel_->stopping_places)
    s << '\n'
      << (p.platform ? "platform " : "siding ") << p.x.size() << ' ' << fixed3(p.length) << ' ' << p.label;
  return s.str();
}

// While nothing is being placed the answer is just "placing 0", so a reader must check that field
// before looking for the others. "into -" means that the consist runs into nothing.
std::string PanelProbe::placing() const {
  const auto& p = panel_->placing;
  if (!p.active) return "placing 0";
  return "placing 1 fits " + std::to_string(p.fits ? 1 : 0) + " node " + std::to_string(p.location.node) +
         " offset " + fixed3(p.location.offset) + " forward " + std::to_string(p.location.forward ? 1 : 0) +
         " segments " + std::to_string(p.car_segments.size()) + " into " +
         (p.runs_into.empty() ? std::string("-") : p.runs_into);
}

std::string PanelProbe::trains() const {
  const auto summaries = view_->train_summaries();
  std::ostringstream s;
  s << "trains " << summaries.size();
  for (const auto& t : summaries)
    s << '\n' << t.id << ' ' << static_cast<unsigned>(t.role) << ' ' << t.cars << ' ' << t.name;
  return s.str();
}

// Each head adds INDEX:ASPECT:FORCED, where 1 at the end means that the head's state is being
// overridden.
std::string PanelProbe::signal(std::uint32_t index) const {
  const simulation::SignalSystem* system = signals();
  if (!system) return "error no signals";
  if (index >= system->signals.size()) return "error no signal " + std::to_string(index);
  std::string answer = "signal " + std::to_string(index);
  for (const std::uint32_t h : system->signals[index].heads) {
    // A signal may name a head that the system does not have; such an entry is left out of the
    // answer instead of being read past the end.
    if (h >= system->heads.size()) continue;
    const auto aspect = static_cast<formats::SignalAspect>(system->heads[h].aspect_index());
    answer += ' ' + std::to_string(h) + ':' + formats::signal_aspect_name(aspect) + ':' +
              (system->forced_state(h) ? '1' : '0');
  }
  return answer;
}

std::string PanelProbe::menu(const std::vector<std::string_view>& f) {
  viewer::TrackControlPanel::Pick pick;
  const std::string_view kind = f.size() > 1 ? f[1] : "";
  // The field count must match exactly, so a missing or extra field ends in the usage text and
  // leaves the earlier menu target in place.
  auto need = [&](std::size_t n) { return f.size() == n; };
  // The pick keeps its default kind here; only the map position is filled in.
  if (kind == "none" && need(4) && number(f[2]) && number(f[3])) {
    pick.map_x = *number(f[2]);
    pick.map_z = *number(f[3]);
  } else if (kind == "train" && need(3) && read_u64(f[2])) {
    pick.kind = PickKind::train;
    pick.train = *read_u64(f[2]);
  } else if (kind == "junction" && need(3) && u32(f[2])) {
    pick.kind = PickKind::junction;
    pick.junction = *u32(f[2]);
  } else if (kind == "signal" && need(3) && u32(f[2])) {
    pick.kind = PickKind::signal;
    pick.signal = *u32(f[2]);
  } else if (kind == "track" && need(4) && u32(f[2]) && number(f[3])) {
    pick.kind = PickKind::track;
    pick.location = {*u32(f[2]), *number(f[3]), true};
  } else if (kind == "start" && need(2)) {
    pick.kind = PickKind::path_start;
  } else if (kind == "point" && need(3) && read_u64(f[2])) {
    pick.kind = PickKind::path_point;
    pick.point = *read_u64(f[2]);
  } else if (kind == "placed" && need(2)) {
    pick.kind = PickKind::placed_consist;
  } else {
    return "error usage: menu none X Z | train ID | junction NODE | signal INDEX | track NODE OFFSET | start "
           "| "
           "point I | placed";
  }
  // The target stays set after the answer, and a later choose request acts on it. A test therefore
  // asks for the menu first and then chooses from it.
  panel_->menu_target = pick;
  viewer::PanelScript script;
  script.listing = true;
  run_menu(script);
  std::string answer = "menu " + std::to_string(script.lines.size());
  for (const std::string& entry : script.lines) answer += '\n' + entry;
  return answer;
}

// Follows a path through nested menus, with " > " between the levels. "Route > Cancel" is cut at
// 5, which gives "Route"; the next part starts at 8 and gives "Cancel". A text without the
// separator is a single entry.
std::string PanelProbe::choose(std::string_view line) {
  const std::string text = rest_of(line, 1);
  viewer::PanelScript script;
  std::size_t at = 0;
  while (true) {
    const std::size_t cut = text.find(" > ", at);
    script.choose.push_back(text.substr(at, cut == std::string::npos ? std::string::npos : cut - at));
    if (cut == std::string::npos) break;
    at = cut + 3;
  }
  run_menu(script);
  // Tested before pressed, so an entry that was found but is greyed out is told apart from one
  // that does not exist.
  if (script.disabled) return "error disabled";
  if (!script.pressed) return "error no entry";
  return status();
}

// Replaces the panel's actions with ones that only print, and nothing here puts the former ones
// back, so the net request holds for the rest of the run. The lines are written while the panel is
// still handling the click, ahead of its answer.
void PanelProbe::install_actions() {
  auto& a = panel_->actions;
  std::ostream& out = out_;
  a.throw_junction = [&out](std::uint32_t node, std::uint32_t branch) {
    out << "action throw_junction " << node << ' ' << branch << '\n';
  };
  a.set_signal = [&out](std::uint32_t signal, std::optional<formats::SignalAspect> aspect) {
    // An empty aspect hands the signal back to automatic working and prints "auto"; otherwise the
    // aspect's number is printed.
    out << "action set_signal " << signal << ' '
        << (aspect ? std::to_string(static_cast<unsigned>(*aspect)) : std::string("auto")) << '\n';
  };
  a.place_consist = [&out](const std::string& consist, const simulation::TrackLocation& at) {
    out << "action place_consist " << consist << ' ' << at.node << ' ' << fixed3(at.offset) << ' '
        << (at.forward ? 1 : 0) << '\n';
  };
  a.remove_train = [&out](std::uint64_t train) { out << "action remove_train " << train << '\n'; };
  a.route_train = [&out](std::uint64_t train, const simulation::TrackLocation& at) {
    out << "action route_train " << train << ' ' << at.node << ' ' << fixed3(at.offset) << '\n';
  };
  a.cancel_route = [&out](std::uint64_t train) { out << "action cancel_route " << train << '\n'; };
  // Gives no value at all, so the panel learns nothing about a train's remaining route in this
  // mode.
  a.route_left = [](std::uint64_t) -> std::optional<std::pair<float, bool>> { return std::nullopt; };
}

// The fields are views into line, which must stay alive for the whole call. Most forms test their
// fields in the condition itself, so a known word with bad fields is not answered there: "junction
// x" passes by the families and ends as an unknown request.
std::string PanelProbe::answer(std::string_view line) {
  const std::vector<std::string_view> f = split_fields(line);
  if (f.empty()) return "error empty request";
  const std::string_view word = f[0];
  viewer::TrainView& view = *view_;
  viewer::TrackControlPanel& panel = *panel_;
  if (word == "ping") return "pong";
  if (word == "traces" && f.size() == 1) return traces();
  if (word == "stations" && f.size() == 1) return stations();
  if (word == "places" && f.size() == 1) return places();
  if (word == "start" && f.size() == 4 && u32(f[2]) && number(f[3])) {
    panel.start_placing(view, std::string(f[1]), {*u32(f[2]), *number(f[3]), true});
    return status();
  }
  if (word == "move" && f.size() == 3 && u32(f[1]) && number(f[2])) {
    panel.move_placing(view, {*u32(f[1]), *number(f[2]), true});
    return status();
  }
  if (word == "nudge" && f.size() == 2 && number(f[1])) {
    panel.nudge_placing(view, *number(f[1]));
    return status();
  }
  if (word == "turn" && f.size() == 1) return panel.turn_placing(view), status();
  if (word == "put" && f.size() == 1) return panel.place_consist(view), status();
  if (word == "drop" && f.size() == 1) return panel.drop_placing(), status();
  if (word == "traffic" && f.size() == 2 && (f[1] == "0" || f[1] == "1"))
    return panel.as_traffic = f[1] == "1", status();
  // The upper limit depends on the word: type takes 0 to 3, state 0 to 2. So "type 3" is accepted
  // and "state 3" is not.
  if ((word == "type" || word == "state") && f.size() == 2 && u32(f[1]) &&
      *u32(f[1]) <= (word == "type" ? 3u : 2u)) {
    (word == "type" ? panel.train_type : panel.start_state) = static_cast<std::int32_t>(*u32(f[1]));
    return status();
  }
  if (word == "placing" && f.size() == 1) return placing();
  if (word == "trains" && f.size() == 1) return trains();
  if (word == "menu") return menu(f);
  if (word == "choose" && f.size() > 1) return choose(line);
  if (word == "wait" && f.size() == 2 && number(f[1]))
    return panel.wait_seconds = static_cast<float>(*number(f[1])), "ok";
  // The text may be empty, which clears the buffer. One byte is held back for the terminator, as
  // copy does not write one, and longer text is cut.
  if (word == "name" || word == "filter") {
    const std::string text = rest_of(line, 1);
    auto& buffer = word == "name" ? panel.name_buffer : panel.filter_buffer;
    buffer.fill(0);
    text.copy(buffer.data(), buffer.size() - 1);
    return "ok";
  }
  if (word == "click" && f.size() > 1) {
    viewer::PanelScript script;
    script.click = rest_of(line, 1);
    // The click takes effect while this frame is drawn; only afterwards do disabled and pressed
    // tell what became of it.
    frame(&script, false);
    if (script.disabled) return "error disabled";
    if (!script.pressed) return "error no entry";
    return status();
  }
  if (word == "frame" && f.size() == 1) {
    const std::string text = frame(nullptr, true);
    std::vector<std::string> lines;
    std::istringstream in(text);
    // Empty lines are dropped before counting, so the number in the answer matches the lines that
    // follow.
    for (std::string l; std::getline(in, l);)
      if (!l.empty()) lines.push_back(l);
    std::string answer = "text " + std::to_string(lines.size());
    for (const std::string& l : lines) answer += '\n' + l;
    return answer;
  }
  if (word == "junction" && f.size() == 2 && u32(f[1])) {
    const simulation::JunctionState* state = network_->junction(*u32(f[1]));
    if (!state) return "error no junction";
    return "junction " + std::to_string(*u32(f[1])) + ' ' + std::to_string(state->branch);
  }
  if (word == "signal" && f.size() == 2 && u32(f[1])) return signal(*u32(f[1]));
  if (word == "path" && f.size() == 1) {
    // The answer is path EDITING NODE OFFSET FORWARD COUNT, then KIND:NODE:OFFSET:WAIT for each
    // point, all on one line.
    const auto& p = panel.edited_path;
    std::string answer = "path " + std::to_string(panel.editing_path ? 1 : 0) + ' ' +
                         std::to_string(p.start.node) + ' ' + fixed3(p.start.offset) + ' ' +
                         std::to_string(p.start.forward ? 1 : 0) + ' ' + std::to_string(p.points.size());
    for (const auto& point : p.points)
      answer += ' ' + std::to_string(point.kind) + ':' + std::to_string(point.node) + ':' +
                fixed3(point.offset) + ':' + fixed3(point.wait);
    return answer;
  }
  if (word == "teleport" && f.size() == 1) {
    const auto& t = panel.teleport;
    return "teleport " + std::to_string(t.pending ? 1 : 0) + ' ' + fixed3(t.x) + ' ' + fixed3(t.z) + ' ' +
           std::to_string(t.face ? 1 : 0);
  }
  if (word == "net" && f.size() == 1) return install_actions(), "ok";
  // Reached only when no request of the panel itself matched, so the panel's own words take
  // precedence over those of a family.
  for (const auto& family : families_)
    if (auto answer = family->answer(line, f)) return *answer;
  return "error unknown request " + std::string(word);
}

}  // namespace

int run_panel_probe(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                    std::ostream& err) {
  // A first argument that starts with a dash is taken for an option, such as --help, and gets the
  // usage line instead of being mounted as a folder.
  if (args.size() != 2 || args[0].empty() || args[1].empty() || args[0][0] == '-') {
    err << "usage: tarvelo-panel-probe ROOT ROUTE\n";
    return kPanelProbeUsage;
  }
  auto vfs = std::make_shared<core::Vfs>();
  core::mount_installation(*vfs, args[0], core::read_vfs_config(args[0]));
  const auto folder = core::VirtualPath::parse("ROUTES")->join(args[1]);
  // The join yields nothing for a name that does not make a valid path, and this is caught before
  // anything is loaded from it.
  if (!folder) {
    err << "error route folder not valid: " << args[1] << '\n';
    return kPanelProbeLoadFailed;
  }
  std::string error;
  auto network = simulation::load_track_network(*vfs, *folder, &error);
  if (!network) {
    err << "error " << error << '\n';
    return kPanelProbeLoadFailed;
  }
  const formats::RouteFile route = formats::find_route_file(*vfs, *folder);
  formats::RoutePosition origin;
  // Only the tile of the route's start is taken, not a place within it; a route without a start
  // keeps the default origin.
  if (route.start) {
    origin.tile_x = route.start->tile_x;
    origin.tile_z = route.start->tile_z;
  }
  PanelProbe probe(vfs, *folder, std::move(network), origin, out, args[0]);
  std::string line;
  while (std::getline(in, line)) out << probe.answer(line) << '\n' << std::flush;
  // Requests that failed do not change the exit code; they show only as "error" answers, and the
  // end of the input is a normal end.
  return kPanelProbeOk;
}

}  // namespace tarvelo::tools
