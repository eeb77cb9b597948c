// The probe's dispatcher requests: each one goes through the track control actions that the route
// scene installs in network play, with network ids turned into the local trains they stand for.
#include "net_probe_console.h"

#include <cmath>
#include <cstdlib>

#include "tarvelo/formats/signals/signal_config.h"
#include "tarvelo/tools/request_fields.h"
#include "tarvelo/viewer/network/net_client.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::tools {
namespace {

using Fields = std::vector<std::string_view>;

// The whole field has to be a finite number: "12.5" and "1e3" pass, while "", "12x" and "inf" give
// nothing. The copy is needed because strtod wants a terminating zero, which a view into the
// request line does not have.
std::optional<double> read_number(std::string_view field) {
  const std::string text(field);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The range is checked before the cast; otherwise 4294967296 would wrap to 0 and name another node
// or train.
std::optional<std::uint32_t> read_u32(std::string_view field) {
  const auto value = read_u64(field);
  if (!value || *value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

// The fields from the first to the last, blanks between them as typed.
std::string rest_of(const Fields& f, std::size_t first) {
  // Works only because the fields are views into one and the same request line, so the span from
  // the first to the last is contiguous. first must be a valid index. "console say  hi" with first
  // 1 gives "say  hi", both blanks kept.
  const char* begin = f[first].data();
  const char* end = f.back().data() + f.back().size();
  return std::string(begin, static_cast<std::size_t>(end - begin));
}

// "auto", an aspect's name or its number.
std::optional<std::optional<formats::SignalAspect>> read_aspect(std::string_view field) {
  // The outer optional tells whether the field could be read, the inner one whether an aspect is
  // set. "auto" therefore returns a filled outer optional around an empty inner one, and must not
  // be mixed up with the plain nullopt at the end.
  if (field == "auto") return std::optional<formats::SignalAspect>();
  if (const auto named = formats::signal_aspect_from_name(field)) return named;
  if (const auto number = read_u64(field); number && *number <= 9)
    return static_cast<formats::SignalAspect>(*number);
  return std::nullopt;
}

}  // namespace

// Handles the eight words listed below and leaves any other to the caller, before the actions are
// made. "ok" means that the request was handed to the action or the client, not that it took
// effect.
std::optional<std::string> NetProbeConsole::answer(viewer::NetClient& client, const Fields& f,
                                                   NetProbeWorld& world) {
  const std::string_view word = f[0];
  if (word != "console" && word != "throw" && word != "signal" && word != "place" && word != "remove" &&
      word != "route" && word != "cancel" && word != "routeleft")
    return std::nullopt;
  // The actions are made once and stay bound to the client, view and network of that first call.
  // Later calls have to bring the same three, and these must outlive the actions.
  if (!actions_) {
    viewer::TrainView* view = &world.view;
    actions_ = viewer::make_track_control_actions(
        &client, view->vfs(), [view](std::uint64_t id) { return view->train_by_id(id); }, &world.network);
  }
  viewer::TrackControlActions& a = *actions_;

  if (word == "console") {
    if (f.size() < 2) return "error usage: console TEXT";
    client.send_console_command(rest_of(f, 1));
    return "ok";
  }
  if (word == "throw") {
    // Testing the field count inside each expression keeps the index in range and lets a missing
    // field and an unreadable one end in the same usage answer.
    const auto node = f.size() == 3 ? read_u32(f[1]) : std::nullopt;
    const auto branch = f.size() == 3 ? read_u32(f[2]) : std::nullopt;
    if (!node || !branch) return "error usage: throw NODE BRANCH";
    a.throw_junction(*node, *branch);
    return "ok";
  }
  if (word == "signal") {
    const auto index = f.size() == 3 ? read_u32(f[1]) : std::nullopt;
    const auto aspect = f.size() == 3 ? read_aspect(f[2]) : std::nullopt;
    if (!index || !aspect) return "error usage: signal INDEX ASPECT|auto";
    // After one dereference this is still an optional: empty for "auto", else the aspect to show.
    a.set_signal(*index, *aspect);
    return "ok";
  }
  if (word == "place") {
    const auto node = f.size() == 5 ? read_u32(f[2]) : std::nullopt;
    const auto offset = f.size() == 5 ? read_number(f[3]) : std::nullopt;
    // f[4] is only reached when node and offset were read, which needs exactly five fields, so the
    // order of these tests matters.
    if (!node || !offset || (f[4] != "1" && f[4] != "0")) return "error usage: place CONSIST NODE OFFSET 1|0";
    a.place_consist(std::string(f[1]), simulation::TrackLocation{*node, *offset, f[4] == "1"});
    return "ok";
  }

  // The rest name a train by its network id.
  std::optional<std::uint32_t> id;
  // An id that reads well may still have no local train. The two are kept apart so that a
  // malformed request gets the usage line and an absent train its own answer.
  std::optional<std::uint64_t> local;
  if (f.size() >= 2) id = read_u32(f[1]);
  if (id) local = client.local_train_id(*id);
  // Unlike the other train requests, a train that is not on the local track is no error here: it
  // answers "none", the same as a train without a route.
  if (word == "routeleft") {
    if (!id || f.size() != 2) return "error usage: routeleft ID";
    const auto left = local ? a.route_left(*local) : std::nullopt;
    const std::string head = "routeleft " + std::to_string(*id) + " ";
    return left ? head + fixed3(left->first) + (left->second ? " 1" : " 0") : head + "none";
  }
  if (word == "route") {
    const auto node = f.size() == 4 ? read_u32(f[2]) : std::nullopt;
    const auto offset = f.size() == 4 ? read_number(f[3]) : std::nullopt;
    if (!id || !node || !offset) return "error usage: route ID NODE OFFSET";
    if (!local) return "error train " + std::to_string(*id) + " is not on the local track";
    // The request has no field for the direction, so the flag that "place" reads from its 1|0 is
    // fixed to true.
    a.route_train(*local, simulation::TrackLocation{*node, *offset, true});
    return "ok";
  }
  // Only "remove" and "cancel" get this far, and both take just the id.
  if (!id || f.size() != 2) return "error usage: " + std::string(word) + " ID";
  if (!local) return "error train " + std::to_string(*id) + " is not on the local track";
  if (word == "remove")
    a.remove_train(*local);
  else
    a.cancel_route(*local);
  return "ok";
}

}  // namespace tarvelo::tools
